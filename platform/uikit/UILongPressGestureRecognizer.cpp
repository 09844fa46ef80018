/*
 * Recognises a held press with a timer on the main run loop: touching down schedules a check, and
 * moving too far or lifting first fails the gesture.
 */
#include "platform/uikit/UILongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace uikit {

void UILongPressGestureRecognizer::began(const std::vector<UITouch>&) {
  start_ = centroid();
  // Resets raise this counter too, so a check left over from an earlier press finds a different
  // number and does nothing.
  const unsigned long generation = ++generation_;
  foundation::RunLoop::main().scheduleAt(
      foundation::Clock::monotonic() + minimumPressDuration_, whileAlive([this, generation] {
        if (generation == generation_ && state() == UIGestureRecognizerState::Possible && numberOfTouches() > 0) {
          setState(UIGestureRecognizerState::Began);
        }
      }));
}

void UILongPressGestureRecognizer::moved(const std::vector<UITouch>&) {
  if (isActive()) {
    setState(UIGestureRecognizerState::Changed);
    return;
  }
  const CGPoint p = centroid();
  if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) setState(UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::ended(const std::vector<UITouch>&) {
  setState(isActive() ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

}  // namespace uikit
