#pragma once
// Text input shared by text fields and text views: the text, the selected
// range counted in UTF-16 units as the phone counts them, and the keys the
// (simulated) keyboard sends to the first responder: inserted text, the
// delete key and the return key (inserting "\n").
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/Geometry.h"

namespace uikit {

// Keyboard looks and return keys, as the phone numbers them.
enum class UIKeyboardType { Default = 0, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
                            EmailAddress, DecimalPad };
enum class UIReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// What the keyboard types into.
class UIKeyInput {
 public:
  virtual ~UIKeyInput() = default;
  virtual bool hasText() const = 0;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
  // Height of what slides in while this input is first responder.
  virtual double inputHeight() const = 0;
};

// Text and selection with replacement by UTF-16 range.
class TextBuffer {
 public:
  const std::string& text() const { return text_; }
  // Replaces everything; the caret goes to the end.
  void setText(const std::string& text);
  uint64_t length() const { return length_; }
  NSRange selectedRange() const { return selected_; }
  // Clipped to the text.
  void setSelectedRange(NSRange range);
  // Replaces the units of `range` (clipped) and puts the caret after the
  // replacement.
  void replace(NSRange range, const std::string& replacement);
  // What the delete key removes: the selection, else the character before
  // the caret (both units of a surrogate pair).
  NSRange rangeForDeleteBackward() const;
  NSRange clipped(NSRange range) const;

 private:
  std::string text_;
  uint64_t length_ = 0;
  NSRange selected_;
};

}  // namespace uikit
