#pragma once
// The app put together for its top layer's tests: the app services of the
// core tests (local application server, recording push, statistics and
// hot-patch clients, stand-in destination screens) plus the real home
// container and live-list tab from AppStart and stand-in column screens that
// record their reloads. The device simulations start as on a new device.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Src/app/AppStart.h"
#include "Src/app/HomeViewController.h"
#include "Src/app/IndexVC.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/MHandle.h"
#include "Src/live/session/BadWordsManager.h"
#include "platform/av/AVAudioSession.h"
#include "platform/av/NullAudioSink.h"
#include "platform/services/camera/CameraSimulation.h"
#include "platform/services/device/DevicePermissions.h"
#include "platform/services/device/LocationSimulation.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/support/Wait.h"

namespace apptest {

using appservices::Trace;
using foundation::Value;

class StandInFocusColumn : public uikit::UIViewController, public MyFocusColumnScreen {
 public:
  explicit StandInFocusColumn(Trace& trace) : trace_(trace) {}
  void getDataAndIsNeedPlayWaitView(bool wait) override { trace_.push_back(std::string("reload 关注") + (wait ? " wait" : "")); }

 private:
  Trace& trace_;
};

class StandInListColumn : public uikit::UIViewController, public LiveListColumnScreen {
 public:
  StandInListColumn(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
  void getDataAndIsNeedWaitView(bool wait) override { trace_.push_back("reload " + name_ + (wait ? " wait" : "")); }

 private:
  Trace& trace_;
  std::string name_;
};

class HomeTest : public testing::Test, protected servertest::ServerAPIWorld, protected appservices::AppServicesWorld {
 protected:
  HomeTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start()); }

  // The home's columns and the screens it opens, standing in for the real
  // ones that the app's start registers.
  void registerHomeStandIns() {
    using namespace travel::destination;
    registerDestination(kMyFocusVC, [this] { return std::make_shared<StandInFocusColumn>(trace); });
    registerDestination(kHotListVC, [this] { return std::make_shared<StandInListColumn>(trace, "全球"); });
    registerDestination(kNewListVC, [this] { return std::make_shared<StandInListColumn>(trace, "最新"); });
    registerDestination(kSysMsgVC, [] { return std::make_shared<appservices::StandInScreen>(); });
    registerDestination(kPlayLiveVC, [this] { return std::make_shared<appservices::StandInViewerRoom>(trace); });
    for (const char* name : {kPreviewLiveVC, kAuthLiveVideoVC}) {
      registerDestination(name, [] { return std::make_shared<appservices::StandInScreen>(); });
    }
    registerDestination(kLiveVideoVC, [this] { return std::make_shared<appservices::StandInHostLive>(trace); });
  }

  void TearDown() override { AppServicesWorld::stop(); }

  // Launches the app as its main does, but with the recording messaging
  // session in place of the engine's glue.
  void launchHome() {
    harness.launch([this] {
      delegate = AppStart::createAppDelegate();
      registerHomeStandIns();
      for (AppServiceStep& step : delegate->servicesBeforeViewDraw) {
        if (step.name == "VelqMyObj") step.start = [this](const Value&) { engine->handleWhenAppLaunch(); };
      }
      return delegate;
    });
    homeVC = std::dynamic_pointer_cast<HomeViewController>(delegate->homeVC);
    ASSERT_NE(homeVC, nullptr);
    harness.runUntilIdle();
  }

  std::shared_ptr<IndexVC> indexVC() const {
    return delegate->homeTabBarControllersArray.empty()
               ? nullptr
               : std::dynamic_pointer_cast<IndexVC>(delegate->homeTabBarControllersArray.front());
  }

  static void grantAll() {
    services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Authorized);
    services::DevicePermissions::shared().setRecordPermission(services::AVAudioSessionRecordPermission::Granted);
    services::LocationSimulation::shared().setStatus(services::CLAuthorizationStatus::AuthorizedWhenInUse);
  }

  static std::string topAlertTitle() {
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    return alerts.empty() ? "" : alerts.back()->title();
  }
  static std::string topAlertMessage() {
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    return alerts.empty() ? "" : alerts.back()->message();
  }

  std::shared_ptr<HomeViewController> homeVC;
};

}  // namespace apptest
