/*
 * Launches an application in a harness and follows its view controllers through pushes, pops,
 * presentations and dismissals. The screens and the application delegate write their events into
 * one log, so a test can compare the order across all of them; take() returns the log and empties
 * it, which separates set-up from the step under test. Events due at once are read straight after
 * a call, and later ones after the harness clock moves or the queue runs idle. Shorter tests cover
 * nibs, storyboards and the harness's own search, tap and describe helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"

namespace uikit {
namespace {

// Records its life cycle into a shared log.
class Screen : public UIViewController {
 public:
  Screen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_->push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

 protected:
  // Logged when a presentation is ended by something other than its own dismissal, such as its
  // presenter leaving. A screen that is dismissed by request does not log this.
  void presentationWasCancelled() override { log_->push_back(name_ + ".cancelled"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class TestDelegate : public supporttest::WindowDelegate {
 public:
  // The root is a recording Screen placed in a navigation stack, so its life cycle and the
  // application's events share one order.
  explicit TestDelegate(std::vector<std::string>* log)
      : supporttest::WindowDelegate(std::make_shared<Screen>("root", log), Stack::Navigation), log_(log) {}
  void applicationDidEnterBackground(UIApplication&) override { log_->push_back("background"); }
  // Returning true is what makes openURL report success for this form of the call. The source
  // application is read from the options and logged to show that it arrives intact.
  bool applicationOpenURLOptions(UIApplication&, const std::string& url, const foundation::Value& options) override {
    log_->push_back("open " + url + " from " + options[UIApplicationOpenURLOptionsSourceApplicationKey].stringValue());
    return true;
  }
  void applicationDidReceiveRemoteNotification(UIApplication&, const foundation::Value& userInfo) override {
    log_->push_back("push " + userInfo["goToType"].stringValue());
  }
  void applicationDidBecomeActive(UIApplication&) override { log_->push_back("active"); }

  // The cast is unchecked and holds because the constructor always hands over a Screen. Change
  // both together.
  std::shared_ptr<Screen> root() const { return std::static_pointer_cast<Screen>(WindowDelegate::root()); }

 private:
  std::vector<std::string>* log_;
};

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The harness makes the delegate through this factory during launch, and the fixture keeps a
    // copy so tests can reach the stack. The log already holds the launch events when a test body
    // starts.
    harness.launch([this] {
      delegate = std::make_shared<TestDelegate>(&log);
      return delegate;
    });
  }
  // Hands over the events so far and leaves an empty log. Tests also call it just to discard what
  // their set-up wrote.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  supporttest::AppHarness harness;
  std::vector<std::string> log;
  std::shared_ptr<TestDelegate> delegate;
};

TEST_F(ControllerTest, LaunchShowsTheRootOnTheKeyWindowAndBecomesActive) {
  // The root has fully appeared before the application is told that it is active.
  EXPECT_EQ(take(), (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear", "active"}));
  EXPECT_TRUE(harness.keyWindow()->isKeyWindow());
  EXPECT_EQ(delegate->root()->view()->window(), harness.keyWindow().get());
  EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);
}

TEST_F(ControllerTest, PushPopAndPopToRootWithAppearanceOnTheClock) {
  take();
  auto second = std::make_shared<Screen>("second", &log);
  auto third = std::make_shared<Screen>("third", &log);
  // An animated push changes the stack at once but splits the events. The view loads only now, not
  // when the screen was constructed, and the "will" events come inside the call. The "did" events
  // wait until the transition time has passed.
  delegate->navigation()->pushViewController(second, true);
  EXPECT_EQ(delegate->navigation()->topViewController(), second);
  EXPECT_EQ(second->navigationController(), delegate->navigation());
  EXPECT_EQ(take(), (std::vector<std::string>{"root.willDisappear", "second.load", "second.willAppear"}));
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(take(), (std::vector<std::string>{"root.didDisappear", "second.didAppear"}));

  delegate->navigation()->pushViewController(third, false);
  harness.runUntilIdle();
  take();
  // Returns the removed screens from the bottom up. The one in the middle is missing from the
  // events below because the third screen already covered it, so it has nothing to leave.
  const auto popped = delegate->navigation()->popToRootViewControllerAnimated(false);
  EXPECT_EQ(popped, (std::vector<UIViewControllerPtr>{second, third}));
  harness.runUntilIdle();
  EXPECT_EQ(take(), (std::vector<std::string>{"third.willDisappear", "root.willAppear", "third.didDisappear",
                                              "root.didAppear"}));
  EXPECT_EQ(third->parentViewController(), nullptr);
  EXPECT_EQ(delegate->navigation()->popViewControllerAnimated(false), nullptr);  // the root stays
}

TEST_F(ControllerTest, InteractivePopFollowsTheRecogniserAndItsDelegate) {
  struct Refusing : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
  };
  auto nav = delegate->navigation();
  // The bar is hidden to show that the pop gesture does not depend on it.
  nav->setNavigationBarHidden(true);
  EXPECT_FALSE(nav->performInteractivePop());  // nothing to pop at the root
  nav->pushViewController(std::make_shared<Screen>("second", &log), false);
  auto refusing = std::make_shared<Refusing>();
  nav->interactivePopGestureRecognizer()->setDelegate(refusing);
  EXPECT_FALSE(nav->performInteractivePop());
  // Replacing the refusing delegate is the only change between the refused pop and this one, so
  // the refusal must have come from the delegate.
  nav->interactivePopGestureRecognizer()->setDelegate(std::make_shared<UIGestureRecognizerDelegate>());
  EXPECT_TRUE(nav->performInteractivePop());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, PresentAndDismissRunCompletionsAfterTheTransition) {
  take();
  auto modal = std::make_shared<Screen>("modal", &log);
  bool presented = false;
  delegate->navigation()->presentViewController(modal, true, [&] { presented = true; });
  // The links between presenter and presented exist as soon as the call returns; only the
  // completion waits for the transition.
  EXPECT_EQ(delegate->navigation()->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), delegate->navigation());
  EXPECT_FALSE(presented);
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_TRUE(presented);
  EXPECT_EQ(modal->view()->window(), harness.keyWindow().get());

  bool dismissed = false;
  modal->dismissViewControllerAnimated(false, [&] { dismissed = true; });  // the presented one asks
  harness.runUntilIdle();
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(delegate->navigation()->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->window(), nullptr);
  // The navigation controller made the presentation, yet its top screen reports the return, so
  // appearance is passed on to the child that shows.
  EXPECT_EQ(log.back(), "root.didAppear");
}

TEST_F(ControllerTest, LifeCycleEventsReachTheDelegateAndTheNotificationCenter) {
  take();
  int backgroundNotes = 0;
  // The block captures a local counter by reference and the centre outlives this test, so the
  // observer has to be removed before the counter goes out of scope.
  auto token = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UIApplicationDidEnterBackgroundNotification, nullptr, nullptr, [&](const foundation::Notification&) {
        ++backgroundNotes;
      });
  auto& app = UIApplication::sharedApplication();
  app.enterBackground();
  app.enterBackground();  // already there: nothing more
  EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
  app.enterForeground();
  // Two calls to enterBackground leave one entry, as the second finds the state already reached.
  // Coming back is logged through the "active" callback.
  EXPECT_EQ(take(), (std::vector<std::string>{"background", "active"}));
  EXPECT_EQ(backgroundNotes, 1);
  foundation::NotificationCenter::defaultCenter().removeObserver(token);

  foundation::Value options = foundation::Value::makeDictionary();
  options.setObject("com.tencent.xin", UIApplicationOpenURLOptionsSourceApplicationKey);
  // The delegate implements only the form with options, so this call is answered and the next
  // returns false without adding a log entry.
  EXPECT_TRUE(app.openURL("scheme://x", options));
  EXPECT_FALSE(app.openURL("scheme://x", "com.other", foundation::Value()));  // the older form: not answered
  foundation::Value payload = foundation::Value::makeDictionary();
  // Stored as a number but read with stringValue() in the delegate, which is why the log shows
  // "push 3".
  payload.setObject(3, "goToType");
  app.receiveRemoteNotification(payload);
  EXPECT_EQ(take(), (std::vector<std::string>{"open scheme://x from com.tencent.xin", "push 3"}));
}

TEST(UINibTest, LoadsForItsOwnerTypeOnly) {
  struct Owner {
    UIViewPtr outlet;
  };
  // The loader is registered for an owner type as well as a name. It fills the owner's outlets and
  // returns the top-level views, so the outlet and the first result are the same object.
  UINib::registerNib<Owner>("Card", [](Owner& owner) {
    owner.outlet = std::make_shared<UIView>();
    return std::vector<UIViewPtr>{owner.outlet};
  });
  Owner owner;
  const auto views = UINib::loadNibNamed("Card", owner);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], owner.outlet);
  int stranger = 0;
  // The name exists, but an int is not the registered owner type. The mismatch gives an empty list
  // just as an unknown name does.
  EXPECT_TRUE(UINib::loadNibNamed("Card", stranger).empty());
  EXPECT_TRUE(UINib::loadNibNamed("Missing", owner).empty());
}

TEST_F(ControllerTest, HarnessFindsTapsAndDescribesViews) {
  auto button = std::make_shared<UIButton>(CGRectMake(10, 100, 80, 30));
  button->setTitle("Go", UIControlStateNormal);
  button->setTag(42);
  int taps = 0;
  button->addTarget(this, [&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  delegate->root()->view()->addSubview(button);

  EXPECT_EQ(harness.findViewWithTag(42), button);
  // The button's title label carries the same text, yet the search has to return the button, which
  // is what a test wants to tap.
  EXPECT_EQ(harness.findViewWithText("Go"), button);
  EXPECT_EQ(harness.findView<UIButton>(), button);
  EXPECT_TRUE(harness.tap(button));
  EXPECT_EQ(taps, 1);

  // Added after the button and as large as the window, so it lies on top and receives the touch.
  // This shows that tap() goes by what is at that point on the screen and does not call the button
  // directly.
  auto cover = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
  delegate->root()->view()->addSubview(cover);
  EXPECT_FALSE(harness.tap(button));  // covered: the touch goes elsewhere
  EXPECT_EQ(taps, 1);

  const std::string tree = harness.describe();
  EXPECT_NE(tree.find("UIWindow (0, 0, 375, 667)"), std::string::npos) << tree;
  // The leading spaces check nesting: the button must be indented by at least four spaces under
  // the window.
  EXPECT_NE(tree.find("    UIButton (10, 100, 80, 30) tag=42 \"Go\""), std::string::npos) << tree;
}

TEST(UIStoryboardTest, RegisteredScreensAreBuiltFreshAndUnknownNamesGiveNothing) {
  // The factory runs for each request, so two screens with the same identifier are separate
  // objects and share no state.
  UIStoryboard::registerViewController("Board", "Screen", [] { return std::make_shared<UIViewController>(); });
  auto board = UIStoryboard::storyboardWithName("Board");
  ASSERT_NE(board, nullptr);
  auto a = board->instantiateViewControllerWithIdentifier("Screen");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, board->instantiateViewControllerWithIdentifier("Screen"));
  EXPECT_EQ(board->instantiateViewControllerWithIdentifier("Missing"), nullptr);
  EXPECT_EQ(UIStoryboard::storyboardWithName("NoSuchBoard"), nullptr);
}

// Counts the dismissals of the alerts it is the delegate of, by index.
struct AlertLog : UIAlertViewDelegate {
  std::vector<long> dismissed;
  // Records the index and not just a count, so that a cancel, index 0 here, can be told from
  // another button.
  void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override { dismissed.push_back(index); }
};

// A presentation covers the screen it is made over, as on the phone: the
// alerts over that screen go at once, as cancelled, and a full-screen one
// takes the view filling the window out of it until it is dismissed; one
// over the full screen leaves it there.
TEST_F(ControllerTest, APresentationCoversTheScreenUnderItWithItsAlerts) {
  struct Case {
    const char* style;
    UIModalPresentationStyle modalStyle;
    // Whether the presentation takes the stack's view out of the window. It also decides what
    // happens to an alert shown later over the covered screen.
    bool takesTheViewOut;
  };
  const Case cases[] = {{"full screen", UIModalPresentationStyle::FullScreen, true},
                        {"over the full screen", UIModalPresentationStyle::OverFullScreen, false}};
  const auto nav = delegate->navigation();
  const auto window = harness.keyWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // A fresh log for each case keeps the expected list at a single entry.
    auto alertLog = std::make_shared<AlertLog>();
    auto alert = std::make_shared<UIAlertView>("确定吗", "", alertLog, "取消", std::vector<std::string>{"确定"});
    alert->showOverView(delegate->root()->view());
    auto modal = std::make_shared<Screen>("modal", &log);
    modal->setModalPresentationStyle(c.modalStyle);
    delegate->root()->presentViewController(modal, false);
    // Checked before the harness runs anything, so the alert has to go within the present call
    // itself. Its delegate hears index 0, the cancel button.
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alertLog->dismissed, std::vector<long>{0});
    EXPECT_EQ(nav->view()->window() == nullptr, c.takesTheViewOut);
    EXPECT_EQ(modal->view()->window(), window.get());
    // An alert put up over the covered screen goes at once when that screen
    // left the window.
    auto late = std::make_shared<UIAlertView>("还在吗", "", alertLog, "取消", std::vector<std::string>{});
    late->showOverView(delegate->root()->view());
    // Under a full-screen presentation the root's view has no window, so the alert cannot stay.
    // Over the full screen the view is still in place, and the alert shows.
    EXPECT_EQ(late->isVisible(), !c.takesTheViewOut);
    // In the second case the alert is still up and would otherwise remain while the presentation
    // is being dismissed.
    late->dismissWithClickedButtonIndex(0, false);
    harness.runUntilIdle();

    modal->dismissViewControllerAnimated(false);
    harness.runUntilIdle();
    // The window must hold the stack's view and nothing else, which covers both a view that was
    // not put back and a leftover from the presentation.
    EXPECT_EQ(window->subviews(), std::vector<UIViewPtr>{nav->view()}) << "the stack back in its place";
    EXPECT_EQ(delegate->root()->view()->window(), window.get());
  }
}

// What a screen presents is the screen's: once the screen's view leaves its
// place by any road, what it presents goes at once, as cancelled, with what
// that presents in turn, and the stack under it is in the window again.
TEST_F(ControllerTest, WhatAScreenPresentsGoesOnceTheScreenLeavesItsPlace) {
  struct Route {
    const char* name;
    // Takes `presenting` (pushed over the root) out of its place.
    std::function<void(UINavigationController&, const UIViewControllerPtr& presenting)> leave;
  };
  const Route routes[] = {
      {"covered by a push",
       [this](UINavigationController& nav, const UIViewControllerPtr&) {
         nav.pushViewController(std::make_shared<Screen>("room", &log), false);
       }},
      {"popped", [](UINavigationController& nav, const UIViewControllerPtr&) { nav.popViewControllerAnimated(false); }},
      {"its view taken out by its container",
       [](UINavigationController&, const UIViewControllerPtr& presenting) {
         presenting->view()->removeFromSuperview();
       }},
  };
  const auto nav = delegate->navigation();
  const auto window = harness.keyWindow();
  for (const Route& route : routes) {
    // Three routes with two styles give six rounds on one running application. Each round starts
    // from the root, which the pop at its end restores.
    for (const auto style : {UIModalPresentationStyle::FullScreen, UIModalPresentationStyle::OverFullScreen}) {
      SCOPED_TRACE(std::string(route.name) +
                   (style == UIModalPresentationStyle::FullScreen ? ", full screen" : ", over"));
      auto screen = std::make_shared<Screen>("screen", &log);
      // Builds a chain: the root, a pushed screen, a viewer it presents and a camera the viewer
      // presents. Removing the screen has to bring down both presentations, not just the nearest.
      nav->pushViewController(screen, false);
      auto viewer = std::make_shared<Screen>("viewer", &log);
      viewer->setModalPresentationStyle(style);
      screen->presentViewController(viewer, false);
      auto camera = std::make_shared<Screen>("camera", &log);
      viewer->presentViewController(camera, false);
      harness.runUntilIdle();
      // Drops the events of building the chain, so that only those caused by the route remain.
      take();

      route.leave(*nav, screen);
      // At once, without waiting for a transition. (The viewer disappeared
      // when the camera covered it.)
      std::vector<std::string> presented;
      // Events of the root and the pushed room differ between routes and are left out. Those of
      // the presenting screen are kept, so the exact comparison also requires that it reports
      // nothing.
      std::ranges::copy_if(take(), std::back_inserter(presented), [](const std::string& event) {
        return !event.starts_with("room.") && !event.starts_with("root.");
      });
      // The innermost presentation goes first. The camera was showing, so it disappears and is
      // then cancelled, while the viewer was already covered and is only cancelled.
      EXPECT_EQ(presented, (std::vector<std::string>{"camera.willDisappear", "camera.didDisappear", "camera.cancelled",
                                                     "viewer.cancelled"}));
      // Leaving the window is not enough: the links in both directions must be cleared too, or a
      // later presentation would find the old one still in place.
      for (const auto& gone : std::vector<UIViewControllerPtr>{viewer, camera}) {
        EXPECT_EQ(gone->view()->window(), nullptr);
        EXPECT_EQ(gone->presentingViewController(), nullptr);
      }
      EXPECT_EQ(screen->presentedViewController(), nullptr);
      EXPECT_EQ(viewer->presentedViewController(), nullptr);
      EXPECT_EQ(window->subviews(), std::vector<UIViewPtr>{nav->view()});
      // Brings the next round back to the root. After the "popped" route there is nothing left to
      // pop.
      nav->popToRootViewControllerAnimated(false);
      harness.runUntilIdle();
    }
  }
}

// Regression: dismissing a presented screen left what it presented in the
// window, over the screen beneath. Its own presentation goes with it.
TEST_F(ControllerTest, APresentedScreensOwnPresentationGoesWhenItIsDismissed) {
  const auto nav = delegate->navigation();
  const auto window = harness.keyWindow();
  auto picker = std::make_shared<Screen>("picker", &log);
  nav->presentViewController(picker, false);
  auto preview = std::make_shared<Screen>("preview", &log);
  picker->presentViewController(preview, false);
  harness.runUntilIdle();
  // Stops here if the set-up is wrong: with two full-screen presentations in a row, only the
  // topmost view is left in the window.
  ASSERT_EQ(window->subviews(), std::vector<UIViewPtr>{preview->view()});
  take();

  // The dismissal is animated, yet the links are cleared and the preview is out of the window as
  // soon as the call returns. Only the picker's own transition takes time.
  nav->dismissViewControllerAnimated(true);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(picker->presentedViewController(), nullptr);
  EXPECT_EQ(preview->presentingViewController(), nullptr);
  EXPECT_EQ(preview->view()->window(), nullptr);
  // (The picker disappeared when the preview covered it.)
  EXPECT_EQ(take(), (std::vector<std::string>{"preview.willDisappear", "preview.didDisappear", "preview.cancelled",
                                              "root.willAppear"}));
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(window->subviews(), std::vector<UIViewPtr>{nav->view()});
  // The root's second event waits for the transition to end, and no late event from the picker or
  // the preview may come with it.
  EXPECT_EQ(take(), std::vector<std::string>{"root.didAppear"});
}

}  // namespace
}  // namespace uikit
