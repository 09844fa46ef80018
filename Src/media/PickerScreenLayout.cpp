/*
 * Builds the top bar and text buttons that the picker's screens share, from the measures in the
 * header. The callers place the results and give them their content.
 */
#include "Src/media/PickerScreenLayout.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace travel::PickerScreenLayout {

uikit::UIViewPtr makeTopBar(double width, std::shared_ptr<uikit::UILabel>& title) {
  auto bar = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, width, kTopBarHeight));
  bar->setBackgroundColor(uikit::UIColor::whiteColor());
  // The shadow line lies inside the bar along its lower edge, from y = 63.5 to 64.
  auto shadow = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, kTopBarHeight - kShadowHeight, width, kShadowHeight));
  shadow->setBackgroundColor(uikit::UIColor::colorWithWhite(0.75, 1));
  bar->addSubview(shadow);
  // One button width is kept free on both sides, which keeps the title centred: a 320-point bar
  // leaves 200 points, starting at x = 60 below the status bar.
  title = std::make_shared<uikit::UILabel>(
      uikit::CGRectMake(kBarButtonWidth, kStatusBarHeight, width - 2 * kBarButtonWidth, kTopBarHeight - kStatusBarHeight));
  title->setFont(uikit::UIFont::boldSystemFontOfSize(17));
  title->setTextAlignment(uikit::NSTextAlignment::Center);
  bar->addSubview(title);
  return bar;
}

std::shared_ptr<uikit::UIButton> makeTextButton(const std::string& text, const uikit::CGRect& frame) {
  auto button = std::make_shared<uikit::UIButton>(frame);
  button->setTitle(text, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::colorWithRed(0.1, 0.5, 0.9, 1), uikit::UIControlStateNormal);
  // The disabled state has its own colour, so switching the button off greys it without further
  // work by the caller.
  button->setTitleColor(uikit::UIColor::grayColor(), uikit::UIControlStateDisabled);
  button->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(15));
  return button;
}

}  // namespace travel::PickerScreenLayout
