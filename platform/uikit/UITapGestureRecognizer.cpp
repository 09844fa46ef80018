/*
 * Counts taps over successive touches. Each touch is vetted for finger count and gap when it
 * begins, and its lift either completes the gesture or arms a time-out on the main run loop. The
 * tap count and generation carry the sequence between calls.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/InteractionTunables.h"

namespace uikit {

void UITapGestureRecognizer::began(const std::vector<UITouch>& touches) {
  ++generation_;
  const double now = foundation::Clock::monotonic();
  if (touches.size() != touchesRequired_ || (taps_ > 0 && now - lastTapEnd_ > kMaximumTapInterval)) {
    setState(UIGestureRecognizerState::Failed);
    return;
  }
  // Later taps are still measured from the first one's centre, so a distant second tap fails when
  // it moves or lifts.
  if (taps_ == 0) start_ = centroid();
}

void UITapGestureRecognizer::moved(const std::vector<UITouch>&) {
  const CGPoint p = centroid();
  if (std::hypot(p.x - start_.x, p.y - start_.y) > kTapMovementAllowance) setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::ended(const std::vector<UITouch>& touches) {
  moved(touches);
  if (state() != UIGestureRecognizerState::Possible) return;
  ++taps_;
  lastTapEnd_ = foundation::Clock::monotonic();
  if (taps_ >= tapsRequired_) {
    setState(UIGestureRecognizerState::Ended);
    return;
  }
  // A new touch or a reset raises generation_, which makes this time-out stale and harmless.
  const unsigned long generation = generation_;
  foundation::RunLoop::main().scheduleAt(
      lastTapEnd_ + kMaximumTapInterval, whileAlive([this, generation] {
        if (generation == generation_ && state() == UIGestureRecognizerState::Possible && taps_ > 0) {
          setState(UIGestureRecognizerState::Failed);
        }
      }));
}

void UITapGestureRecognizer::resetGesture() {
  taps_ = 0;
  ++generation_;
}

}  // namespace uikit
