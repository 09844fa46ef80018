#include "platform/uikit/UIActivityIndicatorView.h"

namespace uikit {

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
  const double side = style == UIActivityIndicatorViewStyle::WhiteLarge ? kLargeSide : kSmallSide;
  setFrame({{0, 0}, {side, side}});
  setHidden(true);
}

void UIActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (!animating_) setHidden(hides);
}

}  // namespace uikit
