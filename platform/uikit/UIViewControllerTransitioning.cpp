/*
 * Holds the state of one transition between two controllers and answers an animator's lookups from
 * it. The from view's frame is captured at construction, so moving that view during the animation
 * does not change what the frame queries return. The outcome leaves through the finish callback,
 * which runs at most once.
 */
#include "platform/uikit/UIViewControllerTransitioning.h"

#include "platform/uikit/UIViewController.h"

namespace uikit {

// The frame is read through from_ because the parameter has already been moved out by then. This
// relies on from_ being declared before fromInitialFrame_ in the class.
UIViewControllerContextTransitioning::UIViewControllerContextTransitioning(UIViewPtr container,
                                                                           std::shared_ptr<UIViewController> from,
                                                                           std::shared_ptr<UIViewController> to,
                                                                           CGRect toFinalFrame, Finish finish)
    : container_(std::move(container)),
      from_(std::move(from)),
      to_(std::move(to)),
      fromInitialFrame_(from_ ? from_->view()->frame() : CGRect{}),
      toFinalFrame_(toFinalFrame),
      finish_(std::move(finish)) {}

std::shared_ptr<UIViewController> UIViewControllerContextTransitioning::viewControllerForKey(
    const std::string& key) const {
  if (key == UITransitionContextFromViewControllerKey) return from_;
  if (key == UITransitionContextToViewControllerKey) return to_;
  return nullptr;
}

UIViewPtr UIViewControllerContextTransitioning::viewForKey(const std::string& key) const {
  if (key == UITransitionContextFromViewKey && from_) return from_->view();
  if (key == UITransitionContextToViewKey && to_) return to_->view();
  return nullptr;
}

CGRect UIViewControllerContextTransitioning::initialFrameForViewController(const UIViewController* controller) const {
  return controller && controller == from_.get() ? fromInitialFrame_ : CGRect{};
}

CGRect UIViewControllerContextTransitioning::finalFrameForViewController(const UIViewController* controller) const {
  // Without the null check, a null argument would match a missing controller.
  if (controller && controller == to_.get()) return toFinalFrame_;
  if (controller && controller == from_.get()) return fromInitialFrame_;
  return {};
}

void UIViewControllerContextTransitioning::completeTransition(bool didComplete) {
  if (completed_) return;
  completed_ = true;
  cancelled_ = !didComplete;
  // completed_ is already set, so a nested call from the callback returns early. No member is
  // touched after the callback runs from its local, so it may drop the last reference to this
  // context.
  Finish finish = std::move(finish_);
  if (finish) finish(didComplete);
}

}  // namespace uikit
