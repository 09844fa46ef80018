#pragma once
// OutsideApps: what a person does beyond the app's own screens, for the
// console: picks a picture in the photo library's picker, and, in WeChat,
// QQ or Weibo, confirms or cancels what the app sent there (a log-in, a
// payment or a share), after which that app opens the app's callback URL
// as the phone does. Each action answers "" when done, else why it cannot be done.
//
// Thread safety: main thread only.

#include <string>

namespace outside {

// "N": the picture picker on top picks the library's Nth picture (from 1).
std::string pick(const std::string& number);

// "PLATFORM KIND RESULT": PLATFORM wechat, qq or weibo; KIND login or pay
// (WeChat only) or share; RESULT ok or cancel. A WeChat log-in confirmed
// there gets its authorisation code from the address in
// kWeChatAuthorizeVariable (the WeChat account on the phone, asked with
// "&appid=" the app's WeChat id; the reply is {"code": ...}).
std::string answer(const std::string& words);

inline constexpr const char* kWeChatAuthorizeVariable = "TL_WECHAT_AUTHORIZE_URL";
// Seconds the WeChat app waits for its server's code.
inline constexpr double kWeChatAuthorizeSeconds = 10.0;

}  // namespace outside
