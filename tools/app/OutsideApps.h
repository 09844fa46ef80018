#pragma once
// OutsideApps: what a person does beyond the app's own screens, for the
// console: picks a picture in the photo library's picker, and, in WeChat,
// QQ or Weibo, confirms or cancels what the app sent there (a payment or a
// share), after which that app opens the app's callback URL as the phone
// does. Each action answers "" when done, else why it cannot be done.
//
// Thread safety: main thread only.

#include <string>

namespace outside {

// "N": the picture picker on top picks the library's Nth picture (from 1).
std::string pick(const std::string& number);

// "PLATFORM KIND RESULT": PLATFORM wechat, qq or weibo; KIND pay (WeChat
// only) or share; RESULT ok or cancel.
std::string answer(const std::string& words);

}  // namespace outside
