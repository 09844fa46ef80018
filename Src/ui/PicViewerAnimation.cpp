/*
 * Fades the picture viewer's view in or out and lets the viewer animate its picture alongside.
 * isDissmiss picks the direction, so it must be set before animateTransition is called; the end of
 * the fade, not the viewer's animation, completes the transition.
 */
#include "Src/ui/PicViewerAnimation.h"

#include "platform/uikit/UIViewController.h"

using uikit::UIView;

double PicViewerAnimation::transitionDuration(const uikit::UIViewControllerContextTransitioningPtr&) {
  return kFadeDuration;
}

void PicViewerAnimation::animateTransition(const uikit::UIViewControllerContextTransitioningPtr& context) {
  if (isDissmiss) {
    dismiss(context);
  } else {
    present(context);
  }
}

void PicViewerAnimation::present(const uikit::UIViewControllerContextTransitioningPtr& context) {
  auto to = context->viewControllerForKey(uikit::UITransitionContextToViewControllerKey);
  auto toView = context->viewForKey(uikit::UITransitionContextToViewKey);
  if (!to || !toView) {
    // UIKit waits for completeTransition, so the transition must be completed even when there is
    // nothing to animate.
    context->completeTransition(true);
    return;
  }
  toView->setFrame(context->finalFrameForViewController(to.get()));
  toView->setAlpha(0);
  context->containerView()->addSubview(toView);
  UIView::animateWithDuration(kFadeDuration, [toView] { toView->setAlpha(1); },
                              [context](bool) { context->completeTransition(true); });
  // Called once the view is in the container. A controller that is not a PicViewerAnimating gets
  // the plain fade.
  if (auto* viewer = dynamic_cast<PicViewerAnimating*>(to.get())) {
    viewer->startShowWithAnimationInContainerView(context->containerView());
  }
}

void PicViewerAnimation::dismiss(const uikit::UIViewControllerContextTransitioningPtr& context) {
  auto from = context->viewControllerForKey(uikit::UITransitionContextFromViewControllerKey);
  auto fromView = context->viewForKey(uikit::UITransitionContextFromViewKey);
  if (!from || !fromView) {
    context->completeTransition(true);
    return;
  }
  // The blocks hold the context and the view until the fade ends, and the view leaves the
  // container before UIKit is told that the transition is over.
  UIView::animateWithDuration(kFadeDuration, [fromView] { fromView->setAlpha(0); },
                              [context, fromView](bool) {
                                fromView->removeFromSuperview();
                                context->completeTransition(true);
                              });
  if (auto* viewer = dynamic_cast<PicViewerAnimating*>(from.get())) {
    viewer->endShowWithAnimationInContainerView(context->containerView());
  }
}
