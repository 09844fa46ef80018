/*
 * Holds a label's text and style, and measures and draws it. Both sizeThatFits and drawRect go
 * through attributedText(), which builds the styled text anew on each call, so later changes of
 * font, colour or alignment show without any rebuild step.
 */
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {

void UILabel::setText(const std::string& text) {
  text_ = text;
  // Without this the old attributed text would still be the one shown.
  attributed_.reset();
}

NSParagraphStylePtr UILabel::paragraphStyle() const {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = textAlignment_;
  style->lineBreakMode = lineBreakMode_;
  return style;
}

NSAttributedString UILabel::attributedText() const {
  if (!attributed_) return NSAttributedString(text_, {font_, textColor_, paragraphStyle()});
  // As on the phone, ranges without a font, colour or paragraph style take
  // the label's own.
  NSMutableAttributedString filled(*attributed_);
  // Walks the runs of the original while changing the copy, so the edits can't disturb the loop.
  for (const NSAttributedString::Run& run : attributed_->runs()) {
    if (!run.attributes.font) filled.setFont(font_, run.range);
    if (!run.attributes.foregroundColor) filled.setForegroundColor(textColor_, run.range);
    if (!run.attributes.paragraphStyle) filled.setParagraphStyle(paragraphStyle(), run.range);
  }
  return filled;
}

void UILabel::setAttributedText(const NSAttributedString& text) {
  attributed_ = text;
  text_ = text.string();
}

// A null font falls back to the default, so `font_` is not left empty.
void UILabel::setFont(UIFontPtr font) { font_ = font ? std::move(font) : UIFont::systemFontOfSize(kDefaultFontSize); }
void UILabel::setTextColor(UIColorPtr color) { textColor_ = std::move(color); }
void UILabel::setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }
void UILabel::setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }

CGSize UILabel::sizeThatFits(const CGSize& size) const {
  const double width = size.width > 0 ? size.width : TextLayout::kUnbounded;
  // A single line is laid out without a width limit so that it does not wrap, and its width is
  // capped below: 300.2 points of text give 200 within 200 and 301 within 400.
  const TextLayout layout(attributedText(), numberOfLines_ == 1 ? TextLayout::kUnbounded : width,
                          static_cast<size_t>(std::max(0L, numberOfLines_)));
  const CGSize used = layout.usedSize();
  return {std::ceil(std::min(used.width, width)), std::ceil(used.height)};
}

void UILabel::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || text_.empty()) return;
  context->drawText(attributedText(), rect, static_cast<size_t>(std::max(0L, numberOfLines_)), numberOfLines_ == 1,
                    true);
}

}  // namespace uikit
