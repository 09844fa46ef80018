#pragma once
// VQTimer: a restartable one-shot countdown on a private thread. When a
// countdown ends, the callback current at that moment runs on the timer's
// thread with kElapsed (the interval passed) or kStopped (cancelled, replaced
// by a new start, or the timer destroyed). Countdowns of one timer never
// overlap; a stop that arrives before the countdown has begun to sleep still
// stops it. A callback may call start() on its own timer: the new countdown
// begins once the callback returns.
//
// Thread safety: start and cancel may be called from any thread. Do not
// destroy a timer from its own callback.

#include <functional>
#include <memory>
#include <mutex>

#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/runtime/VQTaskQueue.h"

namespace velquo {

class VQTimer {
 public:
  enum Result : int {
    kElapsed = 0,
    kStopped = 1,
  };
  using Callback = std::function<void(Result)>;

  // Starts a countdown at once when intervalMs > 0.
  VQTimer(int intervalMs, Callback callback);
  // Stops the countdown in progress; every countdown started before reports
  // (kStopped) before the destructor returns.
  ~VQTimer();
  VQTimer(const VQTimer&) = delete;
  VQTimer& operator=(const VQTimer&) = delete;

  // Stops the countdown in progress; then, when intervalMs > 0, takes the new
  // callback and queues a new countdown. With 0 or less it only stops.
  void start(int intervalMs, Callback callback);
  void cancel();

 private:
  void queueCountdown(int intervalMs);
  void runCountdown(const std::shared_ptr<VQSemaphoreTracker::VQSemaphore>& slot, int intervalMs);

  std::mutex mutex_;
  // Each countdown sleeps on a slot of its own, so stopping one never
  // touches the next.
  std::shared_ptr<VQSemaphoreTracker::VQSemaphore> slot_;
  // Shared so a running callback stays valid while start() replaces it.
  std::shared_ptr<Callback> callback_;
  int pendingCountdowns_ = 0;
  bool started_ = false;
  std::unique_ptr<VQTaskQueue::VQTaskQueueThread> worker_;
};

}  // namespace velquo
