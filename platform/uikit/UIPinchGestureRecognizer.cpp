/*
 * Turns the distance between two touches into a scale against a reference span, and into a
 * velocity from successive scales.
 */
#include "platform/uikit/UIPinchGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/InteractionTunables.h"

namespace uikit {

double UIPinchGestureRecognizer::span() const {
  const auto& t = touches();
  // Returning the reference makes scale() read 1 when there are fewer than two touches.
  if (t.size() < 2) return referenceSpan_;
  return std::hypot(t[1].locationInWindow.x - t[0].locationInWindow.x,
                    t[1].locationInWindow.y - t[0].locationInWindow.y);
}

double UIPinchGestureRecognizer::scale() const { return referenceSpan_ > 0 ? span() / referenceSpan_ : 1; }

void UIPinchGestureRecognizer::setScale(double scale) {
  // At a span of 200, setting 2 makes the reference 100, so scale() then reads 2.
  if (scale > 0) referenceSpan_ = span() / scale;
}

void UIPinchGestureRecognizer::began(const std::vector<UITouch>& touches) {
  if (touches.size() != 2) {
    setState(UIGestureRecognizerState::Failed);
    return;
  }
  // setScale changes only referenceSpan_; startSpan_ stays, so the threshold to begin is still
  // measured from touch-down.
  startSpan_ = referenceSpan_ = span();
  lastScale_ = 1;
  lastTime_ = foundation::Clock::monotonic();
}

void UIPinchGestureRecognizer::moved(const std::vector<UITouch>&) {
  const double now = foundation::Clock::monotonic();
  const double s = scale();
  // Two moves at the same time keep the earlier velocity, which avoids dividing by zero.
  if (now > lastTime_) velocity_ = (s - lastScale_) / (now - lastTime_);
  lastScale_ = s;
  lastTime_ = now;
  if (isActive()) {
    setState(UIGestureRecognizerState::Changed);
  } else if (std::abs(span() - startSpan_) >= kPinchHysteresis) {
    setState(UIGestureRecognizerState::Began);
  }
}

void UIPinchGestureRecognizer::ended(const std::vector<UITouch>&) {
  setState(isActive() ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

void UIPinchGestureRecognizer::resetGesture() {
  startSpan_ = referenceSpan_ = 0;
  lastScale_ = 1;
  velocity_ = 0;
}

}  // namespace uikit
