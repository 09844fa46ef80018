#pragma once
// Timer: one-shot or repeating, fired by the main RunLoop against the shared
// Clock. A repeating timer's next fire date is always in the future (the
// interval is at least kMinimumTimerInterval), so it cannot keep
// RunLoop::runUntilIdle busy.
//
// Thread safety: invalidate/isValid may be called from any thread; the block
// runs on the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Tunables.h"

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  // Creates a timer and adds it to the main run loop.
  static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);
  // Creates a timer that is not yet on a run loop (RunLoop::addTimer; adding
  // it a second time does nothing).
  static std::shared_ptr<Timer> timerWithTimeInterval(double interval, bool repeats, Block block);

  // Stops the timer for good; safe inside its own block.
  void invalidate();
  bool isValid() const { return valid_.load(); }
  // Runs the block now without changing the schedule (one-shot: and
  // invalidates it, as Foundation does).
  void fire();

  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // The next firing, on the clock's monotonic reading.
  double fireDate() const;

  Timer(double interval, bool repeats, Block block);

 private:
  friend class RunLoop;
  // Called by the run loop when due: runs the block and answers the next
  // fire date, or a negative value when the timer is done.
  double fireFromRunLoop(double dueDate);
  void setFireDate(double date);

  const double interval_;
  const bool repeats_;
  Block block_;
  std::atomic<bool> valid_{true};
  std::atomic<bool> scheduled_{false};  // a timer joins a run loop once
  mutable std::mutex mutex_;
  double fireDate_ = 0;
};

}  // namespace foundation
