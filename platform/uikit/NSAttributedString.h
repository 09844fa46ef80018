#pragma once
// Text with attributes (font, foreground colour, paragraph style) over
// ranges counted in UTF-16 code units, as the phone counts text positions.
// An absent attribute is a null pointer. The mutable form sets attributes on
// ranges; out-of-range requests are clamped to the text.
//
// Thread safety: a value type; not synchronised.

#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace uikit {

struct TextAttributes {
  UIFontPtr font;
  UIColorPtr foregroundColor;
  NSParagraphStylePtr paragraphStyle;
};

class NSAttributedString {
 public:
  struct Run {
    NSRange range;
    TextAttributes attributes;
  };

  NSAttributedString() = default;
  explicit NSAttributedString(const std::string& utf8, TextAttributes attributes = {});

  std::string string() const;
  const std::u16string& utf16() const { return text_; }
  uint64_t length() const { return text_.size(); }

  // Attribute runs, in order, covering the whole text.
  const std::vector<Run>& runs() const { return runs_; }
  // Attributes at a UTF-16 index (empty attributes past the end).
  TextAttributes attributesAtIndex(uint64_t index, NSRange* effectiveRange = nullptr) const;
  // First occurrence of `target`, or {NSNotFound, 0}.
  NSRange rangeOfString(const std::string& target) const;

 protected:
  std::u16string text_;
  std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
 public:
  using NSAttributedString::NSAttributedString;
  explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

  void setFont(const UIFontPtr& font, NSRange range);
  void setForegroundColor(const UIColorPtr& color, NSRange range);
  void setParagraphStyle(const NSParagraphStylePtr& style, NSRange range);

 private:
  void splitAt(uint64_t index);
  // Splits runs at the range's ends and hands each run inside it to `apply`.
  template <typename Fn>
  void forRunsIn(NSRange range, Fn apply);
};

}  // namespace uikit
