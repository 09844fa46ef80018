#pragma once
// The people screens under test: the real application delegate launched
// headless with the people screens and the user card registered, the local
// application server behind the API client, a local picture server for
// head pictures and flags, and a logged-in account "100".

#include <gtest/gtest.h>

#include <string>

#include "Src/account/people/PeopleScreens.h"
#include "Src/account/people/PersonCenterView.h"
#include "Src/core/SharedInstance.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/pictures/PictureServer.h"

namespace peopletest {

using foundation::Value;
using appservices::json;

inline constexpr const char* kMyUid = "100";

// A user dictionary as the server lists people; `extra` is a JSON object
// whose keys are added.
inline Value person(const std::string& id, const std::string& name, const std::string& extra = "{}") {
  Value dict = json(extra);
  dict.setObject(id, "id");
  dict.setObject(name, "username");
  dict.setObject("签名 " + name, "signature");
  return dict;
}

// `count` people with ids from `firstId` on.
inline Value people(int firstId, int count) {
  Value list = Value::makeArray();
  for (int i = 0; i < count; ++i) {
    list.addObject(person(std::to_string(firstId + i), "user" + std::to_string(firstId + i)));
  }
  return list;
}

// A page reply; `extra` is a JSON object whose keys go beside the page's.
inline peers::AppReply page(const Value& list, const std::string& lastId, bool haveNext,
                            const std::string& extra = "{}") {
  Value payload = json(extra);
  payload.setObject(list, "list");
  payload.setObject(lastId, "last_id");
  payload.setObject(haveNext ? 1 : 0, "have_next");
  return peers::AppReply::envelope(1, "", payload);
}

inline peers::AppReply refusal(const std::string& msg = "出错了") { return peers::AppReply::envelope(0, msg); }

class PeopleTest : public testing::Test, protected servertest::ServerAPIWorld, protected appservices::AppServicesWorld {
 protected:
  PeopleTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    ASSERT_TRUE(pictures.start());
    travel::people::registerScreens();
    launchApp();
    ASSERT_TRUE(phoneLogin(loginReply(userDic(kMyUid, "我自己"))));
    harness.advance(1);
  }

  void TearDown() override { AppServicesWorld::stop(); }

  // A small solid picture served by the picture server; answers its address.
  std::string picture(const std::string& name, double r, double g, double b) {
    uikit::UIView view(uikit::CGRectMake(0, 0, 24, 24));
    view.setBackgroundColor(uikit::UIColor::colorWithRed(r, g, b, 1));
    const std::string path = testing::TempDir() + "people-picture-" + name + ".png";
    EXPECT_TRUE(uikit::renderToPNG(view, path, 1));
    const auto bytes = foundation::FileManager::contentsAtPath(path);
    EXPECT_TRUE(bytes.has_value());
    pictures.addPicture(name + ".png", bytes ? std::string(bytes->begin(), bytes->end()) : std::string(),
                        "image/png");
    return pictures.url(name + ".png");
  }

  // Serves the main queue until the image view shows a picture.
  void waitForImage(const std::shared_ptr<uikit::UIImageView>& imageView) {
    servertest::waitFor([&] { return imageView->image() != nullptr; });
  }

  peers::PictureServer pictures;

  std::shared_ptr<PersonCenterView> card() {
    return std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
  }

  // Serves the main queue until `done` holds, then lets animations end.
  template <class Done>
  void waitThenSettle(Done done, double seconds = 1) {
    servertest::waitFor(done);
    harness.advance(seconds);
  }

  // Lets every request finish and its completion run.
  void settleRequests() {
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
  }

  // Pushes a registered screen on the root stack and finishes the push.
  template <class Screen>
  std::shared_ptr<Screen> push(const uikit::UIViewControllerPtr& screen) {
    rootNav()->pushViewController(screen, true);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    return std::dynamic_pointer_cast<Screen>(screen);
  }

  // Pushes a screen without animation and without moving the clock, so
  // that delays counted from its first reply can be measured exactly.
  template <class Screen>
  std::shared_ptr<Screen> pushNow(const uikit::UIViewControllerPtr& screen) {
    rootNav()->pushViewController(screen, false);
    return std::dynamic_pointer_cast<Screen>(screen);
  }

  // The texts of the action sheet or alert on top.
  static std::vector<std::string> topAlertButtons() {
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    std::vector<std::string> titles;
    if (alerts.empty()) return titles;
    for (long i = 0; i < alerts.back()->numberOfButtons(); ++i) titles.push_back(alerts.back()->buttonTitleAtIndex(i));
    return titles;
  }
};

}  // namespace peopletest
