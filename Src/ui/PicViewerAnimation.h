#pragma once
// PicViewerAnimation: the transition of the picture viewer. Opening puts the
// viewer's view at its final frame with alpha 0 and fades it in while the
// viewer grows its picture out of the caller's thumbnail; closing fades the
// viewer out (then removes its view) while the viewer shrinks its picture
// back. The duration it reports is the duration its animations take, and it
// completes the transition once, when its fade ends.
//
// The viewer screen lives above this layer; it takes part through
// PicViewerAnimating, which is also how a base screen recognises it.
//
// Thread safety: main thread only.

#include "platform/uikit/UIViewControllerTransitioning.h"

// What the picture viewer does while its transition runs.
class PicViewerAnimating {
 public:
  virtual ~PicViewerAnimating() = default;
  virtual void startShowWithAnimationInContainerView(const uikit::UIViewPtr& containerView) = 0;
  virtual void endShowWithAnimationInContainerView(const uikit::UIViewPtr& containerView) = 0;
};

class PicViewerAnimation : public uikit::UIViewControllerAnimatedTransitioning {
 public:
  // Length of the fade in and out, in seconds.
  static constexpr double kFadeDuration = 0.3;

  // YES while it serves a dismissal.
  bool isDissmiss = false;

  double transitionDuration(const uikit::UIViewControllerContextTransitioningPtr& context) override;
  void animateTransition(const uikit::UIViewControllerContextTransitioningPtr& context) override;

 private:
  static void present(const uikit::UIViewControllerContextTransitioningPtr& context);
  static void dismiss(const uikit::UIViewControllerContextTransitioningPtr& context);
};
