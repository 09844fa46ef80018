#pragma once
// DevicePermissions: a simulation of the phone's privacy settings for the
// camera and the microphone, as the capture and audio interfaces report
// them (the photo album's access is PhotoLibraryDevice's). Tests script each state and what the
// user answers when the system asks; the app reads and requests through the
// same object.
//
// A request for a permission that is not decided yet "asks the user": the
// scripted answer becomes the new state and the completion receives it. A
// request for a decided permission answers the state at once, without
// asking. Answers arrive on the global queue, as the phone delivers them on
// a queue of its own; callers bring them to the main thread themselves.
//
// A device whose audio system has no record-permission request (older
// systems) is scripted with setRecordPermissionRequestAvailable(false).
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <mutex>

namespace services {

// Capture authorisation, numbered as the capture interface numbers it.
enum class AVAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
// The audio system's record permission.
enum class AVAudioSessionRecordPermission { Undetermined = 0, Denied = 1, Granted = 2 };

// The address that opens the app's own page in the system settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

class DevicePermissions {
 public:
  using GrantBlock = std::function<void(bool granted)>;

  // The device's one set of permissions.
  static DevicePermissions& shared();
  // Back to a new device: nothing decided, the user grants when asked,
  // the record-permission request available.
  void reset();

  AVAuthorizationStatus cameraStatus() const;
  void setCameraStatus(AVAuthorizationStatus status);
  // What the user answers when the camera permission is asked for.
  void setCameraAnswer(bool grant);
  // Asks when not decided; answers (granted) on the global queue.
  void requestCameraAccess(GrantBlock completion);
  int cameraRequestsAsked() const;

  AVAudioSessionRecordPermission recordPermission() const;
  void setRecordPermission(AVAudioSessionRecordPermission permission);
  void setMicrophoneAnswer(bool grant);
  bool recordPermissionRequestAvailable() const;
  void setRecordPermissionRequestAvailable(bool available);
  // Asks when undetermined; answers (granted) on the global queue.
  void requestRecordPermission(GrantBlock completion);
  int microphoneRequestsAsked() const;

 private:
  DevicePermissions() = default;
  static void answer(GrantBlock completion, bool granted);

  mutable std::mutex mutex_;
  AVAuthorizationStatus camera_ = AVAuthorizationStatus::NotDetermined;
  bool cameraAnswer_ = true;
  int cameraAsked_ = 0;
  AVAudioSessionRecordPermission microphone_ = AVAudioSessionRecordPermission::Undetermined;
  bool microphoneAnswer_ = true;
  bool recordRequestAvailable_ = true;
  int microphoneAsked_ = 0;
};

}  // namespace services
