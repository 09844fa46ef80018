#pragma once
// NullAudioSink: the speaker of this headless device. It plays nothing and
// counts the sample frames it is given, apart for the ones the silent
// switch kept quiet, so tests can tell how much sound an app made.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <mutex>

namespace av {

class NullAudioSink {
 public:
  // The device's one speaker.
  static NullAudioSink& shared();
  void reset();

  // `frames` sample frames (one sample per channel each) at `sampleRate`.
  void write(std::int64_t frames, int sampleRate, bool silenced);
  std::int64_t framesHeard() const;
  std::int64_t framesSilenced() const;
  // Seconds of audible sound at the rates written.
  double secondsHeard() const;

 private:
  NullAudioSink() = default;
  mutable std::mutex mutex_;
  std::int64_t heard_ = 0;
  std::int64_t silenced_ = 0;
  double secondsHeard_ = 0;
};

}  // namespace av
