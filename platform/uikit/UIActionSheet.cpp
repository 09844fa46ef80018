/*
 * Builds an action sheet's buttons and draws them as cards stacked up from the bottom of the
 * screen. The constructor adds the buttons and keeps the indices of those with a special role.
 * drawCard reads those indices back to set the cancel button apart in its own card and to colour
 * the destructive one.
 */
#include "platform/uikit/UIActionSheet.h"

#include "platform/uikit/ControlLook.h"

namespace uikit {
namespace {

constexpr double kMargin = 8;
constexpr double kButtonHeight = 57;
constexpr double kTitlePadding = 14;
constexpr double kTitleFontSize = 13;
constexpr double kTitleWhite = 0.56;
constexpr double kButtonFontSize = 20;

UIColorPtr destructiveRed() { return UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1); }

}  // namespace

UIActionSheet::UIActionSheet(const std::string& title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                             const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : DelegatedButtonAlert(title, "", delegate) {
  // The order of these calls sets the order of the rows. An empty title adds no button and leaves
  // its index as it was.
  if (!destructiveButtonTitle.empty()) destructiveIndex_ = addButtonWithTitle(destructiveButtonTitle);
  for (const std::string& other : otherButtonTitles) {
    const long index = addButtonWithTitle(other);
    if (firstOther_ < 0) firstOther_ = index;
  }
  if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
}

void UIActionSheet::drawCard(CGContext& context, const CGRect& screen) const {
  const double width = screen.size.width - 2 * kMargin;
  const UIFontPtr titleFont = UIFont::systemFontOfSize(kTitleFontSize);
  const double titleHeight = wrappedHeight(title(), width - 2 * kTitlePadding, titleFont);
  const double titleBlock = titleHeight > 0 ? titleHeight + 2 * kTitlePadding : 0;
  // An index outside the button list counts as no cancel button, so the row count below stays
  // right.
  const bool cancels = cancelButtonIndex() >= 0 && cancelButtonIndex() < numberOfButtons();
  const long others = numberOfButtons() - (cancels ? 1 : 0);
  double bottom = screen.maxY() - kMargin;
  if (cancels) {
    const CGRect cancel{{screen.minX() + kMargin, bottom - kButtonHeight}, {width, kButtonHeight}};
    drawCardBackground(context, cancel);
    drawCentredText(context, buttonTitleAtIndex(cancelButtonIndex()), cancel,
                    UIFont::boldSystemFontOfSize(kButtonFontSize), look::tint(), false);
    bottom = cancel.minY() - kMargin;
  }
  // With a title 16 high and three other buttons this is 44 + 171 = 215. On a screen 667 high with
  // a cancel button, `bottom` is 594 and the card starts at 379.
  const double height = titleBlock + others * kButtonHeight;
  // With no title and no button but cancel, there is no second card.
  if (height <= 0) return;
  const CGRect card{{screen.minX() + kMargin, bottom - height}, {width, height}};
  drawCardBackground(context, card);
  drawCentredText(context, title(),
                  {{card.minX() + kTitlePadding, card.minY() + kTitlePadding}, {width - 2 * kTitlePadding, titleHeight}},
                  titleFont, UIColor::colorWithWhite(kTitleWhite, 1), true);
  double top = card.minY() + titleBlock;
  for (long i = 0; i < numberOfButtons(); ++i) {
    if (i == cancelButtonIndex()) continue;
    const CGRect button{{card.minX(), top}, {width, kButtonHeight}};
    // The first row gets a line only when a title stands above it.
    if (top > card.minY()) drawSeparator(context, button);
    drawCentredText(context, buttonTitleAtIndex(i), button, UIFont::systemFontOfSize(kButtonFontSize),
                    i == destructiveButtonIndex() ? destructiveRed() : look::tint(), false);
    top += kButtonHeight;
  }
}

}  // namespace uikit
