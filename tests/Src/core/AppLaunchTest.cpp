/*
 * Launches the real application delegate in a headless harness and checks the state it leaves
 * behind. The service steps are swapped for recorders before the launch goes on, so their names
 * and order are the delegate's own while no service starts. Time moves only when a test advances
 * the harness, which lets the deferred steps be checked just before and just after they are due.
 * The other tests look at the window and navigation stack, the back swipe and a trip through the
 * background.
 */
#include <gtest/gtest.h>

#include "Src/core/AppDelegate.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIScreen.h"

namespace {

class AppLaunchTest : public testing::Test {
 protected:
  // Launches the app with every service step recording when it ran and what
  // the window looked like then.
  void launch() {
    // The delegate is created inside this block because its steps have to be replaced after they
    // exist and before the harness carries on with the launch.
    harness.launch([this] {
      delegate = std::static_pointer_cast<AppDelegate>(AppDelegate::create());
      // The lists are visited through pointers so that the delegate's own steps are changed, not
      // copies of them.
      for (auto* steps : {&delegate->servicesBeforeViewDraw, &delegate->deferredServices}) {
        for (AppServiceStep& step : *steps) {
          step.start = [this, name = step.name](const foundation::Value& options) {
            const auto window = delegate->window();
            // The text is worked out when the step runs, giving for instance "UserManager (no
            // window) push". A window that exists but isn't key yet counts as no window too.
            trace.push_back(name + (window && window->isKeyWindow() ? " (window shown)" : " (no window)") +
                            " " + options["origin"].stringValue());
          };
        }
      }
      return delegate;
    }, launchOptions());
  }
  static foundation::Value launchOptions() {
    foundation::Value options = foundation::Value::makeDictionary();
    // The value comes first and the key second. This "push" ends each trace entry, which shows
    // that the launch options reach the deferred steps as well.
    options.setObject("push", "origin");
    return options;
  }

  supporttest::AppHarness harness;
  std::shared_ptr<AppDelegate> delegate;
  std::vector<std::string> trace;
};

TEST_F(AppLaunchTest, ServicesStartInOrderAroundTheWindowAndTheRestComesLater) {
  launch();
  EXPECT_EQ(trace, (std::vector<std::string>{"JSPatchManager (no window) push", "UserManager (no window) push",
                                             "VelqMyObj (no window) push"}));
  // Stops just short of the delay, where the count must still be 3; the remaining 0.01 brings the
  // five deferred steps, making 8.
  harness.advance(AppDelegate::kDeferredStartDelay - 0.01);
  EXPECT_EQ(trace.size(), 3u);
  harness.advance(0.01);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "JSPatchManager (no window) push", "UserManager (no window) push", "VelqMyObj (no window) push",
                       "MHandle (window shown) push", "PushManager (window shown) push",
                       "BaiduStatistics (window shown) push", "LiveEnvironment (window shown) push",
                       "CrashReporter (window shown) push"}));
  harness.advance(10);
  EXPECT_EQ(trace.size(), 8u);  // once only
}

TEST_F(AppLaunchTest, WindowHoldsTheHiddenBarStackWithTheStoryboardHome) {
  launch();
  const auto window = harness.keyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, delegate->window());
  EXPECT_EQ(window->frame(), uikit::UIScreen::mainScreen().bounds());
  EXPECT_EQ(window->rootViewController(), delegate->rootNav);
  EXPECT_TRUE(delegate->rootNav->isNavigationBarHidden());
  // Checked fatally because the lines below dereference it.
  ASSERT_NE(delegate->homeVC, nullptr);
  EXPECT_EQ(delegate->rootNav->viewControllers(), (std::vector<uikit::UIViewControllerPtr>{delegate->homeVC}));
  EXPECT_TRUE(delegate->homeVC->isAppeared());
  EXPECT_EQ(delegate->rootNav->view()->frame(), uikit::CGRectMake(0, 0, 375, 667));
  EXPECT_EQ(delegate->userBackgrondTaskIdentifer, uikit::UIBackgroundTaskInvalid);
  EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(uikit::UIApplication::sharedApplication(),
                                                                         window.get()),
            26u);
  EXPECT_EQ(delegate->homeVC->view()->window(), window.get());
}

TEST_F(AppLaunchTest, BackSwipeWorksOnPushedScreensWithTheBarHidden) {
  launch();
  const auto nav = delegate->rootNav;
  // UIKit's own delegate for this gesture refuses the swipe while the navigation bar is hidden, so
  // the application delegate has to stand in its place.
  EXPECT_EQ(nav->interactivePopGestureRecognizer()->delegate(),
            std::static_pointer_cast<uikit::UIGestureRecognizerDelegate>(delegate));
  // Two screens on top of home make a stack of three. Two swipes pop them, and the third must be
  // refused since only the root is left.
  for (int depth = 0; depth < 2; ++depth) nav->pushViewController(std::make_shared<uikit::UIViewController>(), false);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_TRUE(nav->performInteractivePop());
  EXPECT_TRUE(nav->performInteractivePop());
  EXPECT_FALSE(nav->performInteractivePop());
  EXPECT_EQ(nav->topViewController(), delegate->homeVC);
}

// The swipe comes back only once no screen holds it: a screen letting go
// after another took hold (the one beneath finishing its leaving) leaves it
// off, and a screen gone without letting go holds nothing.
TEST_F(AppLaunchTest, TheBackSwipeIsOnOnlyWhileNoScreenHoldsIt) {
  launch();
  const auto swipe = delegate->rootNav->interactivePopGestureRecognizer();
  auto beneath = std::make_shared<uikit::UIViewController>();
  auto over = std::make_shared<uikit::UIViewController>();
  // Follows a push: the lower screen holds, the new one holds, then the lower one lets go late.
  // The swipe must stay off because the upper screen still holds it.
  AppDelegate::holdRootSwipeBack(*beneath, true);
  AppDelegate::holdRootSwipeBack(*over, true);
  AppDelegate::holdRootSwipeBack(*beneath, false);
  EXPECT_FALSE(swipe->isEnabled());
  AppDelegate::holdRootSwipeBack(*over, true);
  AppDelegate::holdRootSwipeBack(*beneath, false);
  EXPECT_FALSE(swipe->isEnabled()) << "holding twice and letting go twice change nothing";
  // This drops the only reference, so the screen is destroyed while still holding. The swipe is
  // read after one more call, and that call comes from a screen which itself holds nothing by
  // then.
  over.reset();
  AppDelegate::holdRootSwipeBack(*beneath, false);
  EXPECT_TRUE(swipe->isEnabled());
}

TEST_F(AppLaunchTest, LifeCycleLeavesWindowAndStackInPlace) {
  launch();
  // Window and stack are kept from before the round trip and compared by identity afterwards, so
  // rebuilding either on return would fail even if the new one looked the same.
  const auto window = delegate->window();
  const auto nav = delegate->rootNav;
  auto& app = uikit::UIApplication::sharedApplication();
  app.enterBackground();
  app.enterForeground();
  EXPECT_EQ(delegate->window(), window);
  EXPECT_EQ(delegate->rootNav, nav);
  EXPECT_EQ(app.applicationState(), uikit::UIApplicationState::Active);
}

}  // namespace
