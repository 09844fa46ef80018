#pragma once
// Custom modal transitions: a presented controller's transitioning delegate
// hands out an animator for its presentation and dismissal; the animator
// gets a context holding the container view, the two controllers and their
// views with initial and final frames, runs its animations (on the clock,
// like every view animation) and calls completeTransition once they end.
// The first call to completeTransition finishes the transition (appearance
// calls, the presenter's completion, the animator's animationEnded); later
// calls do nothing.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace uikit {

class UIViewController;

enum class UIModalPresentationStyle { FullScreen = 0, OverFullScreen = 5, Custom = 4 };

inline constexpr const char* UITransitionContextFromViewControllerKey = "UITransitionContextFromViewControllerKey";
inline constexpr const char* UITransitionContextToViewControllerKey = "UITransitionContextToViewControllerKey";
inline constexpr const char* UITransitionContextFromViewKey = "UITransitionContextFromViewKey";
inline constexpr const char* UITransitionContextToViewKey = "UITransitionContextToViewKey";

class UIViewControllerContextTransitioning {
 public:
  using Finish = std::function<void(bool didComplete)>;

  UIViewControllerContextTransitioning(UIViewPtr container, std::shared_ptr<UIViewController> from,
                                       std::shared_ptr<UIViewController> to, CGRect toFinalFrame, Finish finish);

  const UIViewPtr& containerView() const { return container_; }
  // The controllers under the two controller keys; nullptr for other keys.
  std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const;
  // Their views under the two view keys; nullptr for other keys.
  UIViewPtr viewForKey(const std::string& key) const;
  // Where a controller's view starts and ends: the from view where it
  // stands, the presented view over the whole container.
  CGRect initialFrameForViewController(const UIViewController* controller) const;
  CGRect finalFrameForViewController(const UIViewController* controller) const;
  bool isAnimated() const { return true; }

  // Ends the transition once (see the header comment).
  void completeTransition(bool didComplete);
  bool isCompleted() const { return completed_; }
  bool transitionWasCancelled() const { return cancelled_; }

 private:
  UIViewPtr container_;
  std::shared_ptr<UIViewController> from_;
  std::shared_ptr<UIViewController> to_;
  CGRect fromInitialFrame_;
  CGRect toFinalFrame_;
  Finish finish_;
  bool completed_ = false;
  bool cancelled_ = false;
};

using UIViewControllerContextTransitioningPtr = std::shared_ptr<UIViewControllerContextTransitioning>;

class UIViewControllerAnimatedTransitioning {
 public:
  virtual ~UIViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(const UIViewControllerContextTransitioningPtr& context) = 0;
  // Puts the views in the container, animates them and completes the context.
  virtual void animateTransition(const UIViewControllerContextTransitioningPtr& context) = 0;
  virtual void animationEnded(bool) {}
};

class UIViewControllerTransitioningDelegate {
 public:
  virtual ~UIViewControllerTransitioningDelegate() = default;
  // nullptr: the standard transition.
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController&, UIViewController&, UIViewController&) {
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController&) {
    return nullptr;
  }
};

}  // namespace uikit
