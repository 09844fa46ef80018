/*
 * Checks and requests permissions, and guides the user to the system settings when one was
 * refused. The camera and microphone requests pass the caller's completion through onMainQueue, so
 * an immediate yes and a later answer from the system arrive the same way, as a posted call. The
 * two refusal handlers and the version check decide between a toast and an alert whose second
 * button leads to openSettings. No permission state is stored here.
 */
#include "Src/media/AuthorizationFun.h"

#include <cstdlib>

#include "Src/media/CameraAndPhoto.h"
#include "Src/media/RootNavToast.h"
#include "Src/ui/BlockAlertView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/services/device/CLLocationManager.h"
#include "platform/services/device/DevicePermissions.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"

namespace {

using services::AVAuthorizationStatus;
using services::DevicePermissions;

// Brings an answer given on any thread to the main queue.
AuthorizationFun::GrantBlock onMainQueue(AuthorizationFun::GrantBlock completion) {
  // Accepts an empty completion, so callers can wrap whatever they were given without checking it
  // first.
  return [completion = std::move(completion)](bool granted) {
    if (!completion) return;
    foundation::DispatchQueue::main()->async([completion, granted] { completion(granted); });
  };
}

}  // namespace

int AuthorizationFun::systemMajorVersion() {
  // atoi stops at the first dot, so "9.3.1" gives 9. Text that does not start with a number gives
  // 0, which counts as older than kAlertSystem.
  return std::atoi(uikit::UIDevice::currentDevice().systemVersion().c_str());
}

void AuthorizationFun::openSettings() {
  uikit::UIApplication::sharedApplication().openURL(services::UIApplicationOpenSettingsURLString);
}

bool AuthorizationFun::getCameraAuthorizationIsAuthorized() {
  return DevicePermissions::shared().cameraStatus() == AVAuthorizationStatus::Authorized;
}

void AuthorizationFun::requestCameraAccessWithCompletionHandler(const uikit::UIViewPtr& over, GrantBlock completion) {
  switch (DevicePermissions::shared().cameraStatus()) {
    case AVAuthorizationStatus::NotDetermined:
      DevicePermissions::shared().requestCameraAccess(onMainQueue(std::move(completion)));
      return;
    case AVAuthorizationStatus::Restricted:
    case AVAuthorizationStatus::Denied:
      // The completion is dropped on this path, so a caller must not wait for it to clean up or to
      // re-enable anything.
      CameraAndPhoto::handleWhenNoAuthorizationWithIsCamera(true, over);
      return;
    case AVAuthorizationStatus::Authorized:
      // Even a permission already held is answered through the queue, so the completion runs after
      // this method has returned, not inside the call.
      onMainQueue(std::move(completion))(true);
      return;
  }
}

bool AuthorizationFun::getAudioAuthorizationIsAuthorizedWithCompletionHandler(GrantBlock completion) {
  DevicePermissions& permissions = DevicePermissions::shared();
  if (!permissions.recordPermissionRequestAvailable()) {
    onMainQueue(std::move(completion))(true);
    return true;
  }
  // The result comes later through the completion; the false returned below means "not known yet",
  // not "refused".
  permissions.requestRecordPermission(onMainQueue(std::move(completion)));
  return false;
}

void AuthorizationFun::handleWhenNoAudioAuthorization(const uikit::UIViewPtr& over) {
  // The link to the app's settings page exists from system version 8 on, so older systems get text
  // that describes the way there.
  if (systemMajorVersion() < kAlertSystem) return travel::RootNavToast::show(kNoAudioToast);
  BlockAlertView::show(over, kTitle, kNoAudioAlert, kCancel, {kGoToSettings}, [](long index) {
    // Other buttons, cancel among them, do nothing.
    if (index == kGoToSettingsIndex) openSettings();
  });
}

bool AuthorizationFun::getLocationAuthorizationIsAuthorized() {
  using services::CLAuthorizationStatus;
  const CLAuthorizationStatus status = services::CLLocationManager::authorizationStatus();
  // Both conditions count: with location services switched off for the whole device, an app that
  // was allowed still gets false.
  return services::CLLocationManager::locationServicesEnabled() &&
         (status == CLAuthorizationStatus::AuthorizedAlways || status == CLAuthorizationStatus::AuthorizedWhenInUse);
}

void AuthorizationFun::handleWhenNoLocationAuthorization(const uikit::UIViewPtr& over, GrantBlock completion) {
  if (systemMajorVersion() < kAlertSystem) {
    // On old systems the completion gets false straight away, before the toast is shown, since
    // nobody can choose the settings there.
    if (completion) completion(false);
    return travel::RootNavToast::show(kNoLocationToast);
  }
  BlockAlertView::show(over, kTitle, kNoLocationAlert, kCancel, {kGoToSettings},
                       [completion = std::move(completion)](long index) {
                         const bool goToSettings = index == kGoToSettingsIndex;
                         if (goToSettings) openSettings();
                         // Runs for whichever button was pressed, so the caller also learns of a
                         // cancel as false.
                         if (completion) completion(goToSettings);
                       });
}
