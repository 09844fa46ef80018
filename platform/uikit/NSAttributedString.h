#pragma once
// Text with attributes (font, foreground colour, paragraph style, shadow,
// inline image attachment) over ranges counted in UTF-16 code units, as the
// phone counts text positions. An absent attribute is a null pointer. An
// attachment stands in the text as one object replacement character
// (U+FFFC). The mutable form sets attributes on ranges and appends text;
// out-of-range requests are clamped to the text.
//
// Thread safety: a value type; not synchronised.

#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace uikit {

struct NSShadow {
  CGSize shadowOffset{0, -3};
  double shadowBlurRadius = 0;
  UIColorPtr shadowColor;  // null: black at one third opacity
};
using NSShadowPtr = std::shared_ptr<NSShadow>;

// An image drawn inline with the text in `bounds` (origin relative to the
// baseline), scaled as `contentMode` says.
struct NSTextAttachment {
  UIImagePtr image;
  CGRect bounds{};
  UIViewContentMode contentMode = UIViewContentMode::ScaleToFill;
};
using NSTextAttachmentPtr = std::shared_ptr<NSTextAttachment>;

// The character an attachment occupies in the text.
inline constexpr char16_t NSAttachmentCharacter = u'\uFFFC';

// Members left out of a brace list stay empty (their initializers also keep
// such lists free of missing-initializer warnings).
struct TextAttributes {
  UIFontPtr font{};
  UIColorPtr foregroundColor{};
  NSParagraphStylePtr paragraphStyle{};
  NSShadowPtr shadow{};
  NSTextAttachmentPtr attachment{};
};

class NSAttributedString {
 public:
  struct Run {
    NSRange range;
    TextAttributes attributes;
  };

  NSAttributedString() = default;
  explicit NSAttributedString(const std::string& utf8, TextAttributes attributes = {});
  // One attachment character carrying the attachment.
  static NSAttributedString attributedStringWithAttachment(NSTextAttachmentPtr attachment);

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
  void setShadow(const NSShadowPtr& shadow, NSRange range);
  // Adds the other text with its attributes at the end.
  void appendAttributedString(const NSAttributedString& other);

 private:
  void splitAt(uint64_t index);
  // Splits runs at the range's ends and hands each run inside it to `apply`.
  template <typename Fn>
  void forRunsIn(NSRange range, Fn apply);
};

}  // namespace uikit
