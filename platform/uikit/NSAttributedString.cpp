/*
 * Keeps text as one UTF-16 string beside a list of runs, each a range with one set of attributes.
 * Reading walks the runs from the front and relies on their covering the text without gaps or
 * overlaps. A setter goes through forRunsIn, which has splitAt cut the runs at both ends of the
 * range and then changes those lying inside. Neighbouring runs that end up with equal attributes
 * stay separate.
 */
#include "platform/uikit/NSAttributedString.h"

#include <algorithm>

#include "platform/foundation/Text.h"

namespace uikit {

NSAttributedString::NSAttributedString(const std::string& utf8, TextAttributes attributes)
    : text_(foundation::UTF16::fromUTF8(utf8)) {
  // Empty text gets no run at all, so a run has at least one code unit.
  if (!text_.empty()) runs_.push_back({{0, text_.size()}, std::move(attributes)});
}

NSAttributedString NSAttributedString::attributedStringWithAttachment(NSTextAttachmentPtr attachment) {
  NSAttributedString text;
  text.text_ = std::u16string(1, NSAttachmentCharacter);
  TextAttributes attributes;
  attributes.attachment = std::move(attachment);
  text.runs_.push_back({{0, 1}, std::move(attributes)});
  return text;
}

std::string NSAttributedString::string() const { return foundation::UTF16::toUTF8(text_); }

TextAttributes NSAttributedString::attributesAtIndex(uint64_t index, NSRange* effectiveRange) const {
  for (const Run& run : runs_) {
    if (index >= run.range.location && index < run.range.end()) {
      if (effectiveRange) *effectiveRange = run.range;
      return run.attributes;
    }
  }
  if (effectiveRange) *effectiveRange = {NSNotFound, 0};
  return {};
}

NSRange NSAttributedString::rangeOfString(const std::string& target) const {
  const std::u16string needle = foundation::UTF16::fromUTF8(target);
  if (needle.empty()) return {NSNotFound, 0};
  const size_t at = text_.find(needle);
  if (at == std::u16string::npos) return {NSNotFound, 0};
  // The length counts UTF-16 units, not the bytes of `target`: a precomposed "é" is two bytes in
  // UTF-8 but gives length 1.
  return {at, needle.size()};
}

void NSMutableAttributedString::splitAt(uint64_t index) {
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    // Strict at both ends, so an index on a run's edge changes nothing and makes no empty run.
    // Index 4 in {0, 10} leaves {0, 4} and {4, 6}.
    if (index > run.range.location && index < run.range.end()) {
      Run tail{{index, run.range.end() - index}, run.attributes};
      run.range.length = index - run.range.location;
      // The insertion may move the vector's storage, after which `run` must not be used; hence the
      // tail is built and the run shortened first.
      runs_.insert(runs_.begin() + static_cast<long>(i) + 1, tail);
      return;
    }
  }
}

template <typename Fn>
void NSMutableAttributedString::forRunsIn(NSRange range, Fn apply) {
  // Both ends are cut to the text: {3, 10} on five units covers 3 to 5, and a location past the
  // end leaves nothing to do.
  const uint64_t begin = std::min<uint64_t>(range.location, text_.size());
  const uint64_t end = std::min<uint64_t>(range.location + range.length, text_.size());
  if (begin >= end) return;
  splitAt(begin);
  splitAt(end);
  for (Run& run : runs_) {
    // After the two cuts no run straddles an end, so this test takes whole runs only.
    if (run.range.location >= begin && run.range.end() <= end) apply(run.attributes);
  }
}

void NSMutableAttributedString::setFont(const UIFontPtr& font, NSRange range) {
  forRunsIn(range, [&](TextAttributes& a) { a.font = font; });
}

void NSMutableAttributedString::setForegroundColor(const UIColorPtr& color, NSRange range) {
  forRunsIn(range, [&](TextAttributes& a) { a.foregroundColor = color; });
}

void NSMutableAttributedString::setParagraphStyle(const NSParagraphStylePtr& style, NSRange range) {
  forRunsIn(range, [&](TextAttributes& a) { a.paragraphStyle = style; });
}

void NSMutableAttributedString::setShadow(const NSShadowPtr& shadow, NSRange range) {
  forRunsIn(range, [&](TextAttributes& a) { a.shadow = shadow; });
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
  // Taken before the text grows, as the appended runs start here: after five units, the other
  // text's {0, 3} becomes {5, 3}.
  const uint64_t offset = text_.size();
  text_ += other.utf16();
  for (const Run& run : other.runs()) {
    runs_.push_back({{run.range.location + offset, run.range.length}, run.attributes});
  }
}

}  // namespace uikit
