#pragma once
// Vibrator: the device's vibration motor. This headless device has none;
// it counts the vibrations it was asked for, so tests can tell that an app
// vibrated.
//
// Thread safety: every member may be called from any thread.

#include <atomic>

namespace av {

class Vibrator {
 public:
  // The device's one motor.
  static Vibrator& shared();
  void vibrate() { ++count_; }
  int vibrations() const { return count_.load(); }
  void reset() { count_ = 0; }

 private:
  Vibrator() = default;
  std::atomic<int> count_{0};
};

}  // namespace av
