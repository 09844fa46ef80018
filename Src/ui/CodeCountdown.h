#pragma once
// The phone-code wait shown on a send-code button, shared by the log-in and
// host authorisation forms: "等待(N秒)" counting down, then "获取验证码" again.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/foundation/Timer.h"
#include "platform/uikit/UIButton.h"

namespace travel::codecountdown {

constexpr const char* kSendCodeTitle = "获取验证码";
constexpr const char* kCountdownFormat = "等待(%d秒)";

// One second of the wait: counts `leftTime` down and shows it as the
// button's disabled title; at zero puts the send title back and answers true.
bool tick(uikit::UIButton& button, std::int32_t& leftTime);

// The wait's repeating timer, held by the screen that shows the wait and
// ended when that screen goes (or the wait starts again).
class Ticker {
 public:
  Ticker() = default;
  ~Ticker() { stop(); }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Calls `onTick` every `interval` seconds; the screen ties it to its life
  // (whileAlive).
  void start(double interval, foundation::Timer::Block onTick) {
    stop();
    timer_ = foundation::Timer::scheduledTimerWithTimeInterval(interval, true, std::move(onTick));
  }
  void stop() {
    if (timer_) timer_->invalidate();
  }

 private:
  std::shared_ptr<foundation::Timer> timer_;
};

}  // namespace travel::codecountdown
