#pragma once
// Tells whether the publisher's link keeps up with the stream. It samples
// how many bytes the encoders have produced and the link has passed on so
// far and how many wait, keeps the last window of samples, and judges the
// waiting bytes by the pace the link kept in that window: how long they will
// take to get through. A key frame on a link that carries the stream gets
// through within a fraction of a second; on a link that cannot carry it the
// wait never falls that low. A wait left from a higher bit rate that the
// link is working off (it passes on clearly more than is produced) is not
// falling behind. Once behind, the link stays so until the wait falls
// under half the delay or the link works it off, so that a passing dip
// does not let full frame rate through to a link that cannot take it.
// After a change of the bit rate the judgement starts afresh.
//
// Thread safety: none; one thread samples and asks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace av {

class LinkMeter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  LinkMeter(double windowSeconds, double behindSeconds);

  void sample(TimePoint now, std::uint64_t producedBytes, std::uint64_t passedOnBytes, std::size_t waitingBytes);
  // Becomes true when, through the whole last window, the bytes waiting
  // would have taken the link more than `behindSeconds` to pass on at that
  // window's pace, and the link did not pass on more than the window's
  // production by kDrainShare of it; false again once a sample's wait is
  // under half of that or the link works the wait off.
  bool isBehind() const { return behind_; }
  // Forgets every sample: the stream's rate changed, and what the link does
  // with the new one needs a window of its own.
  void reset();

  // Share by which the link's pace must exceed production to count as
  // working a wait off.
  static constexpr double kDrainShare = 0.1;

 private:
  struct Sample {
    TimePoint time;
    std::uint64_t produced = 0;
    std::uint64_t passedOn = 0;
    std::size_t waiting = 0;
  };

  void judge();

  const std::chrono::duration<double> window_;
  const double behindSeconds_;
  bool behind_ = false;
  // Samples of the last window, plus the newest one older than it.
  std::deque<Sample> samples_;
};

}  // namespace av
