#pragma once
// The text codes room messages carry in place of emoji. Before a text is
// sent every emoji of the table is replaced by its code; a received text
// gets the reverse replacement. Both walk the table in its fixed order and
// match literally, so every peer that speaks the table reads the same text.
//
// Thread safety: stateless; callable from any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

class EmojiTextCodes {
 public:
  // (emoji, code) rows in the order both conversions apply them.
  static const std::vector<std::pair<std::string_view, std::string_view>>& table();

  // The text with every emoji of the table replaced by its code.
  static std::string convertToTextCodes(const std::string& text);
  // The text with every code replaced by its emoji; a value that is not a
  // text, or an empty text, gives the empty text.
  static std::string convertToEmoji(const foundation::Value& text);
};
