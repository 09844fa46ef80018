/*
 * Bounded waits for tests: one serves the main run loop, one moves a virtual clock once a thread
 * waits on it, and Changes sleeps on a generation count.
 */
#include "tests/support/Wait.h"

#include "platform/foundation/RunLoop.h"

namespace supporttest {

bool waitUntil(const std::function<bool()>& done, Limit limit) {
  return foundation::RunLoop::main().runUntil(done, inSeconds(limit));
}

bool advanceOnceWaiting(foundation::VirtualClock& clock, double seconds, Limit limit) {
  if (!clock.awaitWaiterDueByForTesting(clock.monotonicNow() + seconds, limit)) return false;
  clock.advance(seconds);
  return true;
}

void Changes::notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

bool Changes::waitUntil(const std::function<bool()>& condition, Limit limit) {
  // Fixed once, so repeated notifications do not stretch the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      // Read before the condition is checked: a notify() between check and wait changes
      // generation_, so the wait returns at once.
      seen = generation_;
    }
    if (condition()) return true;
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) return false;
  }
}

}  // namespace supporttest
