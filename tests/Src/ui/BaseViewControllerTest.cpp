/*
 * Checks what the base screen gives the screens built on it: the common look, going back and
 * delayed closing, the picture viewer's transition, the memory warning and router events. Screens
 * are mostly pushed on the navigation stack that the fixture launches, and the harness clock is
 * moved so that pushes, pops and fades finish before the stack is compared. Callbacks that count
 * their calls take the place of real requests, so a cancel shows as a higher count. The wait view
 * is read from the shared PopManager, whose state belongs to no single screen.
 */
#include "Src/ui/BaseViewController.h"

#include <gtest/gtest.h>

#include "Src/ui/PopManager.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Src/ui/BaseScreenStack.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/Wait.h"

namespace {

using uikit::CGRect;
using uikit::UIViewController;

using Screen = uitest::BaseScreen;

// Stands for the picture viewer: what the base screen recognises it by.
class FakeViewer : public UIViewController, public PicViewerAnimating {
 public:
  void startShowWithAnimationInContainerView(const uikit::UIViewPtr&) override { ++starts; }
  void endShowWithAnimationInContainerView(const uikit::UIViewPtr&) override { ++ends; }
  int starts = 0;
  int ends = 0;
};

// Records an event as its name and the value under n, and does not pass it on, so the event ends
// here.
class RouterSink : public uikit::UIView {
 public:
  void routerEventWithName(const std::string& name, const uikit::RouterUserInfo& userInfo) override {
    events.push_back(name + ":" + userInfo.values["n"].stringValue());
  }
  std::vector<std::string> events;
};

class BaseViewControllerTest : public uitest::BaseScreenStack {
 protected:
  // Moves the clock after the push, so the screen has appeared and is on top when the test gets
  // it.
  std::shared_ptr<Screen> pushScreen() {
    auto screen = push();
    harness.advance(1);
    return screen;
  }
};

TEST_F(BaseViewControllerTest, LoadsTheCommonLookAndDefaults) {
  auto screen = pushScreen();
  const CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  EXPECT_EQ(screen->view()->frame().size, bounds.size);
  EXPECT_EQ(*screen->view()->backgroundColor(), *uikit::UIColor::colorWithWhite(245.0 / 255.0, 1));
  ASSERT_NE(screen->navTopView, nullptr);
  EXPECT_EQ(screen->navTopView->frame(), (CGRect{{0, 0}, {bounds.size.width, 64}}));
  EXPECT_EQ(*screen->navTopView->backgroundColor(), *uikit::UIColor::colorWithWhite(36.0 / 255.0, 1));
  // The bar is built with the view but stays out of the view tree until drawNavTopContentView puts
  // content in it.
  EXPECT_EQ(screen->navTopView->superview(), nullptr);
  EXPECT_NE(screen->presentPicViewerAnimation, nullptr);
  EXPECT_FALSE(screen->prefersStatusBarHidden());
  EXPECT_FALSE(screen->shouldAutorotate());
  // In UIKit's orientation mask 2 is portrait, 1 shifted by the portrait value 1.
  EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
  EXPECT_EQ(screen->preferredStatusBarStyle(), uikit::UIStatusBarStyle::LightContent);
  // UIKit asks the containing controller about rotation, so the navigation controller has to give
  // the same answers as the screen.
  EXPECT_FALSE(UINavigationController_Rotate::shouldAutorotate(*delegate->navigation()));
  EXPECT_EQ(UINavigationController_Rotate::supportedInterfaceOrientations(*delegate->navigation()), 2u);
}

// The 64 high bar is 20 for the status bar and 44 for the content, which is why the content starts
// at 20. The last subview is drawn in front, so the bar has to come after the view added earlier.
TEST_F(BaseViewControllerTest, TopBarContentSitsBelowTheStatusBarAboveEarlierViews) {
  auto screen = pushScreen();
  auto earlier = std::make_shared<uikit::UIView>(CGRect{{0, 0}, {10, 10}});
  screen->view()->addSubview(earlier);
  auto content = std::make_shared<uikit::UIView>();
  screen->drawNavTopContentView(content, true);
  EXPECT_EQ(content->frame(), (CGRect{{0, 20}, {uikit::UIScreen::mainScreen().bounds().size.width, 44}}));
  EXPECT_EQ(content->superview(), screen->navTopView);
  EXPECT_EQ(screen->view()->subviews().back(), screen->navTopView);
}

TEST_F(BaseViewControllerTest, StatusBarHiddenBeforeTheAnimation) {
  auto screen = pushScreen();
  screen->handleTheStateBarAnimationDur(0, false);
  EXPECT_TRUE(screen->prefersStatusBarHidden());
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
  // The clock is not moved before the check: the status bar changes at once, even with a duration
  // of 0.3.
  screen->handleTheStateBarAnimationDur(0.3f, true);
  EXPECT_FALSE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
}

// The first call goes back without a pop: the wait view goes and the request is cancelled, yet the
// screen stays on top. The second pops but asks to keep the requests, so their cancel waits until
// the screen has left.
TEST_F(BaseViewControllerTest, GoingBackGivesTheScreensSignBackAndPopsOnlyWhenAsked) {
  auto screen = pushScreen();
  screen->screenSign().ask();
  int cancelled = 0;
  screen->screenRequests()->add([&] { ++cancelled; });
  screen->goBackWithIsPop(false, false);
  harness.advance(1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
  EXPECT_EQ(delegate->navigation()->topViewController(), screen);

  screen->screenRequests()->add([&] { ++cancelled; });
  screen->goBackWithIsPopAndIsNeedRemoveRequest(true, true, false);
  EXPECT_EQ(cancelled, 1);  // kept running while the screen leaves, as asked
  // The test still holds the screen, so this cancel comes from its leaving the stack and not from
  // its destruction.
  harness.advance(1);
  EXPECT_EQ(cancelled, 2) << "a screen gone for good takes its requests along";
  EXPECT_EQ(delegate->navigation()->topViewController(), delegate->root());
}

// A presented screen has no navigation controller to pop it from, and going back does not dismiss
// it either, even when a pop is asked for.
TEST_F(BaseViewControllerTest, AScreenOutsideANavigationControllerStays) {
  auto screen = std::make_shared<Screen>();
  screen->view();
  delegate->root()->presentViewController(screen, false);
  harness.advance(1);
  screen->goBackWithIsPop(true, true);
  harness.advance(1);
  EXPECT_EQ(delegate->root()->presentedViewController(), screen);
}

// Regression: the feedback screen's delayed close after sending popped
// whatever screen was on top by then. A screen's own delayed close closes
// that screen and never another: popped when it is on top, taken out from
// beneath the screen pushed over it meanwhile (whose wait view stays up).
TEST_F(BaseViewControllerTest, ADelayedCloseClosesOnlyItsOwnScreenWhereverItStands) {
  const auto navigation = delegate->navigation();
  using Stack = std::vector<uikit::UIViewControllerPtr>;
  const auto below = pushScreen();
  const auto onTop = pushScreen();
  onTop->leaveAfter(0.7);
  harness.advance(0.6);
  EXPECT_EQ(navigation->viewControllers(), (Stack{delegate->root(), below, onTop}));
  // The remaining 0.1 brings the delay to 0.7, and the transition time lets the pop finish before
  // the stack is compared.
  harness.advance(0.1 + UIViewController::kTransitionDuration);
  EXPECT_EQ(navigation->viewControllers(), (Stack{delegate->root(), below}));

  const auto beneath = pushScreen();
  int cancelled = 0;
  beneath->screenRequests()->add([&] { ++cancelled; });
  // The delay starts while this screen is on top, but another is pushed before it ends. The close
  // then has to take this screen out of the middle of the stack, cancel its request and leave the
  // upper one alone.
  beneath->leaveAfter(0.7);
  const auto over = std::make_shared<Screen>();
  navigation->pushViewController(over, true);
  over->screenSign().ask();
  harness.advance(1);
  EXPECT_EQ(navigation->viewControllers(), (Stack{delegate->root(), below, over}));
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(over->isAppeared());
  EXPECT_TRUE(PopManager::sharedInstance().isShow) << "the wait view of the screen on top";
  over->screenSign().giveBack();

  // The root of a stack and a screen gone from every stack stay as they are.
  std::static_pointer_cast<Screen>(delegate->root())->leaveAfter(0.1);
  // Popped before its 0.7 has passed, so the delayed close finds it in no stack. The test's
  // reference keeps the screen alive, so the close meets a living screen that has already gone.
  const auto popped = pushScreen();
  popped->leaveAfter(0.7);
  navigation->popViewControllerAnimated(false);
  harness.advance(1);
  EXPECT_EQ(navigation->viewControllers(), (Stack{delegate->root(), below, over}));
}

// The viewer is known by its PicViewerAnimating interface; for a plain controller null leaves the
// standard transition in place. One animation object serves both directions, and asking for it
// sets isDissmiss to the direction wanted.
TEST_F(BaseViewControllerTest, OnlyThePictureViewerGetsTheOwnTransition) {
  auto screen = pushScreen();
  auto plain = std::make_shared<UIViewController>();
  auto viewer = std::make_shared<FakeViewer>();
  EXPECT_EQ(screen->animationControllerForPresentedController(*plain, *screen, *screen), nullptr);
  EXPECT_EQ(screen->animationControllerForDismissedController(*plain), nullptr);
  EXPECT_EQ(screen->animationControllerForPresentedController(*viewer, *screen, *screen),
            screen->presentPicViewerAnimation);
  EXPECT_FALSE(screen->presentPicViewerAnimation->isDissmiss);
  EXPECT_EQ(screen->animationControllerForDismissedController(*viewer), screen->presentPicViewerAnimation);
  EXPECT_TRUE(screen->presentPicViewerAnimation->isDissmiss);
}

TEST_F(BaseViewControllerTest, ViewerFadesInAndOutOverTheReportedDuration) {
  auto screen = pushScreen();
  auto viewer = std::make_shared<FakeViewer>();
  viewer->setTransitioningDelegate(screen);
  int presented = 0;
  delegate->navigation()->presentViewController(viewer, true, [&] { ++presented; });
  // The viewer is told to start during the present call itself, before the clock moves.
  EXPECT_EQ(viewer->starts, 1);
  EXPECT_EQ(viewer->view()->alpha(), 1);  // the model value; the fade is in flight
  const double duration = screen->presentPicViewerAnimation->transitionDuration(nullptr);
  // Stops 0.01 short of the reported duration and then goes 0.01 past it, which pins the
  // completion to that moment. The further second shows that it does not run twice.
  harness.advance(duration - 0.01);
  EXPECT_EQ(presented, 0);
  harness.advance(0.02);
  EXPECT_EQ(presented, 1);
  harness.advance(1);
  EXPECT_EQ(presented, 1);

  int dismissed = 0;
  viewer->dismissViewControllerAnimated(true, [&] { ++dismissed; });
  EXPECT_EQ(viewer->ends, 1);
  harness.advance(duration - 0.01);
  EXPECT_EQ(dismissed, 0);
  harness.advance(0.02);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(viewer->view()->superview(), nullptr);
  EXPECT_EQ(delegate->navigation()->presentedViewController(), nullptr);
}

TEST_F(BaseViewControllerTest, MemoryWarningEmptiesOnlyTheMemoryCache) {
  peers::PictureServer server;
  ASSERT_TRUE(server.start());
  bool done = false;
  YYWebGetImage::downloadImageWithURL(server.url("red.png"),
                                      [&](const uikit::UIImagePtr&, bool, services::WebImageFromType,
                                          const std::string&) { done = true; });
  // The picture comes from a local server, so this waits for the download itself and not for the
  // harness clock.
  ASSERT_TRUE(supporttest::waitUntil([&] { return done; }));
  // Both caches need to hold something first; an empty memory cache would make the zero below
  // prove nothing.
  ASSERT_GT(YYWebGetImage::getCacheCostIsNeedMemory(true, false), 0);
  pushScreen()->didReceiveMemoryWarning();
  EXPECT_EQ(YYWebGetImage::getCacheCostIsNeedMemory(true, false), 0);
  EXPECT_GT(YYWebGetImage::getCacheCostIsNeedMemory(false, true), 0);
}

// The list and the pull view both outlive the screen here. The parent can therefore become null
// only because the departing screen cleared it, not because the list was gone.
TEST_F(BaseViewControllerTest, PullViewsLetGoOfTheirListWhenTheScreenGoes) {
  auto list = std::make_shared<uikit::UIScrollView>(CGRect{{0, 0}, {100, 300}});
  std::shared_ptr<PullRefreshView> refresh;
  {
    auto screen = std::make_shared<Screen>();
    screen->pullRefreshView = PullRefreshView::initWithParentView(list, [] {});
    refresh = screen->pullRefreshView;
    ASSERT_EQ(refresh->parentView(), list);
  }
  EXPECT_EQ(refresh->parentView(), nullptr);
  auto bare = std::make_shared<Screen>();
  bare.reset();  // neither pull view set
}

TEST_F(BaseViewControllerTest, RouterEventsTravelUpTheResponderChain) {
  auto screen = pushScreen();
  auto sink = std::make_shared<RouterSink>();
  auto middle = std::make_shared<uikit::UIView>();
  auto leaf = std::make_shared<uikit::UIView>();
  screen->view()->addSubview(sink);
  sink->addSubview(middle);
  middle->addSubview(leaf);
  uikit::RouterUserInfo info;
  info.values = foundation::Value::makeDictionary();
  info.values.setObject("7", "n");
  // The event climbs from leaf through middle, which has no handler of its own, to the sink.
  leaf->routerEventWithName("Router_ShowPraiseHeart", info);
  EXPECT_EQ(sink->events, (std::vector<std::string>{"Router_ShowPraiseHeart:7"}));

  // Nothing above handles it: dropped quietly, also past the screen.
  auto lonely = std::make_shared<uikit::UIView>();
  lonely->routerEventWithName("Router_ShowPraiseHeart", info);
  // Sent from the screen's view, which is above the sink, so it travels away from it and the sink
  // still holds one event.
  screen->view()->routerEventWithName("Router_WatchNumChange", {});
  EXPECT_EQ(sink->events.size(), 1u);
}

}  // namespace
