/*
 * Runs countdowns one after another on a single worker, each sleeping on its own semaphore.
 * start() and cancel() signal the newest slot, and runCountdown() turns the wait status into the
 * result for the callback. mutex_ guards the slot, callback and counters, but is released during
 * the sleep and the callback.
 */
#include "engine/runtime/VQTimer.h"

#include <future>

namespace velquo {

VQTimer::VQTimer(int intervalMs, Callback callback)
    : callback_(std::make_shared<Callback>(std::move(callback))),
      worker_(std::make_unique<VQTaskQueue::VQTaskQueueThread>("vq-timer")) {
  if (intervalMs > 0) {
    std::lock_guard lock(mutex_);
    queueCountdown(intervalMs);
  }
}

VQTimer::~VQTimer() {
  cancel();
  // Every countdown started so far ends exactly once, with kStopped, before
  // the worker goes; only countdowns a callback starts from here on are
  // dropped.
  std::promise<void> drained;
  worker_->addTask([&drained] { drained.set_value(); });
  drained.get_future().wait();
  worker_.reset();
}

void VQTimer::start(int intervalMs, Callback callback) {
  std::lock_guard lock(mutex_);
  if (started_ && slot_) slot_->cancel();
  if (intervalMs <= 0) return;
  callback_ = std::make_shared<Callback>(std::move(callback));
  queueCountdown(intervalMs);
}

void VQTimer::cancel() {
  std::lock_guard lock(mutex_);
  if (started_ && slot_) slot_->cancel();
}

// Callers hold mutex_. The task captures its own slot, so replacing slot_ later does not affect
// it.
void VQTimer::queueCountdown(int intervalMs) {
  started_ = true;
  ++pendingCountdowns_;
  auto slot = std::make_shared<VQSemaphoreTracker::VQSemaphore>();
  slot_ = slot;
  worker_->addTask([this, slot, intervalMs] { runCountdown(slot, intervalMs); });
}

void VQTimer::runCountdown(const std::shared_ptr<VQSemaphoreTracker::VQSemaphore>& slot, int intervalMs) {
  int status = slot->wait(intervalMs);
  Result result = status == VQSemaphoreTracker::kTimedOut ? kElapsed : kStopped;
  std::shared_ptr<Callback> callback;
  {
    std::lock_guard lock(mutex_);
    callback = callback_;
  }
  if (callback && *callback) (*callback)(result);
  std::lock_guard lock(mutex_);
  // Counted down only after the callback: if that called start(), the count goes from 2 to 1 and
  // started_ stays true, so the new countdown can still be cancelled.
  if (--pendingCountdowns_ == 0) started_ = false;
}

}  // namespace velquo
