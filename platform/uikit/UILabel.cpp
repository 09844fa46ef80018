#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {

void UILabel::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
}

NSParagraphStylePtr UILabel::paragraphStyle() const {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = textAlignment_;
  style->lineBreakMode = lineBreakMode_;
  return style;
}

NSAttributedString UILabel::attributedText() const {
  if (attributed_) return *attributed_;
  return NSAttributedString(text_, {font_, textColor_, paragraphStyle()});
}

void UILabel::setAttributedText(const NSAttributedString& text) {
  attributed_ = text;
  text_ = text.string();
}

void UILabel::setFont(UIFontPtr font) { font_ = font ? std::move(font) : UIFont::systemFontOfSize(kDefaultFontSize); }
void UILabel::setTextColor(UIColorPtr color) { textColor_ = std::move(color); }
void UILabel::setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }
void UILabel::setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }

CGSize UILabel::sizeThatFits(const CGSize& size) const {
  const double width = size.width > 0 ? size.width : TextLayout::kUnbounded;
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
