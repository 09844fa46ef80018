/*
 * Keeps the category, the active flag and the silent switch behind one mutex, and works out from
 * the category and the switch whether output is silenced. Setters only record their value;
 * AVAudioPlayer::play() asks for the result as a sound starts.
 */
#include "platform/av/AVAudioSession.h"

#include "platform/foundation/SingleInstances.h"

namespace av {

AVAudioSession& AVAudioSession::sharedInstance() {
  static AVAudioSession session;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { session.reset(); });
  return session;
}

void AVAudioSession::reset() {
  std::lock_guard lock(mutex_);
  category_ = AVAudioSessionCategory::SoloAmbient;
  active_ = false;
  silentSwitchOn_ = false;
}

bool AVAudioSession::setCategory(AVAudioSessionCategory category) {
  std::lock_guard lock(mutex_);
  category_ = category;
  return true;
}

AVAudioSessionCategory AVAudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

bool AVAudioSession::setActive(bool active) {
  std::lock_guard lock(mutex_);
  active_ = active;
  return true;
}

bool AVAudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void AVAudioSession::setSilentSwitchOn(bool on) {
  std::lock_guard lock(mutex_);
  silentSwitchOn_ = on;
}

bool AVAudioSession::isSilentSwitchOn() const {
  std::lock_guard lock(mutex_);
  return silentSwitchOn_;
}

bool AVAudioSession::followsSilentSwitch() const {
  std::lock_guard lock(mutex_);
  return category_ == AVAudioSessionCategory::Ambient || category_ == AVAudioSessionCategory::SoloAmbient;
}

// Takes no lock itself: both calls lock mutex_, which is not recursive, so holding it here would
// deadlock. The active flag plays no part in the answer.
bool AVAudioSession::isOutputSilenced() const { return isSilentSwitchOn() && followsSilentSwitch(); }

}  // namespace av
