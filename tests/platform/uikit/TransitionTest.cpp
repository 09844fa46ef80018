#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {

constexpr double kDuration = 0.4;

// Slides the presented view up from below and back down, completing the
// context from the animation's completion (twice, to show only one counts).
class SlideAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  explicit SlideAnimator(bool presenting, std::vector<std::string>& log) : presenting_(presenting), log_(log) {}

  double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return kDuration; }

  void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
    const UIViewPtr container = context->containerView();
    const auto to = context->viewControllerForKey(UITransitionContextToViewControllerKey);
    const auto from = context->viewControllerForKey(UITransitionContextFromViewControllerKey);
    const UIViewPtr moving = presenting_ ? context->viewForKey(UITransitionContextToViewKey)
                                         : context->viewForKey(UITransitionContextFromViewKey);
    const CGRect onScreen = presenting_ ? context->finalFrameForViewController(to.get())
                                        : context->initialFrameForViewController(from.get());
    CGRect below = onScreen;
    below.origin.y = container->bounds().maxY();
    if (presenting_) {
      moving->setFrame(below);
      container->addSubview(moving);
    }
    log_.push_back(presenting_ ? "present" : "dismiss");
    UIView::animateWithDuration(transitionDuration(context), [=, this] { moving->setFrame(presenting_ ? onScreen : below); },
                                [context](bool finished) {
                                  context->completeTransition(finished);
                                  context->completeTransition(finished);
                                });
  }

  void animationEnded(bool completed) override { log_.push_back(completed ? "ended" : "cancelled"); }

 private:
  bool presenting_;
  std::vector<std::string>& log_;
};

class SlideDelegate : public UIViewControllerTransitioningDelegate {
 public:
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController&, UIViewController&, UIViewController&) override {
    return std::make_shared<SlideAnimator>(true, log);
  }
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController&) override {
    return std::make_shared<SlideAnimator>(false, log);
  }
  std::vector<std::string> log;
};

class Screen : public UIViewController {
 public:
  explicit Screen(std::vector<std::string>& log) : log_(log) {}
  void viewDidAppear(bool) override { log_.push_back("did appear"); }
  void viewDidDisappear(bool) override { log_.push_back("did disappear"); }

 private:
  std::vector<std::string>& log_;
};

TEST(TransitionTest, ACustomModalTransitionRunsOnTheClockAndCompletesOnce) {
  supporttest::AppHarness harness;
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto delegate = std::make_shared<SlideDelegate>();
  auto sheet = std::make_shared<Screen>(delegate->log);
  sheet->setTransitioningDelegate(delegate);
  sheet->setModalPresentationStyle(UIModalPresentationStyle::Custom);

  int completions = 0;
  root->presentViewController(sheet, true, [&] { ++completions; });
  EXPECT_EQ(delegate->log, std::vector<std::string>{"present"});
  EXPECT_EQ(sheet->view()->superview(), window);
  // The model holds the final frame at once; the animation is in flight.
  EXPECT_EQ(sheet->view()->frame(), window->bounds());
  EXPECT_NE(sheet->view()->layer()->animationForKey("position"), nullptr);
  harness.advance(kDuration - 0.01);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(sheet->isAppeared());
  harness.advance(0.02);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_EQ(root->presentedViewController(), sheet);
  harness.advance(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"present", "did appear", "ended"}));

  delegate->log.clear();
  sheet->dismissViewControllerAnimated(true, [&] { ++completions; });
  EXPECT_EQ(sheet->view()->superview(), window);  // still sliding away
  harness.advance(kDuration + 0.01);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"dismiss", "did disappear", "ended"}));
}

TEST(TransitionTest, WithoutAnAnimatorOrAnimationTheStandardTransitionRuns) {
  supporttest::AppHarness harness;
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto delegate = std::make_shared<SlideDelegate>();
  auto sheet = std::make_shared<Screen>(delegate->log);
  sheet->setTransitioningDelegate(delegate);
  root->presentViewController(sheet, false);
  harness.runUntilIdle();
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_EQ(delegate->log, std::vector<std::string>{"did appear"});  // no animator asked
  auto plain = std::make_shared<Screen>(delegate->log);
  sheet->dismissViewControllerAnimated(false);
  harness.runUntilIdle();
  root->presentViewController(plain, true);
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_TRUE(plain->isAppeared());
}

TEST(TransitionTest, ACancelledPresentationLeavesNothingPresented) {
  struct CancellingAnimator : UIViewControllerAnimatedTransitioning {
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return kDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
      context->containerView()->addSubview(context->viewForKey(UITransitionContextToViewKey));
      context->completeTransition(false);
      EXPECT_TRUE(context->transitionWasCancelled());
    }
  };
  struct Delegate : UIViewControllerTransitioningDelegate {
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        UIViewController&, UIViewController&, UIViewController&) override {
      return std::make_shared<CancellingAnimator>();
    }
  };
  supporttest::AppHarness harness;
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto delegate = std::make_shared<Delegate>();
  auto sheet = std::make_shared<UIViewController>();
  sheet->setTransitioningDelegate(delegate);
  bool completed = false;
  root->presentViewController(sheet, true, [&] { completed = true; });
  harness.advance(1);
  EXPECT_FALSE(completed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_TRUE(root->isAppeared());
  EXPECT_FALSE(sheet->isAppeared());
}

}  // namespace
}  // namespace uikit
