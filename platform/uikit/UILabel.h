#pragma once
// A label: plain or attributed text with a font, colour, alignment, line
// count (0: any number) and line-break mode, measured with TextLayout.
// Setting the text rebuilds the attributed text from the label's font,
// colour and paragraph settings; setting the attributed text sets the text.
//
// Thread safety: main thread only.

#include <optional>

#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIView.h"

namespace uikit {

class UILabel : public UIView {
 public:
  static constexpr double kDefaultFontSize = 17;

  // Labels let touches pass to the views below, as on the phone.
  UILabel() { setUserInteractionEnabled(false); }
  explicit UILabel(const CGRect& frame) : UIView(frame) { setUserInteractionEnabled(false); }

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // The attributed text on display (built from the plain text when that was
  // set last).
  NSAttributedString attributedText() const;
  void setAttributedText(const NSAttributedString& text);

  const UIFontPtr& font() const { return font_; }
  void setFont(UIFontPtr font);
  const UIColorPtr& textColor() const { return textColor_; }
  void setTextColor(UIColorPtr color);
  NSTextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  long numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(long lines) { numberOfLines_ = lines; }
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode);

  // The text's size within `size` (the label's width limit and line count).
  CGSize sizeThatFits(const CGSize& size) const override;
  // The text as read: without the isolates that keep its fields apart.
  std::string describedText() const override { return withoutIsolates(text_); }
  // The text centred vertically in the bounds, as measured by sizeThatFits.
  void drawRect(const CGRect& rect) override;

 private:
  NSParagraphStylePtr paragraphStyle() const;

  std::string text_;
  std::optional<NSAttributedString> attributed_;  // set when given as attributed text
  UIFontPtr font_ = UIFont::systemFontOfSize(kDefaultFontSize);
  UIColorPtr textColor_ = UIColor::blackColor();
  NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
  long numberOfLines_ = 1;
  NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
};

}  // namespace uikit
