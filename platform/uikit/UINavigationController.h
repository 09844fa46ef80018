#pragma once
// A stack of view controllers: the top one's view fills the navigation
// controller's view (under the bar when the bar shows), laid out again
// whenever that view changes size (the phone turned). A top that does not
// support the orientation the interface stands in (a screen pushed beneath
// a presented one that stands turned) is laid out only once the interface
// stands in one it supports, so it is laid out for the orientation it is
// shown in and is never framed for the other. Push, pop, pop to a
// controller or to the root change the stack at once; appearance calls and
// the end of the transition follow as for UIViewController. The interactive
// pop gesture (the back swipe) pops when its recogniser lets it begin.
//
// Thread safety: main thread only.

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

namespace uikit {

class UINavigationController : public UIViewController {
 public:
  // How every navigation controller answers rotation questions. The app may
  // install answers of its own at start-up (as a category replaces the
  // class's methods on the phone); until then a navigation controller
  // answers as any controller does.
  struct RotationAnswers {
    std::function<bool(const UINavigationController&)> shouldAutorotate;
    std::function<unsigned long(const UINavigationController&)> supportedInterfaceOrientations;
  };
  static void installRotationAnswers(RotationAnswers answers);

  // Status bar plus navigation bar, in points.
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kNavigationBarHeight = 44;

  explicit UINavigationController(const std::shared_ptr<UIViewController>& rootViewController);

  const std::vector<UIViewControllerPtr>& viewControllers() const { return stack_; }
  void setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool animated);
  UIViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top controller, or what it presents.
  UIViewControllerPtr visibleViewController() const;

  void pushViewController(const UIViewControllerPtr& controller, bool animated);
  // The popped controller; nullptr at the root.
  UIViewControllerPtr popViewControllerAnimated(bool animated);
  std::vector<UIViewControllerPtr> popToRootViewControllerAnimated(bool animated);
  std::vector<UIViewControllerPtr> popToViewController(const UIViewControllerPtr& controller, bool animated);

  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  const UIViewPtr& navigationBar() const { return navigationBar_; }
  const std::shared_ptr<UIGestureRecognizer>& interactivePopGestureRecognizer() const { return popGesture_; }
  // The user's back swipe: pops when there is something to pop and the
  // recogniser may begin. Answers whether it popped.
  bool performInteractivePop();

  bool shouldAutorotate() const override;
  unsigned long supportedInterfaceOrientations() const override;

  void loadView() override;
  void beginAppearanceTransition(bool appearing, bool animated) override;
  void endAppearanceTransition() override;

 private:
  // Shows `to` in place of `from`, with appearance calls when on screen.
  void transition(const UIViewControllerPtr& from, const UIViewControllerPtr& to, bool animated);
  void layoutTop();

  static RotationAnswers& rotationAnswers();

  std::vector<UIViewControllerPtr> stack_;
  bool navigationBarHidden_ = false;
  UIViewPtr navigationBar_ = std::make_shared<UIView>();
  std::shared_ptr<UIGestureRecognizer> popGesture_ = std::make_shared<UIGestureRecognizer>();
};

}  // namespace uikit
