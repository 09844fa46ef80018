#pragma once
// What the walk sees of the screen, read from the console's answer to a
// command: "ok <screen class>: text | text | ... [alert TITLE MESSAGE <a> <b>]"
// or "fail <why> | <the same>" (tools/app/AppConsole.h). A text that itself
// holds " | " reads as two texts: the walk then taps a title that is not
// there and is refused, which it takes in its stride.
//
// Thread safety: a value.

#include <string>
#include <vector>

namespace monkey {

struct ScreenSeen {
  static constexpr const char* kNoScreen = "(no screen)";

  bool refused = false;  // the answer was "fail ..."
  std::string name;      // the class of the screen on top; "" when the answer shows none
  std::vector<std::string> texts;
  std::vector<std::string> alertButtons;  // of the alert or action sheet on top

  static ScreenSeen fromAnswer(const std::string& answer);
  bool hasText(const std::string& text) const;
  bool alertUp() const { return !alertButtons.empty(); }
};

}  // namespace monkey
