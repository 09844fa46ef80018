#pragma once
// A viewer of one live stream that records, on a thread of its own, every
// video frame as it arrives: when it arrived, its stream time and whether it
// is a key frame. From that record it tells what a player shows: the
// longest jump in stream time between two frames, the longest wait between
// two arrivals and the stream time between key frames.
//
// Thread safety: every public member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/av/RtmpLink.h"

namespace peers {

class StreamWatcher {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Frame {
    TimePoint arrival;
    std::uint32_t timestampMs = 0;
    bool isKeyFrame = false;
  };

  // Stream time the publisher's camera took no picture of, from `fromMs` up
  // to `toMs` (milliseconds, as the frames' timestamps).
  struct Span {
    std::uint32_t fromMs = 0;
    std::uint32_t toMs = 0;
  };

  // Starts watching `url`; gives up when nothing arrives for `waitSeconds`.
  StreamWatcher(const std::string& url, double waitSeconds);
  ~StreamWatcher();
  StreamWatcher(const StreamWatcher&) = delete;
  StreamWatcher& operator=(const StreamWatcher&) = delete;

  // Waits up to the watcher's wait for the next key frame; its arrival.
  std::optional<TimePoint> nextKeyFrame();
  std::vector<Frame> frames() const;

  // Over the frames that arrived from `from` to `to`, in seconds: the longest
  // stream time between two frames in a row, the longest wait between two
  // arrivals, and the longest stream time between two key frames in a row.
  // The stream time between two frames leaves out what lies in `unfilmed`:
  // a jump there is one where the camera took nothing, not one where the
  // publisher left out what it took.
  static double longestStreamHole(const std::vector<Frame>& frames, TimePoint from, TimePoint to,
                                  const std::vector<Span>& unfilmed = {});
  static double longestArrivalGap(const std::vector<Frame>& frames, TimePoint from, TimePoint to);
  static double longestKeyFrameSpacing(const std::vector<Frame>& frames, TimePoint from, TimePoint to);
  // Over the key frames that arrived from `from` to `to`: the longest stream
  // time from the key frame before each to the last frame before it, so how
  // long the stream went on without a new key frame, counted in the stream's
  // own time whatever pictures a busy publisher skipped.
  static double longestRunWithoutKeyFrame(const std::vector<Frame>& frames, TimePoint from, TimePoint to);

 private:
  void watch(const std::string& url);

  const double waitSeconds_;
  av::RtmpLink link_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Frame> frames_;
  std::size_t keyFrames_ = 0;
  std::thread thread_;
};

}  // namespace peers
