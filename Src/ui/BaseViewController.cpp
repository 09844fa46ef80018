/*
 * Ties a screen's requests and loading sign to its life on screen. Both appearance callbacks pass
 * the current visibility on to the two, and the end of a transition also decides whether the
 * screen has left for good. The closing methods first look up the screen's place on its navigation
 * stack, then either pop down to the screen beneath or take out this one alone. viewDidLoad makes
 * the top bar and the viewer transition, so until it has run, drawing the bar does nothing and the
 * transition answers are null.
 */
#include "Src/ui/BaseViewController.h"

#include <algorithm>
#include <vector>

#include "Src/ui/PopManager.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

using uikit::CGRect;
using uikit::UIColor;

BaseViewController::BaseViewController() = default;

BaseViewController::~BaseViewController() {
  screenRequests_->cancelAll();
  // Both pull views stop observing their list while it still exists.
  if (pullUpView) pullUpView->setParentView(nullptr);
  if (pullRefreshView) pullRefreshView->setParentView(nullptr);
}

void BaseViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const CGRect screen = uikit::UIScreen::mainScreen().bounds();
  CGRect frame = view()->frame();
  frame.size = screen.size;
  view()->setFrame(frame);
  view()->setBackgroundColor(UIColor::colorWithWhite(kBackgroundWhite, 1));
  // The bar is only made here; it joins the view tree in drawNavTopContentView, so a screen that
  // never calls that shows no bar.
  navTopView = std::make_shared<uikit::UIView>(CGRect{{0, 0}, {screen.size.width, kNavTopHeight}});
  navTopView->setBackgroundColor(UIColor::colorWithWhite(kNavTopWhite, 1));
  presentPicViewerAnimation = std::make_shared<PicViewerAnimation>();
}

void BaseViewController::didReceiveMemoryWarning() {
  UIViewController::didReceiveMemoryWarning();
  YYWebGetImage::removeCacheIsNeedMemory(true, false);
}

void BaseViewController::beginAppearanceTransition(bool appearing, bool animated) {
  UIViewController::beginAppearanceTransition(appearing, animated);
  // The base call comes first because isOnScreen() reads the appearance state, which that call
  // moves on.
  screenSign_.screenMoved();
  screenRequests_->setSeen(isOnScreen());
}

void BaseViewController::endAppearanceTransition() {
  UIViewController::endAppearanceTransition();
  // Off the screen, out of every stack and neither presenting nor presented.
  const bool gone =
      !isOnScreen() && !parentViewController() && !presentingViewController() && !presentedViewController();
  // A screen covered by a push still has its parent, and one under a screen it presents still has
  // that presented screen, so neither counts as gone and their requests run on.
  if (gone) {
    // However it went (back, a swipe, a pop to the root, a room replaced),
    // what it asked for goes with it.
    screenRequests_->cancelAll();
    screenSign_.giveBack();
  }
  screenSign_.screenMoved();
  screenRequests_->setSeen(isOnScreen());
}

uikit::UIStatusBarStyle BaseViewController::preferredStatusBarStyle() const {
  return uikit::UIStatusBarStyle::LightContent;
}

void BaseViewController::drawNavTopContentView(const uikit::UIViewPtr& contentView, bool /*isNeedShadow*/) {
  if (!navTopView) return;
  const CGRect bar = navTopView->bounds();
  if (contentView) {
    // The content gets what is left under the status bar: 64 - 20 = 44 points high, across the
    // full width.
    contentView->setFrame({{0, kNavTopContentTop}, {bar.size.width, bar.size.height - kNavTopContentTop}});
    navTopView->addSubview(contentView);
  }
  view()->addSubview(navTopView);
}

void BaseViewController::handleTheStateBarAnimationDur(float duration, bool display) {
  // Set before the update is asked for, since prefersStatusBarHidden() answers from this flag.
  stateBarHidden = !display;
  uikit::UIView::animateWithDuration(duration, [this] { setNeedsStatusBarAppearanceUpdate(); });
}

void BaseViewController::goBackWithIsPop(bool isPop, bool isAnimation) {
  goBackWithIsPopAndIsNeedRemoveRequest(isPop, isAnimation, true);
}

void BaseViewController::goBackWithIsPopAndIsNeedRemoveRequest(bool isPop, bool isAnimation,
                                                               bool isNeedRemoveRequest) {
  // When this is skipped, endAppearanceTransition cancels the requests once the screen is really
  // gone.
  if (isNeedRemoveRequest) screenRequests_->cancelAll();
  screenSign_.giveBack();
  // Without isPop the screen only cleans up after itself; closing it is left to the caller.
  if (isPop) closeWithWhatLiesOver(isAnimation);
}

void BaseViewController::closeWithWhatLiesOver(bool animated) {
  const auto navigation = navigationController();
  if (!navigation) return;
  const std::vector<uikit::UIViewControllerPtr> stack = navigation->viewControllers();
  const std::size_t place = placeOn(stack);
  // Place 0 is the root, with nothing beneath to return to, and a place equal to the size means
  // the screen is not on the stack. The check also keeps place - 1 below from wrapping round.
  if (place == 0 || place >= stack.size()) return;
  // What the screens popped put up goes with them as their views leave: the
  // screens they present, the alerts and sheets over them.
  navigation->popToViewController(stack[place - 1], animated);
}

std::size_t BaseViewController::placeOn(const std::vector<uikit::UIViewControllerPtr>& stack) {
  const auto navigation = navigationController();
  // The stack lists only the navigation controller's direct children, so a screen nested in a
  // container climbs to the ancestor whose parent is the navigation controller. With a stack of A,
  // T, C and this screen inside T, the answer is 1. Callers make sure there is a navigation
  // controller first.
  uikit::UIViewController* onStack = this;
  while (onStack->parentViewController() && onStack->parentViewController() != navigation) {
    onStack = onStack->parentViewController().get();
  }
  const auto place =
      std::find_if(stack.begin(), stack.end(), [onStack](const auto& screen) { return screen.get() == onStack; });
  return static_cast<std::size_t>(place - stack.begin());
}

void BaseViewController::leaveAfter(double seconds) {
  after(seconds, [this] { leaveOwnPlace(); });
}

void BaseViewController::leaveOwnPlace() {
  const auto navigation = navigationController();
  if (!navigation) return;
  // A copy of the stack, edited below and handed back whole.
  std::vector<uikit::UIViewControllerPtr> stack = navigation->viewControllers();
  const std::size_t place = placeOn(stack);
  if (place == 0 || place >= stack.size()) return;
  // On top, the ordinary go-back does everything, including giving the loading sign back. With
  // three screens, place 2 takes this path and place 1 goes on below.
  if (place + 1 == stack.size()) return goBackWithIsPop(true, true);
  // The wait view belongs to the screen on top: it stays.
  screenRequests_->cancelAll();
  stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(place));
  // Not animated, because the top screen stays the same and only one beneath it disappears.
  navigation->setViewControllers(stack, false);
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
BaseViewController::animationControllerForPresentedController(uikit::UIViewController& presented,
                                                               uikit::UIViewController&, uikit::UIViewController&) {
  // A null answer leaves the transition to the platform.
  if (!dynamic_cast<PicViewerAnimating*>(&presented) || !presentPicViewerAnimation) return nullptr;
  // One animation object serves both directions, so each answer must set the flag before returning
  // it.
  presentPicViewerAnimation->isDissmiss = false;
  return presentPicViewerAnimation;
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
BaseViewController::animationControllerForDismissedController(uikit::UIViewController& dismissed) {
  if (!dynamic_cast<PicViewerAnimating*>(&dismissed) || !presentPicViewerAnimation) return nullptr;
  // Undoes the value left by the presentation, which would otherwise play again on closing.
  presentPicViewerAnimation->isDissmiss = true;
  return presentPicViewerAnimation;
}

namespace UINavigationController_Rotate {

bool shouldAutorotate(const uikit::UINavigationController& navigationController) {
  auto top = navigationController.topViewController();
  return top && top->shouldAutorotate();
}

unsigned long supportedInterfaceOrientations(const uikit::UINavigationController& navigationController) {
  auto top = navigationController.topViewController();
  return top ? top->supportedInterfaceOrientations() : 0;
}

void install() {
  uikit::UINavigationController::installRotationAnswers(
      {[](const uikit::UINavigationController& nav) { return shouldAutorotate(nav); },
       [](const uikit::UINavigationController& nav) { return supportedInterfaceOrientations(nav); }});
}

}  // namespace UINavigationController_Rotate
