#pragma once
// AVAudioSession: the app's one audio session. Its category says how the
// app's sound meets the phone's silent (ring/mute) switch: the ambient
// categories follow the switch and go quiet while it is on; playback (and
// the recording categories) ignore it and stay audible. The switch itself
// belongs to the device and is scripted by tests.
//
// Thread safety: every member may be called from any thread.

#include <mutex>

namespace av {

enum class AVAudioSessionCategory { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };

class AVAudioSession {
 public:
  static AVAudioSession& sharedInstance();
  // A new process: solo ambient (the phone's default), inactive, switch off.
  void reset();

  // Always succeeds here; the answer keeps the platform's form.
  bool setCategory(AVAudioSessionCategory category);
  AVAudioSessionCategory category() const;
  bool setActive(bool active);
  bool isActive() const;

  // The device's silent switch.
  void setSilentSwitchOn(bool on);
  bool isSilentSwitchOn() const;
  // Whether the current category follows the silent switch.
  bool followsSilentSwitch() const;
  // Whether sound played now is silenced by the switch.
  bool isOutputSilenced() const;

 private:
  AVAudioSession() = default;
  mutable std::mutex mutex_;
  AVAudioSessionCategory category_ = AVAudioSessionCategory::SoloAmbient;
  bool active_ = false;
  bool silentSwitchOn_ = false;
};

}  // namespace av
