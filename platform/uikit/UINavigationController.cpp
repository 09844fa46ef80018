/*
 * Keeps a stack of controllers and shows the last one's view inside its own. Push, pop and
 * replacement edit the stack first, then hand the old and new top to transition, which sends the
 * appearance calls, takes the old view out and has layoutTop place the new one. Children are
 * attached only once the view is loaded; loadView attaches those stacked before then.
 */
#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {
namespace {

// The navigation controller's view: tells its controller when its size
// changes, so the top screen follows the turned interface.
class NavigationContainerView : public UIView {
 public:
  NavigationContainerView(const CGRect& frame, std::function<void()> resized)
      : UIView(frame), resized_(std::move(resized)) {}

 protected:
  void didChangeSize() override {
    UIView::didChangeSize();
    resized_();
  }

 private:
  std::function<void()> resized_;
};

}  // namespace

UINavigationController::UINavigationController(const std::shared_ptr<UIViewController>& rootViewController) {
  // A null root leaves the stack empty, and topViewController then gives nullptr.
  if (rootViewController) stack_.push_back(rootViewController);
}

void UINavigationController::loadView() {
  const std::weak_ptr<UIViewController> weak = weak_from_this();
  // The callback holds the controller weakly: the controller keeps this view, so a strong capture
  // would keep both alive for good.
  setView(std::make_shared<NavigationContainerView>(UIScreen::mainScreen().bounds(), [weak] {
    if (auto self = std::static_pointer_cast<UINavigationController>(weak.lock())) self->layoutTop();
  }));
  for (const auto& vc : stack_) addChildViewController(vc);
  layoutTop();
}

void UINavigationController::layoutTop() {
  const UIViewPtr& container = view();
  const CGRect b = container->bounds();
  const double barBottom = kStatusBarHeight + kNavigationBarHeight;
  navigationBar_->setFrame({{0, kStatusBarHeight}, {b.size.width, kNavigationBarHeight}});
  if (navigationBarHidden_) {
    navigationBar_->removeFromSuperview();
  } else {
    container->addSubview(navigationBar_);
  }
  const auto top = topViewController();
  // A top the interface stands turned for stays as it is (unloaded when new)
  // until the interface turns to suit it.
  if (top && !UIApplication::sharedApplication().standsTurnedFor(*top)) {
    // With the bar showing, a container 480 high gives the top y = 64 (20 + 44) and height 416;
    // with it hidden, y = 0 and the full 480.
    const double y = navigationBarHidden_ ? 0 : barBottom;
    top->view()->setFrame({{0, y}, {b.size.width, b.size.height - y}});
    // Index 0 keeps the screen's view behind the navigation bar.
    container->insertSubview(top->view(), 0);
  }
}

UIViewControllerPtr UINavigationController::visibleViewController() const {
  auto top = topViewController();
  return top && top->presentedViewController() ? top->presentedViewController() : top;
}

void UINavigationController::transition(const UIViewControllerPtr& from, const UIViewControllerPtr& to,
                                        bool animated) {
  // A stack replaced beneath an unchanged top stops here, with no appearance calls and no new
  // layout.
  if (from == to) return;
  // The screen that goes leaves whatever it was doing (it may be appearing
  // with this controller, as during a dismissal above it); the one that
  // comes appears with this controller when it is on screen or coming, and
  // otherwise later, with it.
  const bool fromShown = from && (from->isAppeared() || from->isAppearing() || from->isDisappearing());
  const bool toShown = to && (isAppeared() || isAppearing());
  if (fromShown) from->beginAppearanceTransition(false, animated);
  if (toShown) to->beginAppearanceTransition(true, animated);
  // Asking isViewLoaded first avoids loading a view only to remove it.
  if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
  if (isViewLoaded()) layoutTop();
  if (!fromShown && !toShown) return;
  // The captured pointers keep both controllers alive until the end calls run. A side that got no
  // begin call is captured as null, so begin and end stay paired.
  afterTransition(animated, [from = fromShown ? from : nullptr, to = toShown ? to : nullptr] {
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
  });
}

void UINavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
  // A controller can stand in the stack only once; pushing it again, or pushing null, changes
  // nothing.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  const auto from = topViewController();
  stack_.push_back(controller);
  if (isViewLoaded()) addChildViewController(controller);
  transition(from, controller, animated);
}

UIViewControllerPtr UINavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  // With [A, B, C] the target is B, so the returned list holds just C.
  const auto popped = popToViewController(stack_[stack_.size() - 2], animated);
  return popped.empty() ? nullptr : popped.front();
}

std::vector<UIViewControllerPtr> UINavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

std::vector<UIViewControllerPtr> UINavigationController::popToViewController(const UIViewControllerPtr& controller,
                                                                             bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // Nothing is popped when the target is not in the stack or is already the top.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  const auto from = topViewController();
  // Copied before the erase, so the popped controllers outlive the transition. They come back
  // bottom first: popping [A, B, C, D] to B returns [C, D].
  std::vector<UIViewControllerPtr> popped(it + 1, stack_.end());
  // The other pop methods pass a reference to an element of stack_ itself; erasing only what lies
  // after that element keeps the reference valid.
  stack_.erase(it + 1, stack_.end());
  transition(from, controller, animated);
  for (const auto& vc : popped) vc->removeFromParentViewController();
  return popped;
}

void UINavigationController::setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool animated) {
  const auto from = topViewController();
  for (const auto& vc : stack_) {
    if (std::find(controllers.begin(), controllers.end(), vc) == controllers.end()) {
      if (vc == from && vc->isViewLoaded()) continue;  // leaves through the transition
      vc->removeFromParentViewController();
    }
  }
  // Going from [A, B] to [A, C] with views loaded, B is still attached here; C is attached next,
  // and the transition then runs from B to C.
  stack_ = controllers;
  if (isViewLoaded()) {
    for (const auto& vc : stack_) {
      // Controllers kept from the old stack already have this parent and are not added again.
      if (vc->parentViewController().get() != this) addChildViewController(vc);
    }
  }
  transition(from, topViewController(), animated);
  // Detaches the old top that the first loop passed over, now that its transition has started.
  if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end()) from->removeFromParentViewController();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  navigationBarHidden_ = hidden;
  if (isViewLoaded()) layoutTop();
}

UINavigationController::RotationAnswers& UINavigationController::rotationAnswers() {
  // One set shared by every navigation controller, built on first use and so ready however early
  // the app installs its answers.
  static RotationAnswers answers;
  return answers;
}

void UINavigationController::installRotationAnswers(RotationAnswers answers) { rotationAnswers() = std::move(answers); }

bool UINavigationController::shouldAutorotate() const {
  const auto& answer = rotationAnswers().shouldAutorotate;
  // An empty function falls back to the base class, so either answer can be installed without the
  // other.
  return answer ? answer(*this) : UIViewController::shouldAutorotate();
}

unsigned long UINavigationController::supportedInterfaceOrientations() const {
  const auto& answer = rotationAnswers().supportedInterfaceOrientations;
  return answer ? answer(*this) : UIViewController::supportedInterfaceOrientations();
}

bool UINavigationController::performInteractivePop() {
  if (stack_.size() <= 1 || !popGesture_->shouldBegin()) return false;
  return popViewControllerAnimated(true) != nullptr;
}

void UINavigationController::beginAppearanceTransition(bool appearing, bool animated) {
  UIViewController::beginAppearanceTransition(appearing, animated);
  // The top gets the same call after the controller's own, so it appears and disappears with it.
  if (auto top = topViewController()) top->beginAppearanceTransition(appearing, animated);
}

void UINavigationController::endAppearanceTransition() {
  UIViewController::endAppearanceTransition();
  if (auto top = topViewController()) top->endAppearanceTransition();
}

}  // namespace uikit
