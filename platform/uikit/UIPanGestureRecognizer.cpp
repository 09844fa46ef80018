/*
 * Tracks a drag through the touches' centroid. Touch-down sets the start point and both samples,
 * and each move shifts the samples along before the state is decided. Points are stored in root
 * coordinates and converted to a view's space only when read.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/UIView.h"

namespace uikit {
namespace {

CGPoint toView(CGPoint root, const UIView* view) { return view ? view->convertPointFromView(root, nullptr) : root; }
CGPoint toRoot(CGPoint local, const UIView* view) { return view ? view->convertPointToView(local, nullptr) : local; }

}  // namespace

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
  const CGPoint now = toView(centroid(), view);
  // Both ends are converted before subtracting, so the difference is in the view's own units and
  // its origin cancels out.
  const CGPoint from = toView(start_, view);
  return {now.x - from.x, now.y - from.y};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
  const CGPoint now = toView(centroid(), view);
  // Moves the start so that the translation reads as asked: with the centroid at x = 100, setting
  // 10 puts the start at 90.
  start_ = toRoot({now.x - translation.x, now.y - translation.y}, view);
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
  const double dt = last_.time - previous_.time;
  // No time between the samples, as just after touch-down, gives zero velocity instead of a
  // division by zero.
  if (dt <= 0) return {};
  const CGPoint a = toView(previous_.point, view);
  const CGPoint b = toView(last_.point, view);
  return {(b.x - a.x) / dt, (b.y - a.y) / dt};
}

void UIPanGestureRecognizer::record() {
  previous_ = last_;
  last_ = {centroid(), foundation::Clock::monotonic()};
}

void UIPanGestureRecognizer::began(const std::vector<UITouch>& touches) {
  if (touches.size() < minimumTouches_ || touches.size() > maximumTouches_) {
    setState(UIGestureRecognizerState::Failed);
    return;
  }
  start_ = centroid();
  last_ = {start_, foundation::Clock::monotonic()};
  previous_ = last_;
}

void UIPanGestureRecognizer::moved(const std::vector<UITouch>&) {
  // Recorded before the state changes, so velocity already includes this move when the state is
  // set.
  record();
  if (isActive()) {
    setState(UIGestureRecognizerState::Changed);
    return;
  }
  const CGPoint t = translationInView(nullptr);
  if (std::hypot(t.x, t.y) >= kPanHysteresis) setState(UIGestureRecognizerState::Began);
}

void UIPanGestureRecognizer::ended(const std::vector<UITouch>&) {
  // The lift sample carries no new position: the release speed is the last move's.
  setState(isActive() ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

}  // namespace uikit
