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
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/Wait.h"

namespace picturetest {

class HomeScreen : public BaseViewController {};

class MediaTest : public testing::Test {
 protected:
  void SetUp() override {
    uikit::UIScreen::mainScreen().setBounds({{0, 0}, {320, 568}});
    uikit::UIScreen::mainScreen().setScale(2);
    harness.launch([this] {
      delegate = std::make_shared<supporttest::WindowDelegate>(std::make_shared<HomeScreen>(),
                                                               supporttest::WindowDelegate::Stack::NavigationBarHidden);
      return delegate;
    });
    harness.advance(1);
    ASSERT_TRUE(server.start());
  }

  // Serves the main queue (picture arrivals from the loader's thread) until
  // `done` holds.
  template <class Done>
  void waitFor(Done done) {
    ASSERT_TRUE(supporttest::waitUntil(done)) << "nothing arrived in time";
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

  supporttest::AppHarness harness;
  std::shared_ptr<supporttest::WindowDelegate> delegate;
  peers::PictureServer server;
};

}  // namespace picturetest
