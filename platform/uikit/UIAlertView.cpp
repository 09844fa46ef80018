/*
 * Fills the button list in the constructor and paints the alert's card in drawCard. The wrapped
 * text is measured first, because the card's height, its centring and the place of every button
 * follow from it. The buttons then fill the space below the text, in index order.
 */
#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/ControlLook.h"

namespace uikit {
namespace {

constexpr double kWidth = 270;
constexpr double kPadding = 16;
constexpr double kTitleTop = 20;
constexpr double kMessageGap = 4;
constexpr double kTextBottom = 20;
constexpr double kButtonHeight = 44;
constexpr double kTitleFontSize = 17;
constexpr double kMessageFontSize = 13;
constexpr double kButtonFontSize = 17;

}  // namespace

UIAlertView::UIAlertView(const std::string& title, const std::string& message,
                         const std::shared_ptr<UIAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : DelegatedButtonAlert(title, message, delegate) {
  // An empty cancel title adds no button and leaves the cancel index as the base class set it.
  if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
  for (const std::string& other : otherButtonTitles) {
    const long index = addButtonWithTitle(other);
    // Only the first pass still finds a negative index, so later buttons do not move it; with no
    // other titles it stays -1.
    if (firstOther_ < 0) firstOther_ = index;
  }
}

void UIAlertView::drawCard(CGContext& context, const CGRect& screen) const {
  const UIFontPtr titleFont = UIFont::boldSystemFontOfSize(kTitleFontSize);
  const UIFontPtr messageFont = UIFont::systemFontOfSize(kMessageFontSize);
  const double textWidth = kWidth - 2 * kPadding;
  const double titleHeight = wrappedHeight(title(), textWidth, titleFont);
  const double messageHeight = wrappedHeight(message(), textWidth, messageFont);
  // The gap counts only when both texts have height. A title 20 high and a message 32 high give 20
  // + 20 + 4 + 32 + 20 = 96.
  const double textHeight =
      kTitleTop + titleHeight + (titleHeight > 0 && messageHeight > 0 ? kMessageGap : 0) + messageHeight + kTextBottom;
  const bool sideBySide = numberOfButtons() == 2;
  const long rows = sideBySide ? 1 : numberOfButtons();
  // With a text height of 96, two buttons share one row and make the card 140 high; three stack
  // and make it 228.
  const double height = textHeight + rows * kButtonHeight;
  const CGRect card{{screen.midX() - kWidth / 2, screen.midY() - height / 2}, {kWidth, height}};
  drawCardBackground(context, card);
  const double left = card.minX() + kPadding;
  drawCentredText(context, title(), {{left, card.minY() + kTitleTop}, {textWidth, titleHeight}}, titleFont,
                  UIColor::blackColor(), true);
  // Placed up from the bottom of the text area, so the gap needs no second test: 96 - 20 - 32 puts
  // the message at 44, just where title and gap end.
  drawCentredText(context, message(),
                  {{left, card.minY() + textHeight - kTextBottom - messageHeight}, {textWidth, messageHeight}},
                  messageFont, UIColor::blackColor(), true);
  const double buttonWidth = sideBySide ? kWidth / 2 : kWidth;
  for (long i = 0; i < numberOfButtons(); ++i) {
    const CGRect button{{card.minX() + (sideBySide ? i * buttonWidth : 0),
                         card.minY() + textHeight + (sideBySide ? 0 : i * kButtonHeight)},
                        {buttonWidth, kButtonHeight}};
    drawSeparator(context, button);
    // The second of two buttons also gets a vertical line down its left edge, at the middle of the
    // card.
    if (sideBySide && i == 1) {
      context.fillRect({button.origin, {kSeparatorWidth, kButtonHeight}});
    }
    const bool cancel = i == cancelButtonIndex();
    drawCentredText(context, buttonTitleAtIndex(i), button,
                    cancel ? UIFont::boldSystemFontOfSize(kButtonFontSize) : UIFont::systemFontOfSize(kButtonFontSize),
                    look::tint(), false);
  }
}

}  // namespace uikit
