/*
 * Edits UTF-8 text by UTF-16 positions: each replacement converts to units, edits and converts
 * back, and the length and caret are updated with it so the selection stays inside the text.
 */
#include "platform/uikit/UIKeyInput.h"

#include <algorithm>

#include "platform/foundation/Unicode.h"

namespace uikit {
namespace {

bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void TextBuffer::setText(const std::string& text) {
  text_ = text;
  length_ = foundation::UTF16::length(text_);
  selected_ = {length_, 0};
}

NSRange TextBuffer::clipped(NSRange range) const {
  const uint64_t location = std::min(range.location, length_);
  // Comparing with the units left after `location` avoids adding the two, which could overflow for
  // a huge length.
  return {location, std::min(range.length, length_ - location)};
}

void TextBuffer::setSelectedRange(NSRange range) { selected_ = clipped(range); }

void TextBuffer::replace(NSRange range, const std::string& replacement) {
  const NSRange r = clipped(range);
  std::u16string units = foundation::UTF16::fromUTF8(text_);
  const std::u16string inserted = foundation::UTF16::fromUTF8(replacement);
  units.replace(r.location, r.length, inserted);
  text_ = foundation::UTF16::toUTF8(units);
  length_ = units.size();
  selected_ = {r.location + inserted.size(), 0};
}

NSRange TextBuffer::rangeForDeleteBackward() const {
  if (selected_.length > 0) return selected_;
  if (selected_.location == 0) return {0, 0};
  const std::u16string units = foundation::UTF16::fromUTF8(text_);
  const uint64_t caret = selected_.location;
  // With "a" and an emoji, three units, and the caret at 3, unit 2 is a low surrogate, so the
  // range is {1, 2}.
  const uint64_t width = caret >= 2 && isLowSurrogate(units[caret - 1]) ? 2 : 1;
  return {caret - width, width};
}

}  // namespace uikit
