#pragma once
// A scroll view: content size, content offset (the origin of its bounds)
// and content insets. Setting the offset without animation stops any
// running deceleration where it stands.
//
// Thread safety: main thread only.

#include "platform/uikit/UIView.h"

namespace uikit {

class UIScrollView : public UIView {
 public:
  // Length of an animated offset change, in seconds.
  static constexpr double kScrollAnimationDuration = 0.3;

  using UIView::UIView;

  CGSize contentSize() const { return contentSize_; }
  void setContentSize(const CGSize& size) { contentSize_ = size; }
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(const CGPoint& offset, bool animated = false);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const UIEdgeInsets& inset) { contentInset_ = inset; }
  bool isDecelerating() const { return decelerating_; }
  // A flick released with speed: the content keeps moving until stopped.
  void beginDecelerating() { decelerating_ = true; }

 private:
  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  bool decelerating_ = false;
};

}  // namespace uikit
