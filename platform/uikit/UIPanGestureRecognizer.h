#pragma once
// A drag: begins once the fingers have moved kPanHysteresis from where they
// went down, changes with every move, ends when they lift. Translation is
// measured from the touch-down point; velocity from the last two samples,
// in points per second. Both still read after the gesture has ended.
//
// Thread safety: main thread only.

#include "platform/uikit/UIGestureRecognizer.h"

namespace uikit {

class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;

  // In `view`'s space (nullptr: the root's).
  CGPoint translationInView(const UIView* view) const;
  void setTranslation(CGPoint translation, const UIView* view);
  CGPoint velocityInView(const UIView* view) const;

  unsigned long minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(unsigned long n) { minimumTouches_ = n; }
  unsigned long maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(unsigned long n) { maximumTouches_ = n; }

 protected:
  void began(const std::vector<UITouch>& touches) override;
  void moved(const std::vector<UITouch>& touches) override;
  void ended(const std::vector<UITouch>& touches) override;

 private:
  struct Sample {
    CGPoint point;
    double time = 0;
  };
  void record();

  unsigned long minimumTouches_ = 1;
  unsigned long maximumTouches_ = ~0ul;
  CGPoint start_;  // root coordinates; moved by setTranslation
  Sample previous_;
  Sample last_;
};

}  // namespace uikit
