#include "platform/uikit/UIScrollView.h"

namespace uikit {

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
  if (!animated) decelerating_ = false;
  CGRect b = bounds();
  b.origin = offset;
  if (animated) {
    UIView::animateWithDuration(kScrollAnimationDuration, [&] { setBounds(b); });
  } else {
    setBounds(b);
  }
}

}  // namespace uikit
