#pragma once
// Ticker: the one timer kind a screen or view keeps. It is a member of what
// it serves and ends with it, when stopped, or when started again, so no
// timer of a screen outlives the screen or is invalidated by hand. The
// owner hands it handlers made by its lifeline (whileAlive).
//
// Its one-shot is for a delay the owner calls off (stop) or starts again; a
// delay that only waits for its time, unless the owner has gone, is the
// owner's after() (platform/foundation/Lifeline.h), never a Ticker.
//
// Thread safety: main thread only.

#include <memory>
#include <utility>

#include "platform/foundation/Timer.h"

namespace travel {

class Ticker {
 public:
  Ticker() = default;
  ~Ticker() { stop(); }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Calls `onTick` every `interval` seconds.
  void start(double interval, foundation::Timer::Block onTick) { schedule(interval, true, std::move(onTick)); }
  // Calls `onTick` once, `interval` seconds from now.
  void startOnce(double interval, foundation::Timer::Block onTick) { schedule(interval, false, std::move(onTick)); }
  void stop() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
  }
  // Started and not yet stopped, nor fired when it fires once.
  bool isRunning() const { return timer_ && timer_->isValid(); }

 private:
  void schedule(double interval, bool repeats, foundation::Timer::Block onTick) {
    stop();
    timer_ = foundation::Timer::scheduledTimerWithTimeInterval(interval, repeats, std::move(onTick));
  }

  std::shared_ptr<foundation::Timer> timer_;
};

}  // namespace travel
