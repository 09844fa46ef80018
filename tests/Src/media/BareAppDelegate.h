#pragma once
// The app delegate with a window whose root is the root navigation
// controller (toasts appear on its view), without the app's services.

#include <memory>

#include "Src/core/AppDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace mediatest {

class BareAppDelegate : public AppDelegate {
 public:
  std::shared_ptr<uikit::UIWindow> window() const override { return window_; }
  bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
    window_ = std::make_shared<uikit::UIWindow>(uikit::UIScreen::mainScreen().bounds());
    rootNav = std::make_shared<uikit::UINavigationController>(std::make_shared<uikit::UIViewController>());
    window_->setRootViewController(rootNav);
    window_->makeKeyAndVisible();
    return true;
  }

 private:
  std::shared_ptr<uikit::UIWindow> window_;
};

}  // namespace mediatest
