#pragma once
// A tap of one or more quick taps: recognised when the last required tap
// lifts; fails when a finger moves too far, when the next tap comes later
// than kMaximumTapInterval, or when no further tap comes in that time.
//
// Thread safety: main thread only.

#include "platform/uikit/UIGestureRecognizer.h"

namespace uikit {

class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;

  unsigned long numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(unsigned long taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  unsigned long numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(unsigned long touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

 protected:
  void began(const std::vector<UITouch>& touches) override;
  void moved(const std::vector<UITouch>& touches) override;
  void ended(const std::vector<UITouch>& touches) override;
  void resetGesture() override;
  bool waitingForMoreTouches() const override { return taps_ > 0; }

 private:
  unsigned long tapsRequired_ = 1;
  unsigned long touchesRequired_ = 1;
  unsigned long taps_ = 0;
  double lastTapEnd_ = 0;
  CGPoint start_;
  unsigned long generation_ = 0;  // ends a pending time-out when it moves on
};

}  // namespace uikit
