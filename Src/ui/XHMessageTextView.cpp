/*
 * Draws the text view as usual and then, if the text is empty, the placeholder over it, with
 * attributes built afresh from the view's current font, colour and alignment.
 */
#include "Src/ui/XHMessageTextView.h"

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// The platform's light grey.
constexpr double kLightGrayWhite = 2.0 / 3.0;

}  // namespace

XHMessageTextView::XHMessageTextView(const uikit::CGRect& frame)
    : uikit::UITextView(frame), placeHolderTextColor_(uikit::UIColor::colorWithWhite(kLightGrayWhite, 1)) {
  setBackgroundColor(uikit::UIColor::whiteColor());
}

void XHMessageTextView::drawRect(const uikit::CGRect& rect) {
  uikit::UITextView::drawRect(rect);
  uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
  // Leaving before the font check matters: a view with nothing to draw keeps its font unset.
  if (!context || !text().empty() || placeHolder_.empty() || hidePlaceHolder) return;
  // This sets the view's own font, not just the placeholder's, so it stays in force after this
  // drawing.
  if (!font()) setFont(uikit::UIFont::systemFontOfSize(kPlaceholderFontSize));
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->alignment = textAlignment();
  style->lineBreakMode = uikit::NSLineBreakMode::ByTruncatingTail;
  uikit::TextAttributes attributes;
  attributes.font = font();
  attributes.foregroundColor = placeHolderTextColor_;
  attributes.paragraphStyle = style;
  context->drawText(uikit::NSAttributedString(placeHolder_, attributes),
                    uikit::CGRectMake(placeHolderX, placeHolderY, rect.size.width, rect.size.height), 0, false, false);
}
