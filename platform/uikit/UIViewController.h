#pragma once
// A view controller: loads its view on first use (loadView, then
// viewDidLoad), gets appear/disappear calls as it comes on and leaves the
// screen, holds child controllers, and presents and dismisses a modal
// controller over the whole window. Changes apply at once; the "did" calls
// and the completion come on the main run loop when the transition ends
// (kTransitionDuration of clock time when animated, the next turn when not).
//
// A presentation is the presenting controller's, as on the phone:
//  - it covers the view that fills the window under it: the alerts and
//    sheets shown over that view go at once, as cancelled, and a full-screen
//    presentation takes that view out of the window until it is dismissed;
//  - it goes, at once and as cancelled (presentationWasCancelled), when the
//    presenting controller's view leaves its place by any road (popped,
//    covered by a push, its container closed), and when the presented
//    controller is itself dismissed: nothing presented outlives the
//    controller it was presented from.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Lifeline.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

namespace uikit {

class UINavigationController;
class UIWindow;
enum class UIStatusBarStyle;  // UIApplication.h

// Orientation masks.
enum UIInterfaceOrientationMask : unsigned long {
  UIInterfaceOrientationMaskPortrait = 1 << 1,
  UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
  UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
  UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

// How the interface stands; the mask bit of an orientation is 1 << its value.
enum class UIInterfaceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
 public:
  using Completion = std::function<void()>;
  // Length of an animated push, pop, present or dismiss, in seconds.
  static constexpr double kTransitionDuration = 0.35;

  UIViewController() = default;
  ~UIViewController() override;
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  // The view, loaded on first use.
  const UIViewPtr& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(UIViewPtr view);
  // The superview of this controller's view.
  UIResponder* nextResponder() const override;

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual unsigned long supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAllButUpsideDown; }
  virtual bool shouldAutorotate() const { return true; }
  // The interface turns to `orientation`: the application asked the top
  // controller on screen and it agreed. Called on it and its children with
  // the views already at their new size, inside the turn's animation of
  // `duration` seconds.
  virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation /*orientation*/,
                                                         double /*duration*/) {}
  // A screen's rotation answers changed: the interface turns to the way the
  // device is held now, where the screen on top agrees (as when it turns).
  static void attemptRotationToDeviceOrientation();
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual UIStatusBarStyle preferredStatusBarStyle() const;
  // Applies this controller's status-bar answers (hidden, style) to the
  // application's status bar.
  void setNeedsStatusBarAppearanceUpdate();
  // The system runs short of memory.
  virtual void didReceiveMemoryWarning() {}

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }

  // Children.
  void addChildViewController(const std::shared_ptr<UIViewController>& child);
  void removeFromParentViewController();
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
  std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
  virtual void willMoveToParentViewController(UIViewController*) {}
  virtual void didMoveToParentViewController(UIViewController*) {}
  // The nearest navigation controller above (or this one).
  std::shared_ptr<UINavigationController> navigationController();

  // Modal presentation.
  void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                             const Completion& completion = nullptr);
  // Dismisses what this controller presents, or this controller itself.
  void dismissViewControllerAnimated(bool animated, const Completion& completion = nullptr);
  // Ends, at once and as cancelled, what the controllers of `tree` and of
  // the views inside it present (a view leaving its place calls it).
  static void endPresentationsIn(const UIView& tree);
  // Ends what this controller presents, at once and as cancelled, with what
  // that presents in turn; nothing when it presents nothing.
  void endPresentation();
  std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
  // What lies presented over this controller: what it presents, else what a
  // child of it on screen presents (a navigation's top screen, say), as the
  // phone takes a presentation to the screen that fills the window.
  std::shared_ptr<UIViewController> presentedOverIt() const;
  // An animated presentation or dismissal of this controller runs the
  // animator its transitioning delegate (held weakly) hands out, if any.
  std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
    return transitioningDelegate_.lock();
  }
  void setTransitioningDelegate(const std::shared_ptr<UIViewControllerTransitioningDelegate>& delegate) {
    transitioningDelegate_ = delegate;
  }
  UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }

  // Appearance, as the window or a container drives it. Containers forward
  // to the child on screen.
  virtual void beginAppearanceTransition(bool appearing, bool animated);
  virtual void endAppearanceTransition();
  bool isAppeared() const { return appearance_ == Appearance::Appeared; }
  // Between viewWillAppear and viewDidAppear (a transition in flight).
  bool isAppearing() const { return appearance_ == Appearance::Appearing; }
  // Between viewWillDisappear and viewDidDisappear.
  bool isDisappearing() const { return appearance_ == Appearance::Disappearing; }

  // Runs `work` when a transition started now ends.
  static void afterTransition(bool animated, std::function<void()> work);

 protected:
  // This controller, presented, went without an answer: what presented it
  // left its place, or the controller under it was dismissed. One that
  // reports to a delegate tells it the person cancelled.
  virtual void presentationWasCancelled() {}
  // `call` wrapped for a handler kept past this call that calls into this
  // controller (a gesture's action on one of its views, a timer): it does
  // nothing once the controller is gone and keeps it alive while it runs.
  template <typename Call>
  auto whileAlive(Call call) {
    return lifeline_.bind(this, std::move(call));
  }
  // `call` once on the main thread `seconds` from now, unless this controller
  // has gone (the one delayed call: Lifeline.h).
  template <typename Call>
  void after(double seconds, Call call) {
    lifeline_.after(this, seconds, std::move(call));
  }

 private:
  // Runs a custom presentation of `controller` or its dismissal; false
  // when its delegate hands out no animator.
  bool presentWithAnimator(const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                           const Completion& completion);
  bool dismissWithAnimator(const std::shared_ptr<UIViewController>& controller, const Completion& completion);
  // What this controller presents now covers the view filling the window
  // under this one (see the header comment).
  void coverUnderPresented();
  // The view a full-screen presentation took out goes back into the window.
  void uncover();

  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  UIViewPtr view_;
  std::string title_;
  std::vector<std::shared_ptr<UIViewController>> children_;
  std::weak_ptr<UIViewController> parent_;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  // The view this controller's full-screen presentation took out of the
  // window, and its place there.
  UIViewPtr covered_;
  std::weak_ptr<UIView> coveredWindow_;
  size_t coveredPlace_ = 0;
  std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate_;
  UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::FullScreen;
  Appearance appearance_ = Appearance::Disappeared;
  bool transitionAnimated_ = false;
  foundation::Lifeline lifeline_;
};

using UIViewControllerPtr = std::shared_ptr<UIViewController>;

}  // namespace uikit
