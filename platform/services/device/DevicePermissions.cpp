/*
 * Keeps the camera and microphone permissions, the scripted answers and the request counts behind
 * one mutex. A request settles an undecided permission under the lock, notes whether it is
 * granted, and hands the completion to the global queue after unlocking. The camera and the
 * microphone follow the same path with separate fields.
 */
#include "platform/services/device/DevicePermissions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

namespace services {

DevicePermissions& DevicePermissions::shared() {
  static DevicePermissions permissions;
  // This runs on each call, not just the first. The lambda needs no capture because the object is
  // static.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { permissions.reset(); });
  return permissions;
}

// The mutex makes the object unassignable, so the fields are set one by one. The values repeat the
// initialisers in the class, and a changed default has to change in both places.
void DevicePermissions::reset() {
  std::lock_guard lock(mutex_);
  camera_ = AVAuthorizationStatus::NotDetermined;
  cameraAnswer_ = true;
  cameraAsked_ = 0;
  microphone_ = AVAudioSessionRecordPermission::Undetermined;
  microphoneAnswer_ = true;
  recordRequestAvailable_ = true;
  microphoneAsked_ = 0;
}

void DevicePermissions::answer(GrantBlock completion, bool granted) {
  // Without a completion the request still changes the state and the count; there is just no
  // answer to queue.
  if (!completion) return;
  foundation::DispatchQueue::global()->async([completion = std::move(completion), granted] { completion(granted); });
}

AVAuthorizationStatus DevicePermissions::cameraStatus() const {
  std::lock_guard lock(mutex_);
  return camera_;
}

void DevicePermissions::setCameraStatus(AVAuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  camera_ = status;
}

void DevicePermissions::setCameraAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  cameraAnswer_ = grant;
}

void DevicePermissions::requestCameraAccess(GrantBlock completion) {
  bool granted;
  {
    // The inner block releases the lock before answer() is called. The completion runs without the
    // lock and may call back into this object.
    std::lock_guard lock(mutex_);
    if (camera_ == AVAuthorizationStatus::NotDetermined) {
      ++cameraAsked_;
      // With cameraAnswer_ false, the first request moves NotDetermined to Denied and the count to
      // 1. A second request finds the state decided, leaves the count at 1 and answers false
      // again.
      camera_ = cameraAnswer_ ? AVAuthorizationStatus::Authorized : AVAuthorizationStatus::Denied;
    }
    // Restricted counts as not granted, just like Denied.
    granted = camera_ == AVAuthorizationStatus::Authorized;
  }
  answer(std::move(completion), granted);
}

int DevicePermissions::cameraRequestsAsked() const {
  std::lock_guard lock(mutex_);
  return cameraAsked_;
}

AVAudioSessionRecordPermission DevicePermissions::recordPermission() const {
  std::lock_guard lock(mutex_);
  return microphone_;
}

void DevicePermissions::setRecordPermission(AVAudioSessionRecordPermission permission) {
  std::lock_guard lock(mutex_);
  microphone_ = permission;
}

void DevicePermissions::setMicrophoneAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  microphoneAnswer_ = grant;
}

bool DevicePermissions::recordPermissionRequestAvailable() const {
  std::lock_guard lock(mutex_);
  return recordRequestAvailable_;
}

void DevicePermissions::setRecordPermissionRequestAvailable(bool available) {
  std::lock_guard lock(mutex_);
  recordRequestAvailable_ = available;
}

void DevicePermissions::requestRecordPermission(GrantBlock completion) {
  bool granted;
  {
    std::lock_guard lock(mutex_);
    // Only an undetermined permission counts as asking the user; a state set by
    // setRecordPermission() is answered as it stands.
    if (microphone_ == AVAudioSessionRecordPermission::Undetermined) {
      ++microphoneAsked_;
      microphone_ = microphoneAnswer_ ? AVAudioSessionRecordPermission::Granted : AVAudioSessionRecordPermission::Denied;
    }
    granted = microphone_ == AVAudioSessionRecordPermission::Granted;
  }
  answer(std::move(completion), granted);
}

int DevicePermissions::microphoneRequestsAsked() const {
  std::lock_guard lock(mutex_);
  return microphoneAsked_;
}

}  // namespace services
