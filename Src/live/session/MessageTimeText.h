#pragma once
// MessageTimeText: the short time text of a conversation's latest message
// in a list: "HH:mm" today, "昨天 HH:mm" yesterday, "MM-dd HH:mm" earlier in
// the same year, "yyyy-MM-dd" before that (default time zone, relative to
// the clock's now).
//
// Thread safety: callable from any thread.

#include <string>

#include "platform/foundation/Date.h"

class MessageTimeText {
 public:
  static constexpr const char* kYesterdayPrefix = "昨天 ";

  static std::string relativeText(foundation::TimeInterval date);
};
