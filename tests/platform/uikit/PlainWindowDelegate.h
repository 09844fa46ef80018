#pragma once
// An app delegate for screen tests: at launch it makes a key window over a
// plain root screen, on which a test presents or adds what it looks at.
//
// Thread safety: main thread only, as every app delegate.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace screens {

class PlainWindowDelegate : public uikit::UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
    window_ = std::make_shared<uikit::UIWindow>(uikit::UIScreen::mainScreen().bounds());
    window_->setRootViewController(std::make_shared<uikit::UIViewController>());
    window_->makeKeyAndVisible();
    return true;
  }
  std::shared_ptr<uikit::UIWindow> window() const override { return window_; }

 private:
  std::shared_ptr<uikit::UIWindow> window_;
};

}  // namespace screens
