/*
 * Runs a block once or repeatedly when the main run loop finds it due. Scheduling creates the
 * timer and hands it to the loop, which gets the next date, or -1 when the timer is done, from
 * fireFromRunLoop. The validity flag is atomic, while the fire date has its own mutex.
 */
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace foundation {

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(repeats ? std::max(interval, kMinimumTimerInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::timerWithTimeInterval(double interval, bool repeats, Block block) {
  // std::max would let NaN through, since comparisons with it are false.
  if (std::isnan(interval)) interval = 0;
  return std::make_shared<Timer>(interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
  auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
  RunLoop::main().addTimer(timer);
  return timer;
}

void Timer::invalidate() { valid_.store(false); }

double Timer::fireDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fireDate_;
}

void Timer::setFireDate(double date) {
  std::lock_guard<std::mutex> lock(mutex_);
  fireDate_ = date;
}

void Timer::fire() {
  if (!isValid()) return;
  auto self = shared_from_this();  // the block may drop the last outside owner
  if (block_) block_(*this);
  if (!repeats_) invalidate();
}

double Timer::fireFromRunLoop(double dueDate) {
  if (!isValid()) return -1;
  auto self = shared_from_this();
  if (block_) block_(*this);
  // The block may have invalidated its own timer, so validity is checked again.
  if (!repeats_ || !isValid()) {
    invalidate();
    return -1;
  }
  // Fire dates missed while the loop was busy are skipped, not replayed.
  double now = Clock::monotonic();
  double next = dueDate + interval_;
  // Jumps whole intervals to stay on the original beat: due 10, interval 2, now 15 gives 12, then
  // 12 + 2 * 2 = 16.
  if (next <= now) next += interval_ * (std::floor((now - next) / interval_) + 1);
  setFireDate(next);
  return next;
}

}  // namespace foundation
