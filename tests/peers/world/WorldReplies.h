#pragma once
// The world's reply envelopes and the texts of its refusals.
//
// Thread safety: stateless.

#include <string>

#include "platform/foundation/Value.h"
#include "tests/peers/appserver/AppServer.h"

namespace peers {

inline constexpr const char* kNoAccountMessage = "账号不存在";
inline constexpr const char* kNotLoggedInMessage = "请重新登录";
inline constexpr const char* kNoPlatformAccountMessage = "暂不支持第三方账号";
inline constexpr const char* kPlatformCheckFailedMessage = "第三方账号校验失败";
inline constexpr const char* kWeChatCheckFailedMessage = "微信账号校验失败";
inline constexpr const char* kWeChatBoundMessage = "绑定成功";
inline constexpr const char* kNoAdvertMessage = "暂无广告";
inline constexpr const char* kRefusesFollowersMessage = "对方暂不接受新的关注";
inline constexpr const char* kNoSuchPersonMessage = "用户不存在";
inline constexpr const char* kLiveOverMessage = "直播已结束";
inline constexpr const char* kNoBroadcastMessage = "直播服务未开启";
inline constexpr const char* kBadReceiptMessage = "购买凭证无效";
inline constexpr const char* kLowBalanceMessage = "余额不足";
inline constexpr const char* kLowMileageMessage = "里程不足";
inline constexpr const char* kNotTheBuyerMessage = "这笔购买不属于当前账号";
// The advert type of a place without an advert.
inline constexpr int kNoAdvertType = -1;
// The flag of a gift refused for want of balance.
inline constexpr int kLowBalanceFlag = 2;

inline AppReply refusal(const std::string& message) { return AppReply::envelope(0, message); }

inline AppReply accepted(const std::string& message, const foundation::Value& payload = foundation::Value()) {
  return AppReply::envelope(1, message, payload);
}

}  // namespace peers
