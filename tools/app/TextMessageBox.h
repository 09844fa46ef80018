#pragma once
// TextMessageBox: the phone's text messages, as the local world keeps them.
// The world serves the newest message sent to a number at the address in
// TL_TEXT_MESSAGES_URL (GET <address>?mobile=<number>: 200 with the
// message's text, 404 while none was sent), so the console can read a
// login code as a person reads it off the phone.
//
// Thread safety: main thread only; it serves the main run loop while it
// waits for an answer.

#include <cstddef>
#include <string>
#include <utility>

class TextMessageBox {
 public:
  static constexpr const char* kAddressVariable = "TL_TEXT_MESSAGES_URL";
  // Digits a login code has at least.
  static constexpr std::size_t kMinimumCodeDigits = 4;

  // The box at the address of the environment; empty() when none is set.
  static TextMessageBox fromEnvironment();
  explicit TextMessageBox(std::string address) : address_(std::move(address)) {}

  bool empty() const { return address_.empty(); }
  // The newest message to `mobile`: "" when none came; false (with
  // `error`) when the box cannot be read within `seconds`.
  bool newestTo(const std::string& mobile, double seconds, std::string& text, std::string& error) const;
  // The first run of at least kMinimumCodeDigits digits in `text`, or "".
  static std::string codeIn(const std::string& text);

 private:
  std::string address_;
};
