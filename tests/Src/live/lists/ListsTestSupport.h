#pragma once
// The list screens under test: the real application delegate launched
// headless with the list screens registered and stand-ins for the screens
// they open, the local application server with its list pages behind the API
// client, the local picture server for covers and head pictures, and a
// logged-in account "100".

#include <gtest/gtest.h>

#include <string>

#include "Src/core/SharedInstance.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "Src/live/lists/ListScreens.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/appserver/LiveListBook.h"
#include "tests/peers/pictures/PictureServer.h"

namespace liststest {

using appservices::json;
using foundation::Value;

inline constexpr const char* kMyUid = "100";

class ListsTest : public testing::Test, protected servertest::ServerAPIWorld, protected appservices::AppServicesWorld {
 protected:
  ListsTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    ASSERT_TRUE(pictures.start());
    book.install(server);
    travel::lists::registerScreens();
    travel::destination::registerPersonCenterView(
        [this] { return std::make_shared<appservices::StandInPersonCard>(trace); });
    launchApp();
    ASSERT_TRUE(phoneLogin(loginReply(userDic(kMyUid, "我自己"))));
    harness.advance(1);
    server.clearRequests();
  }

  void TearDown() override { AppServicesWorld::stop(); }

  // A live as the lists send it; a replay when `playback` is given.
  Value live(const std::string& uid, const std::string& title, const std::string& country,
             const std::string& playback = "") const {
    Value user = Value::makeDictionary();
    user.setObject(uid, "id");
    user.setObject("host" + uid, "username");
    user.setObject(pictures.url("photo.jpg"), "head_pic");
    Value place = Value::makeDictionary();
    place.setObject(country, "name");
    Value dict = Value::makeDictionary();
    dict.setObject(user, "user");
    dict.setObject(title, "title");
    dict.setObject(place, "country");
    dict.setObject(uid, "live_uid");
    dict.setObject("room" + uid, "room_id");
    dict.setObject(pictures.url("red.png"), "pic");
    dict.setObject(playback, "playback_url");
    return dict;
  }

  // `count` lives of hosts from `firstUid` on.
  Value lives(int firstUid, int count) const {
    Value list = Value::makeArray();
    for (int i = 0; i < count; ++i) {
      const std::string uid = std::to_string(firstUid + i);
      list.addObject(live(uid, "直播 " + uid, i % 2 ? "日本" : "法国"));
    }
    return list;
  }

  // Pushes a registered screen on the root stack and finishes the push.
  template <class Screen>
  std::shared_ptr<Screen> push(const std::string& interfaceFile) {
    auto screen = travel::destination::instantiateDestination(interfaceFile);
    rootNav()->pushViewController(screen, true);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    return std::dynamic_pointer_cast<Screen>(screen);
  }

  // Lets every request finish and its completion run.
  void settleRequests() {
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
  }

  // Waits for the cover and head pictures of the cards in view: both arrive
  // on their own from the picture server, and a drawing taken before either
  // lands shows an empty square. The cards are laid out first, so the wait
  // sees the cells the test then reads, and at least one card must show.
  void waitForCardPictures(uikit::UICollectionView& grid) {
    grid.layoutIfNeeded();
    servertest::waitFor([&] {
      std::size_t cards = 0;
      for (const auto& cell : grid.visibleCells()) {
        const auto shown = std::dynamic_pointer_cast<LiveEntranceCardCell>(cell);
        if (!shown) continue;
        if (!shown->coverImageView->image() || !shown->personHeadView->headImageView->image()) return false;
        ++cards;
      }
      return cards > 0;
    });
    harness.advance(1);
  }

  std::vector<peers::AppRequest> listRequests(const std::string& module, const std::string& action) const {
    return server.requestsTo(module, action);
  }

  peers::PictureServer pictures;
  peers::LiveListBook book;
};

}  // namespace liststest
