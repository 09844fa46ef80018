#pragma once
// The one way a test waits for something to happen, bounded by a limit from
// Timeouts.h. Two forms, by where the awaited change happens:
// - on the main run loop: waitUntil serves the loop (queued work, due
//   timers, wake-ups from other threads) until the condition holds;
// - on real threads only: Changes, which those threads notify after each
//   change, wakes the waiting test to check again. Neither polls or sleeps.
//
// Thread safety: waitUntil on the test's main thread; Changes::notify from
// any thread, Changes::waitUntil from one waiting thread at a time. A
// notifier calls notify() before it lets go of the lock its change was made
// under: a waiter that sees the change may destroy the Changes at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "tests/support/Timeouts.h"

namespace supporttest {

// Serves the main run loop until `done` holds (true) or `limit` of real time
// passes (false). `done` is checked again after each piece of main-queue
// work and whenever another thread wakes the loop (a foundation::Watched
// changing, work dispatched to the main queue).
bool waitUntil(const std::function<bool()>& done, Limit limit = kLocalEventLimit);

// For a time-out that runs on a real thread (an engine wait, a countdown):
// once some thread waits on `clock` for a moment within `seconds` from now,
// moves the clock on by `seconds`, so that wait ends timed out. Answers
// false when no thread came to wait within `limit`. Waiting for the waiter
// first means the move is never made before the thread took its deadline.
bool advanceOnceWaiting(foundation::VirtualClock& clock, double seconds, Limit limit = kLocalEventLimit);

// A change count that threads under test bump and a test waits on.
class Changes {
 public:
  void notify();
  // Answers whether `condition` held within `limit`. The condition is
  // checked without the lock held, so it may read state whose change
  // notifies.
  bool waitUntil(const std::function<bool()>& condition, Limit limit = kLocalEventLimit);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
};

}  // namespace supporttest
