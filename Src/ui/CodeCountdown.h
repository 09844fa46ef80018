#pragma once
// The phone-code wait shown on a send-code button, shared by the log-in and
// host authorisation forms: "等待(N秒)" counting down, then "获取验证码" again.
//
// Thread safety: main thread only.

#include <cstdint>

#include "platform/uikit/UIButton.h"

namespace travel::codecountdown {

constexpr const char* kSendCodeTitle = "获取验证码";
constexpr const char* kCountdownFormat = "等待(%d秒)";

// One second of the wait: counts `leftTime` down and shows it as the
// button's disabled title; at zero puts the send title back and answers true.
bool tick(uikit::UIButton& button, std::int32_t& leftTime);

}  // namespace travel::codecountdown
