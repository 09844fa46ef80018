#pragma once
// AuthorizationFun: reads and requests the three permissions going live
// needs — the camera, the microphone and location — and shows the alert
// that sends the user to the system settings when one has been refused.
//
// Every completion runs on the main queue. A camera or location permission
// that is already granted answers YES (so the prompt shows it granted); a
// device whose audio system has no record-permission request answers YES
// at once and also through the completion, so a caller that waits for the
// completion never waits forever.
//
// Thread safety: main thread only.

#include <functional>

#include "platform/uikit/UIView.h"

class AuthorizationFun {
 public:
  using GrantBlock = std::function<void(bool granted)>;
  // The first system major version that shows alerts instead of toasts.
  static constexpr int kAlertSystem = 8;
  static constexpr long kGoToSettingsIndex = 1;
  static constexpr const char* kTitle = "提示";
  static constexpr const char* kCancel = "取消";
  static constexpr const char* kGoToSettings = "去设置";
  static constexpr const char* kNoAudioAlert = "麦克风不可用,是否去设置允许我们使用您的麦克风";
  static constexpr const char* kNoAudioToast = "麦克风不可用，请去'设置>隐私>麦克风'中开启";
  static constexpr const char* kNoLocationAlert = "定位服务不可用,是否去设置允许我们使用您的定位服务";
  static constexpr const char* kNoLocationToast = "定位服务不可用，请去'设置>隐私>定位服务'中开启";

  static bool getCameraAuthorizationIsAuthorized();
  // Not decided: asks the user. Refused or restricted: the camera settings
  // alert, no completion. Granted: completion YES.
  static void requestCameraAccessWithCompletionHandler(const uikit::UIViewPtr& over, GrantBlock completion);
  // Asks the audio system; answers NO before the answer is known (YES where
  // there is no record-permission request, see above).
  static bool getAudioAuthorizationIsAuthorizedWithCompletionHandler(GrantBlock completion);
  static void handleWhenNoAudioAuthorization(const uikit::UIViewPtr& over);
  // Location services on and the app allowed (always or while in use).
  static bool getLocationAuthorizationIsAuthorized();
  // The location settings alert; the completion (may be empty) gets YES
  // when the user chose to go to the settings.
  static void handleWhenNoLocationAuthorization(const uikit::UIViewPtr& over, GrantBlock completion);

  // The system's major version (the integer value of its version text).
  static int systemMajorVersion();
  // Opens the app's page in the system settings.
  static void openSettings();
};
