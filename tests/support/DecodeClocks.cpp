/*
 * Test clocks with scripted readings: one jumps to a late time at a chosen reading, the other
 * parks its first reader on a condition variable until released.
 */
#include "tests/support/DecodeClocks.h"

#include <utility>

namespace supporttest {

bool MeasuringClock::waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, double, const Ready& ready) {
  return ready();
}

double ReadingClock::monotonicNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With passesAt_ 2, the first reading gives 0 and the second gives 1e9.
  return ++readings_ >= passesAt_ ? kLateSeconds : 0;
}

std::uint64_t ReadingClock::readings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return readings_;
}

double HoldingClock::monotonicNow() const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait below gives up the mutex, so later readers get in and leave here.
  if (std::exchange(taken_, true)) return 0;
  held_.set(true);
  released_.wait_for(lock, kRoundTripLimit, [this] { return open_; });
  return 0;
}

bool HoldingClock::awaitHeld(Limit limit) const {
  return held_.waitUntil([](bool held) { return held; }, inSeconds(limit));
}

void HoldingClock::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  released_.notify_all();
}

}  // namespace supporttest
