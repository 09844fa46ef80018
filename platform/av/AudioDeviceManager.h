#pragma once
// AudioDeviceManager: the chat kit's player of voice clips. A clip is an
// AMR-NB file ("#!AMR\n" and its frames); playing decodes it whole with
// opencore-amr into the null audio sink (which counts the samples it was
// given) and then lasts the clip's duration (20 ms a frame) on the shared
// clock. The completion of a started clip is called exactly once, on the
// main queue: with an empty error when the clip has played to its end, with
// an error text when it was stopped or could not be decoded. One manager
// serves the process, as the kit's shared manager does; it also holds the
// proximity-sensor switch that moves sound to the earpiece.
//
// Thread safety: every member may be called from any thread; completions
// run on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Lifeline.h"

namespace av {

class AudioDeviceManager : public std::enable_shared_from_this<AudioDeviceManager> {
 public:
  using Completion = std::function<void(const std::string& error)>;

  static constexpr int kAmrSampleRate = 8000;
  static constexpr int kAmrSamplesPerFrame = 160;  // 20 ms
  static constexpr const char* kStoppedError = "playback stopped";

  static AudioDeviceManager& sharedInstance();

  // Stops a clip that plays, then plays the AMR file at `path`.
  void asyncPlayingWithPath(const std::string& path, Completion completion);
  void stopPlaying();
  bool isPlaying() const;

  void enableProximitySensor();
  void disableProximitySensor();
  bool isProximitySensorEnabled() const;

  // What the null sink has been given since the start (or the last reset).
  std::int64_t samplesPlayed() const;
  int clipsPlayed() const;
  // Stops without a report and clears the counts (a fresh process, tests).
  void reset();

  // The decoded samples of an AMR-NB file; false when it is not one.
  static bool decodeAmrFile(const std::string& path, std::vector<std::int16_t>& samples, std::string& error);

 private:
  AudioDeviceManager() = default;
  // Ends the clip of `generation` when it is still the current one.
  void finish(std::uint64_t generation, const std::string& error);

  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool playing_ = false;
  Completion completion_;
  bool proximitySensor_ = false;
  std::int64_t samples_ = 0;
  int clips_ = 0;
  // The clips' ends and failures it reports later. Its token never changes,
  // so bind() and after() may be called on any thread; what they guard runs
  // on the main thread.
  foundation::Lifeline lifeline_;
};

}  // namespace av
