#pragma once
// A headless app on a 320 x 568 point screen at scale 2 whose root is a
// navigation controller (bar hidden) over a base screen, with the local
// picture server running and the web-image caches empty.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AppHarness.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"

namespace picturetest {

inline constexpr double kWaitSeconds = 5.0;

class HomeScreen : public BaseViewController {};

class NavigationDelegate : public uikit::UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
    window_ = std::make_shared<uikit::UIWindow>(uikit::UIScreen::mainScreen().bounds());
    home = std::make_shared<HomeScreen>();
    navigation = std::make_shared<uikit::UINavigationController>(home);
    navigation->setNavigationBarHidden(true);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    return true;
  }
  std::shared_ptr<uikit::UIWindow> window() const override { return window_; }

  std::shared_ptr<HomeScreen> home;
  std::shared_ptr<uikit::UINavigationController> navigation;

 private:
  std::shared_ptr<uikit::UIWindow> window_;
};

class MediaTest : public testing::Test {
 protected:
  void SetUp() override {
    uikit::UIScreen::mainScreen().setBounds({0, 0, 320, 568});
    uikit::UIScreen::mainScreen().setScale(2);
    harness.launch([this] {
      delegate = std::make_shared<NavigationDelegate>();
      return delegate;
    });
    harness.advance(1);
    YYWebGetImage::removeCacheIsNeedMemory(true, true);
    ASSERT_TRUE(server.start());
  }
  void TearDown() override {
    YYWebGetImage::removeCacheIsNeedMemory(true, true);
    uikit::UIScreen::mainScreen().reset();
  }

  // Serves the main queue (picture arrivals from the loader's thread) until
  // `done` holds.
  template <class Done>
  void waitFor(Done done) {
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(done, kWaitSeconds)) << "nothing arrived in time";
  }
  // The toast's text on screen, empty when none shows.
  std::string toastText() {
    for (const auto& label : harness.findViews<uikit::UILabel>()) {
      for (const char* text : {"保存成功", "保存失败", "图片还未加载完成", "大图加载失败", "图片数据出错"}) {
        if (label->text() == text && label->window()) return text;
      }
    }
    return {};
  }
  void loadInCache(const std::string& name) {
    bool done = false;
    YYWebGetImage::downloadImageWithURL(server.url(name), [&](const uikit::UIImagePtr&, bool, services::WebImageFromType,
                                                              const std::string&) { done = true; });
    waitFor([&] { return done; });
  }

  uikit::AppHarness harness;
  std::shared_ptr<NavigationDelegate> delegate;
  peers::PictureServer server;
};

}  // namespace picturetest
