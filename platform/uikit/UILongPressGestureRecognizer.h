#pragma once
// A press held still for minimumPressDuration: begins then, changes as the
// finger moves, ends when it lifts. Moving farther than allowableMovement
// before it begins, or lifting early, fails it.
//
// Thread safety: main thread only.

#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/UIGestureRecognizer.h"

namespace uikit {

class UILongPressGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }

 protected:
  void began(const std::vector<UITouch>& touches) override;
  void moved(const std::vector<UITouch>& touches) override;
  void ended(const std::vector<UITouch>& touches) override;
  void resetGesture() override { ++generation_; }

 private:
  double minimumPressDuration_ = kDefaultMinimumPressDuration;
  double allowableMovement_ = kDefaultLongPressMovement;
  CGPoint start_;
  unsigned long generation_ = 0;
};

}  // namespace uikit
