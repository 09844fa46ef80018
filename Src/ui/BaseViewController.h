#pragma once
// BaseViewController: the common base of the app's screens. Every screen
// gets the same frame (the main screen's size), grey background, status-bar
// and rotation answers, an own 64-point top bar (`navTopView`) in place of
// the hidden navigation bar, a go-back that cancels the requests this screen
// started and gives its loading sign back, the picture viewer's transition, and
// ownership of a list screen's pull-down refresh and load-more views.
//
// The loading sign of a screen: a screen that loads asks for its own sign
// (screenSign()) and gives it back when its load ends; the wait view shows
// for it only while the screen is on screen. Going back, or leaving the
// screen for good (out of its stack and presented by none), gives it back.
//
// Requests of a screen: start server calls with the screen's
// `screenRequests()` as their owner (AuthorizeURL's owner form); going back,
// or leaving the screen for good however it goes, cancels those (silently)
// and leaves other screens' requests running; each request that shows the
// wait view holds a sign of its own, which ends with it or with the screen.
// Delayed work of a screen is its after() (or a Ticker it stops) and does
// nothing once the screen is gone; a screen that closes itself later does so
// through leaveAfter().
//
// Subclasses call BaseViewController::viewDidLoad first in their own.
//
// Thread safety: main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "Src/ui/PicViewerAnimation.h"
#include "Src/ui/PullRefreshView.h"
#include "Src/ui/PullUpLoadMoreView.h"
#include "Src/ui/ScreenRequests.h"
#include "Src/ui/ScreenSign.h"
#include "platform/uikit/UIViewController.h"

class BaseViewController : public uikit::UIViewController, public uikit::UIViewControllerTransitioningDelegate {
 public:
  static constexpr double kNavTopHeight = 64;
  static constexpr double kNavTopContentTop = 20;
  static constexpr double kBackgroundWhite = 245.0 / 255.0;
  static constexpr double kNavTopWhite = 36.0 / 255.0;

  // The nib initializer's defaults: status bar shown, no autorotation,
  // portrait only.
  BaseViewController();
  ~BaseViewController() override;

  // A screen's lifeline is open to the helpers that make handlers for it
  // (a page sender), so theirs go through it as the screen's own do.
  using uikit::UIViewController::whileAlive;

  // Properties.
  uikit::UIViewPtr navTopView;
  bool stateBarHidden = false;
  bool autoRotate = false;
  unsigned long supportedInterfaceOri = uikit::UIInterfaceOrientationMaskPortrait;
  std::shared_ptr<PicViewerAnimation> presentPicViewerAnimation;
  std::shared_ptr<PullRefreshView> pullRefreshView;
  std::shared_ptr<PullUpLoadMoreView> pullUpView;

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;
  // The screen's sign follows it on and off the screen.
  void beginAppearanceTransition(bool appearing, bool animated) override;
  void endAppearanceTransition() override;
  bool prefersStatusBarHidden() const override { return stateBarHidden; }
  uikit::UIStatusBarStyle preferredStatusBarStyle() const override;
  bool shouldAutorotate() const override { return autoRotate; }
  unsigned long supportedInterfaceOrientations() const override { return supportedInterfaceOri; }

  // Puts `contentView` into the top bar below the status bar and the bar on
  // top of the screen's views. The shadow switch has no effect.
  void drawNavTopContentView(const uikit::UIViewPtr& contentView, bool isNeedShadow);
  // Hides (display false) or shows the status bar over `duration` seconds.
  void handleTheStateBarAnimationDur(float duration, bool display);
  // goBackWithIsPop:andIsAnimation: — cancels this screen's requests.
  void goBackWithIsPop(bool isPop, bool isAnimation);
  // goBackWithIsPop:andIsAnimation:andIsNeedRemoveRequest: — without
  // isNeedRemoveRequest the screen's requests run on while it leaves and end
  // once it has gone for good (one that must outlive it says so where it
  // starts, see RequestOwner). With isPop the
  // screen closes itself and every screen over it on its navigation stack,
  // and what those screens present and the alerts and sheets shown over
  // their views: the stack goes back to the screen under this one,
  // whatever lies on top. Nothing is popped once the screen is off
  // its stack or is the stack's root.
  void goBackWithIsPopAndIsNeedRemoveRequest(bool isPop, bool isAnimation, bool isNeedRemoveRequest);
  // The screen's own delayed close: `seconds` later it closes this screen
  // and never another. On top of its navigation stack it goes back (popped,
  // animated); beneath another screen it cancels its requests and is taken
  // out of the stack, the screens above staying as they are. Nothing once
  // the screen is gone, off every stack or the root of its stack.
  void leaveAfter(double seconds);

  // The owner of the requests this screen starts.
  const std::shared_ptr<ScreenRequests>& screenRequests() const { return screenRequests_; }
  // This screen's own loading sign.
  ScreenSign& screenSign() { return screenSign_; }
  // Coming on the screen or on it: what it shows can be seen.
  bool isOnScreen() const { return isAppearing() || isAppeared(); }

  // The picture viewer's transition for a viewer, the platform's for others.
  std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      uikit::UIViewController& presented, uikit::UIViewController& presenting,
      uikit::UIViewController& source) override;
  std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      uikit::UIViewController& dismissed) override;

 private:
  void leaveOwnPlace();
  void closeWithWhatLiesOver(bool animated);
  // This screen's place on `stack`, or that of the container holding it;
  // stack.size() when it is on none.
  std::size_t placeOn(const std::vector<uikit::UIViewControllerPtr>& stack);

  std::shared_ptr<ScreenRequests> screenRequests_ = std::make_shared<ScreenRequests>();
  ScreenSign screenSign_{*this};
};

// The navigation controller answers rotation questions with its top
// screen's answers (false and 0 without one).
namespace UINavigationController_Rotate {
bool shouldAutorotate(const uikit::UINavigationController& navigationController);
unsigned long supportedInterfaceOrientations(const uikit::UINavigationController& navigationController);
// Makes every navigation controller answer so (the app does it at start-up).
void install();
}  // namespace UINavigationController_Rotate
