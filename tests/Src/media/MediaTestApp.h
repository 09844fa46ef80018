#pragma once
// A launched app for the picture subsystem's tests: the app delegate with a
// window whose root is the root navigation controller (toasts appear on its
// view), without the app's services; plus photo-library folders to fill.

#include <memory>
#include <string>

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/services/AssetsLibrary.h"
#include "platform/uikit/AppHarness.h"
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

class MediaTestApp {
 public:
  MediaTestApp() {
    services::PhotoLibraryDevice& device = services::PhotoLibraryDevice::shared();
    device.setRootFolder("");
    device.setAuthorizationStatus(services::ALAuthorizationStatus::Authorized);
    device.setPromptAnswer(true);
    harness.launch([this] {
      delegate = std::make_shared<BareAppDelegate>();
      return delegate;
    });
    harness.runUntilIdle();
  }
  ~MediaTestApp() {
    PopManager::sharedInstance().hideWaitView();
    PopManager::sharedInstance().dismissFromSuperView();
    harness.advance(10);
  }

  std::string albumFolder(const std::string& name) const {
    return services::PhotoLibraryDevice::shared().rootFolder() + "/" + name;
  }
  bool waitViewShown() const { return PopManager::sharedInstance().isShow; }
  std::string toastText() const {
    auto toast = PopNewView::sharedInstance();
    return toast->superview() ? toast->message : "";
  }

  uikit::AppHarness harness;
  std::shared_ptr<BareAppDelegate> delegate;
};

}  // namespace mediatest
