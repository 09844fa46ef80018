/*
 * Drives a controller's life: its view is loaded on demand, appearance moves through four states,
 * and modal presentations are put up and taken down. A presentation links the two controllers,
 * starts both appearance changes, and then either an animator or afterTransition finishes them
 * later. A full-screen presentation also takes the view beneath out of the window and remembers
 * its place, which dismissal uses to put it back. Forced endings do the same work at once, from
 * the innermost presentation outwards. The handlers hold both controllers, so neither can go in
 * the middle of a transition.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {

// The view may be shared and outlive its controller, so its raw back pointer is cleared. The test
// spares a view that another controller has since taken through setView.
UIViewController::~UIViewController() {
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

// The result is not null: a loadView override that sets no view gets a plain one of screen size.
// view_ is set before viewDidLoad runs, so calling view() from there does not load again.
const UIViewPtr& UIViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(UIViewPtr view) {
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->viewController_ = this;
}

// Reads view_ rather than view(), so walking the responder chain does not load a view.
UIResponder* UIViewController::nextResponder() const { return view_ ? view_->superview_ : nullptr; }

void UIViewController::loadView() { setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds())); }

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
  if (!child || child.get() == this) return;
  // Leaving the old parent first keeps the child out of two lists. Adding a child this controller
  // already has moves it to the end.
  child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  // The parent's list may hold the last reference; this one keeps the controller alive through the
  // erase and the call after it.
  const auto keep = shared_from_this();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() {
  for (auto vc = weak_from_this().lock(); vc; vc = vc->parentViewController()) {
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(vc)) return nav;
  }
  return nullptr;
}

// The work is scheduled even with a delay of 0, so it does not run inside this call. Interaction
// is given back before the work, which may start a transition with its own begin and end pair.
void UIViewController::afterTransition(bool animated, std::function<void()> work) {
  const double delay = animated ? kTransitionDuration : 0;
  UIApplication::sharedApplication().beginIgnoringInteractionEvents();
  foundation::RunLoop::main().scheduleAt(foundation::Clock::monotonic() + delay, [work = std::move(work)] {
    UIApplication::sharedApplication().endIgnoringInteractionEvents();
    work();
  });
}

// A repeated call in the same direction makes no second "will" call. The state changes before the
// hook, so isAppearing() already answers true inside viewWillAppear. A controller told to go while
// still Appearing turns to Disappearing and gets viewDidDisappear without a viewDidAppear.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  transitionAnimated_ = animated;
  if (appearing && appearance_ != Appearance::Appeared && appearance_ != Appearance::Appearing) {
    // The screen coming on top (the one beneath a turned screen that goes)
    // stands as it supports from its first frame, not once it has come.
    UIApplication::sharedApplication().settleInterfaceOrientation();
    // Loads the view now, so that viewDidLoad comes before viewWillAppear.
    view();
    appearance_ = Appearance::Appearing;
    viewWillAppear(animated);
  } else if (!appearing && appearance_ != Appearance::Disappeared && appearance_ != Appearance::Disappearing) {
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
}

void UIViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(transitionAnimated_);
    // The screen on top may stand in an orientation it does not support
    // (the one beneath a screen that turned).
    UIApplication::sharedApplication().settleInterfaceOrientation();
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(transitionAnimated_);
  }
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             const Completion& completion) {
  // One presentation at a time, as on the phone.
  if (!controller || presented_ || controller->presentingViewController()) return;
  UIWindow* window = view()->window();
  // With no window to present in, nothing changes and the completion does not run.
  if (!window) return;
  // Both links stand before the appearance hooks run. The presenter owns the presented controller,
  // and the link back is weak, so the two do not keep each other alive.
  presented_ = controller;
  controller->presenting_ = weak_from_this();
  const auto self = shared_from_this();
  beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  if (animated && presentWithAnimator(controller, *window, completion)) return;
  controller->view()->setFrame(window->bounds());
  // The new view goes in before the old one comes out. With [A] in the window this gives [A, P],
  // then [P] for a full-screen presentation, with place 0 remembered for A.
  window->addSubview(controller->view());
  coverUnderPresented();
  afterTransition(animated, [self, controller, completion] {
    self->endAppearanceTransition();
    controller->endAppearanceTransition();
    if (completion) completion();
  });
}

std::shared_ptr<UIViewController> UIViewController::presentedOverIt() const {
  if (presented_) return presented_;
  // isViewLoaded is asked first because child->view() would load the view of a child not yet
  // shown.
  for (const auto& child : children_) {
    // A child shown in this controller's view (a full-screen presentation
    // may have taken that view out of the window).
    if (!child->isViewLoaded() || !view_ || !child->view()->isDescendantOfView(view_.get())) continue;
    if (auto presented = child->presentedOverIt()) return presented;
  }
  return nullptr;
}

// If A presents B and B presents nothing, dismissing B is handed to A. If B presents C, the same
// call on B dismisses C and leaves B. With no presentation on either side, the completion does not
// run.
void UIViewController::dismissViewControllerAnimated(bool animated, const Completion& completion) {
  if (!presented_) {
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimated(animated, completion);
    return;
  }
  const auto self = shared_from_this();
  const auto controller = presented_;
  // Whatever the presented controller presents goes with it.
  if (controller->isViewLoaded()) endPresentationsIn(*controller->view());
  presented_.reset();
  controller->presenting_.reset();
  // The covered view returns at its old index, beneath the presented view, before that one leaves;
  // [P] becomes [A, P].
  uncover();
  controller->beginAppearanceTransition(false, animated);
  beginAppearanceTransition(true, animated);
  if (animated && dismissWithAnimator(controller, completion)) return;
  afterTransition(animated, [self, controller, completion] {
    controller->view()->removeFromSuperview();
    controller->endAppearanceTransition();
    self->endAppearanceTransition();
    if (completion) completion();
  });
}

// False means nothing was started, and the caller goes on with the standard presentation. On true
// the context's handler owes the rest: restoring interaction, the "did" calls and the completion,
// which a cancelled transition skips. The handler also keeps the animator alive.
bool UIViewController::presentWithAnimator(const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                                           const Completion& completion) {
  const auto delegate = controller->transitioningDelegate();
  const auto animator = delegate ? delegate->animationControllerForPresentedController(*controller, *this, *this)
                                 : nullptr;
  if (!animator) return false;
  const auto self = shared_from_this();
  UIApplication::sharedApplication().beginIgnoringInteractionEvents();
  // The animator puts the presented view into the container itself.
  auto context = std::make_shared<UIViewControllerContextTransitioning>(
      window.shared_from_this(), self, controller, window.bounds(),
      [self, controller, completion, animator](bool didComplete) {
        UIApplication::sharedApplication().endIgnoringInteractionEvents();
        if (didComplete) {
          // Done only now, so the presenter's view stays in the window while the animator runs.
          self->coverUnderPresented();
        } else {
          // Cancelled: back to where it started.
          controller->view()->removeFromSuperview();
          self->presented_.reset();
          controller->presenting_.reset();
          controller->beginAppearanceTransition(false, true);
          self->beginAppearanceTransition(true, true);
        }
        self->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (didComplete && completion) completion();
        animator->animationEnded(didComplete);
      });
  animator->animateTransition(context);
  return true;
}

bool UIViewController::dismissWithAnimator(const std::shared_ptr<UIViewController>& controller,
                                           const Completion& completion) {
  const auto delegate = controller->transitioningDelegate();
  const auto animator = delegate ? delegate->animationControllerForDismissedController(*controller) : nullptr;
  // The animation runs in whatever view holds the presented one; without such a view the caller
  // dismisses it the standard way.
  UIViewPtr container = controller->view()->superview();
  if (!animator || !container) return false;
  const auto self = shared_from_this();
  UIApplication::sharedApplication().beginIgnoringInteractionEvents();
  auto context = std::make_shared<UIViewControllerContextTransitioning>(
      container, controller, self, view()->frame(), [self, controller, completion, animator](bool didComplete) {
        UIApplication::sharedApplication().endIgnoringInteractionEvents();
        if (didComplete) {
          controller->view()->removeFromSuperview();
        } else {
          // Cancelled: the controller stays presented.
          self->presented_ = controller;
          controller->presenting_ = self;
          self->coverUnderPresented();
          controller->beginAppearanceTransition(true, true);
          self->beginAppearanceTransition(false, true);
        }
        controller->endAppearanceTransition();
        self->endAppearanceTransition();
        if (didComplete && completion) completion();
        animator->animationEnded(didComplete);
      });
  animator->animateTransition(context);
  return true;
}

void UIViewController::coverUnderPresented() {
  UIWindow* window = view()->window();
  if (!window || !presented_) return;
  // Climbs to the ancestor directly under the window: for a child shown inside a container, that
  // is the container's view. The window test above guarantees that the climb ends.
  UIViewPtr filler = view();
  while (filler->superview().get() != window) filler = filler->superview();
  ButtonAlert::dismissAlertsOver(*filler);
  if (presented_->modalPresentationStyle() != UIModalPresentationStyle::FullScreen) return;
  const auto& inWindow = window->subviews();
  coveredPlace_ = static_cast<size_t>(std::find(inWindow.begin(), inWindow.end(), filler) - inWindow.begin());
  coveredWindow_ = window->weak_from_this();
  covered_ = filler;
  // Not removeFromSuperview, which would end the presentations inside this view, including the one
  // being put up. covered_ keeps the view alive meanwhile.
  filler->leaveSuperview();
}

// Does nothing when no view was taken out. If the window has gone, the view is just released.
void UIViewController::uncover() {
  const UIViewPtr view = std::move(covered_);
  covered_.reset();
  if (const auto window = coveredWindow_.lock(); view && window) window->insertSubview(view, coveredPlace_);
}

void UIViewController::endPresentationsIn(const UIView& tree) {
  if (UIViewController* owner = tree.viewController_) owner->endPresentation();
  // Ending one may change the tree.
  const auto views = tree.subviews_;
  for (const auto& view : views) endPresentationsIn(*view);
}

// If A presents B and B presents C, ending A's presentation removes C and tells it, then B.
// presented_ is emptied first, so a nested call for the same controller returns at once. Nothing
// here waits for the run loop.
void UIViewController::endPresentation() {
  if (!presented_) return;
  const auto controller = std::move(presented_);
  presented_.reset();
  controller->presenting_.reset();
  const UIViewPtr view = controller->view();
  // What it presents in turn goes first, from the top down.
  endPresentationsIn(*view);
  uncover();
  controller->beginAppearanceTransition(false, false);
  view->removeFromSuperview();
  controller->endAppearanceTransition();
  // Told last, when its view is out of the window and its links are cut.
  controller->presentationWasCancelled();
}

UIStatusBarStyle UIViewController::preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
  auto& application = UIApplication::sharedApplication();
  application.setStatusBarHidden(prefersStatusBarHidden());
  application.setStatusBarStyle(preferredStatusBarStyle());
}

}  // namespace uikit
