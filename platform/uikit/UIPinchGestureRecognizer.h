#pragma once
// A two-finger pinch: begins once the span between the fingers has changed
// by kPinchHysteresis; its scale is the span over the span at touch-down
// (or at the last setScale); velocity is scale per second.
//
// Thread safety: main thread only.

#include "platform/uikit/UIGestureRecognizer.h"

namespace uikit {

class UIPinchGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;

  double scale() const;
  void setScale(double scale);
  double velocity() const { return velocity_; }

 protected:
  void began(const std::vector<UITouch>& touches) override;
  void moved(const std::vector<UITouch>& touches) override;
  void ended(const std::vector<UITouch>& touches) override;
  void resetGesture() override;

 private:
  double span() const;

  double startSpan_ = 0;
  double referenceSpan_ = 0;
  double lastScale_ = 1;
  double lastTime_ = 0;
  double velocity_ = 0;
};

}  // namespace uikit
