/*
 * Launches an app with photo access granted, gives tests album paths and the state of the shared
 * pop-ups, and clears those pop-ups when it is destroyed.
 */
#pragma once
// A launched app for the picture subsystem's tests (BareAppDelegate) and
// photo-library folders to fill.

#include <memory>
#include <string>

#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/services/camera/AssetsLibrary.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/Src/media/BareAppDelegate.h"

namespace mediatest {

class MediaTestApp {
 public:
  MediaTestApp() {
    // Set on the shared device before launch, so each new fixture starts with access even after a
    // test that denied it.
    services::PhotoLibraryDevice::shared().setAuthorizationStatus(services::ALAuthorizationStatus::Authorized);
    harness.launch([this] {
      delegate = std::make_shared<BareAppDelegate>();
      return delegate;
    });
    harness.runUntilIdle();
  }
  ~MediaTestApp() {
    // Pop-ups are shared between tests, so one left open is dismissed and the clock run on.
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

  supporttest::AppHarness harness;
  std::shared_ptr<BareAppDelegate> delegate;
};

}  // namespace mediatest
