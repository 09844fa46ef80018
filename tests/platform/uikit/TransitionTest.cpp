/*
 * Runs modal presentations, dismissals, pushes and pops on a harness clock and checks where the
 * screens end up. A transitioning delegate hands out an animator, which moves or fades the view in
 * the context's container and then reports the outcome through completeTransition. The tests start
 * a transition, advance the clock to a chosen moment, and read lifecycle flags, superviews and
 * completion counts. In the sliding tests the animators and screens write to one log owned by the
 * delegate, so the order of their events can be compared. The last test starts a second transition
 * while the first is still running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {

// The first test stops the clock at 0.39 and then at 0.41, on either side of this duration.
constexpr double kDuration = 0.4;

// Slides the presented view up from below and back down, completing the
// context from the animation's completion (twice, to show only one counts).
class SlideAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  // The log is held by reference and belongs to the delegate that made the animator, so that
  // delegate must outlive it.
  explicit SlideAnimator(bool presenting, std::vector<std::string>& log) : presenting_(presenting), log_(log) {}

  double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return kDuration; }

  void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
    const UIViewPtr container = context->containerView();
    const auto to = context->viewControllerForKey(UITransitionContextToViewControllerKey);
    const auto from = context->viewControllerForKey(UITransitionContextFromViewControllerKey);
    // The moving view is the presented screen's in both directions: it is the "to" side when
    // presenting and the "from" side when dismissing.
    const UIViewPtr moving = presenting_ ? context->viewForKey(UITransitionContextToViewKey)
                                         : context->viewForKey(UITransitionContextFromViewKey);
    // This is the resting end of the slide: where the view will finish when presenting, and where
    // it starts when dismissing.
    const CGRect onScreen = presenting_ ? context->finalFrameForViewController(to.get())
                                        : context->initialFrameForViewController(from.get());
    CGRect below = onScreen;
    // Only y changes, so the view keeps its size and column and sits just past the container's
    // bottom edge.
    below.origin.y = container->bounds().maxY();
    if (presenting_) {
      // The start frame must be set before the animation block, or the slide would not begin from
      // below. A dismissed view is already in the container and needs neither step.
      moving->setFrame(below);
      container->addSubview(moving);
    }
    log_.push_back(presenting_ ? "present" : "dismiss");
    // The frames and the view are captured by value because the locals end with this method. The
    // completion holds its own context pointer, which keeps the context alive until the animation
    // ends.
    UIView::animateWithDuration(transitionDuration(context), [=, this] { moving->setFrame(presenting_ ? onScreen : below); },
                                [context](bool finished) {
                                  // The animation's finished flag becomes the transition's
                                  // outcome, so an interrupted slide ends as cancelled.
                                  context->completeTransition(finished);
                                  context->completeTransition(finished);
                                });
  }

  // The logged word tells a completed transition from a cancelled one, and its place in the log
  // shows that it follows the screen's own callbacks.
  void animationEnded(bool completed) override { log_.push_back(completed ? "ended" : "cancelled"); }

 private:
  bool presenting_;
  std::vector<std::string>& log_;
};

// Makes a new animator for each request, so nothing but the log carries over from a presentation
// to its dismissal.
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
  // Animators and screens keep references to this vector, so the delegate has to stay alive while
  // they can still write to it.
  std::vector<std::string> log;
};

// Logs its appearance callbacks beside the animator's entries, which lets one vector comparison
// check the order between the two.
class Screen : public UIViewController {
 public:
  explicit Screen(std::vector<std::string>& log) : log_(log) {}
  void viewDidAppear(bool) override { log_.push_back("did appear"); }
  void viewDidDisappear(bool) override { log_.push_back("did disappear"); }

 private:
  std::vector<std::string>& log_;
};

TEST(TransitionTest, ACustomModalTransitionRunsOnTheClockAndCompletesOnce) {
  // Declared first so that it is destroyed last, after the window and controllers that run on its
  // clock.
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
  // No time has passed yet: the animator is asked for and started inside the present call itself.
  EXPECT_EQ(delegate->log, std::vector<std::string>{"present"});
  EXPECT_EQ(sheet->view()->superview(), window);
  // The model holds the final frame at once; the animation is in flight.
  EXPECT_EQ(sheet->view()->frame(), window->bounds());
  // The frame already reads as final, so the layer's position animation is what shows that the
  // slide is still under way.
  EXPECT_NE(sheet->view()->layer()->animationForKey("position"), nullptr);
  // At 0.39 of 0.4 seconds neither the completion nor the appeared state may have come; the next
  // 0.02 crosses the end.
  harness.advance(kDuration - 0.01);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(sheet->isAppeared());
  harness.advance(0.02);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_EQ(root->presentedViewController(), sheet);
  // A further second gives a late duplicate completion time to show itself; the count must stay at
  // one.
  harness.advance(1);
  EXPECT_EQ(completions, 1);
  // The screen's appearance comes before the animator hears that the transition ended.
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"present", "did appear", "ended"}));

  // Cleared so that the dismissal's entries can be compared on their own.
  delegate->log.clear();
  sheet->dismissViewControllerAnimated(true, [&] { ++completions; });
  EXPECT_EQ(sheet->view()->superview(), window);  // still sliding away
  harness.advance(kDuration + 0.01);
  // The counter runs on from the presentation, so two means one completion for each direction.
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
  // The delegate could supply an animator, but an unanimated presentation must not use it; a
  // "present" entry in the log would give it away.
  root->presentViewController(sheet, false);
  harness.runUntilIdle();
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_EQ(delegate->log, std::vector<std::string>{"did appear"});  // no animator asked
  // This screen gets no transitioning delegate, so its animated presentation below takes the
  // standard transition and its duration.
  auto plain = std::make_shared<Screen>(delegate->log);
  sheet->dismissViewControllerAnimated(false);
  // The dismissal has to settle before root presents again, since the next presentation needs root
  // free.
  harness.runUntilIdle();
  root->presentViewController(plain, true);
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_TRUE(plain->isAppeared());
}

TEST(TransitionTest, ACancelledPresentationLeavesNothingPresented) {
  // Ends the transition as cancelled from inside animateTransition, before any time passes, so the
  // presentation must cope with an outcome that arrives during its own call.
  struct CancellingAnimator : UIViewControllerAnimatedTransitioning {
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return kDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
      // Adding the view first gives the cancellation something to undo; the test later expects it
      // to have no superview.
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
  // The caller's completion stands for a presentation that took place, so a cancelled one must
  // leave the flag false.
  root->presentViewController(sheet, true, [&] { completed = true; });
  harness.advance(1);
  EXPECT_FALSE(completed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  // Root has to count as appeared again, even though a presentation over it had begun.
  EXPECT_TRUE(root->isAppeared());
  EXPECT_FALSE(sheet->isAppeared());
}


// Fades the presented view in and out over its own time, as the picture
// viewer does, longer than the standard transition's.
class FadeAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  static constexpr double kFadeSeconds = 0.3;
  explicit FadeAnimator(bool presenting) : presenting_(presenting) {}
  double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return kFadeSeconds; }
  void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
    const UIViewPtr moving = context->viewForKey(presenting_ ? UITransitionContextToViewKey : UITransitionContextFromViewKey);
    if (presenting_) {
      // The view is made transparent before it joins the container, so the fade starts from
      // nothing.
      moving->setAlpha(0);
      context->containerView()->addSubview(moving);
    }
    // The completion reports true whatever the animation's flag says, so a fade that is cut short
    // still completes its transition, unlike the slide above.
    UIView::animateWithDuration(kFadeSeconds, [this, moving] { moving->setAlpha(presenting_ ? 1 : 0); },
                                [context](bool) { context->completeTransition(true); });
  }

 private:
  bool presenting_;
};

// Supplies a fade in both directions. The direction is fixed when the animator is made, so each
// request gets its own.
class FadeDelegate : public UIViewControllerTransitioningDelegate {
 public:
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController&, UIViewController&, UIViewController&) override {
    return std::make_shared<FadeAnimator>(true);
  }
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController&) override {
    return std::make_shared<FadeAnimator>(false);
  }
};

// Reduces the lifecycle flags to one word for comparing and for readable failures. "disappeared"
// is what remains when no flag is set, so a controller that was never shown reads the same as one
// that has gone.
std::string stateOf(const UIViewController& controller) {
  if (controller.isAppeared()) return "appeared";
  if (controller.isAppearing()) return "appearing";
  if (controller.isDisappearing()) return "disappearing";
  return "disappeared";
}

// A push or a pop that comes while another screen is coming or going (a
// person's tap during a transition) leaves every screen in its right state
// once the screens are still: the one on top appeared, the others gone.
TEST(TransitionTest, APushOrPopDuringATransitionEndsWithEveryScreenInItsState) {
  // Holds one case's screens. Steps receive it as an argument, so the table can be written before
  // any controller exists.
  struct Screens {
    std::shared_ptr<UINavigationController> navigation;
    UIViewControllerPtr root, pushed, second, modal;
  };
  using Step = std::function<void(Screens&)>;
  // The navigation controller is the presenter, so the modal covers the whole stack and not just
  // its top screen.
  const Step present = [](Screens& s) { s.navigation->presentViewController(s.modal, true); };
  const Step dismiss = [](Screens& s) { s.navigation->dismissViewControllerAnimated(true); };
  const Step push = [](Screens& s) { s.navigation->pushViewController(s.pushed, true); };
  const Step pushSecond = [](Screens& s) { s.navigation->pushViewController(s.second, true); };
  const Step pop = [](Screens& s) { s.navigation->popViewControllerAnimated(true); };
  struct Case {
    const char* name;
    bool fades;        // the modal screen fades as the picture viewer does
    bool startsShown;  // the modal screen is up before the first step
    // These run and settle before the tested pair. The last case pushes here, so that its pop has
    // a screen to remove.
    std::vector<Step> before;
    Step first;
    Step during;
    // Members are named by pointer because the controllers are made anew for each case, after this
    // table is built.
    std::vector<std::pair<UIViewControllerPtr Screens::*, const char*>> want;
  };
  // A modal that stays up hides the whole stack, so in "push during a presentation" the modal is
  // wanted as appeared and both pushed and root as disappeared. When the modal is leaving instead,
  // the pushed screen is the one that must appear.
  const Case cases[] = {
      {"push during a presentation", false, false, {}, present, push,
       {{&Screens::modal, "appeared"}, {&Screens::pushed, "disappeared"}, {&Screens::root, "disappeared"}}},
      {"push during a dismissal", false, true, {}, dismiss, push,
       {{&Screens::pushed, "appeared"}, {&Screens::root, "disappeared"}, {&Screens::modal, "disappeared"}}},
      {"push during a fading dismissal", true, true, {}, dismiss, push,
       {{&Screens::pushed, "appeared"}, {&Screens::root, "disappeared"}, {&Screens::modal, "disappeared"}}},
      {"push during a fading presentation", true, false, {}, present, push,
       {{&Screens::modal, "appeared"}, {&Screens::pushed, "disappeared"}, {&Screens::root, "disappeared"}}},
      {"push during a push", false, false, {}, push, pushSecond,
       {{&Screens::second, "appeared"}, {&Screens::pushed, "disappeared"}, {&Screens::root, "disappeared"}}},
      {"pop during a push", false, false, {}, push, pop,
       {{&Screens::root, "appeared"}, {&Screens::pushed, "disappeared"}}},
      {"presentation during a push", false, false, {}, push, present,
       {{&Screens::modal, "appeared"}, {&Screens::pushed, "disappeared"}, {&Screens::root, "disappeared"}}},
      {"pop during a dismissal", false, true, {push}, dismiss, pop,
       {{&Screens::root, "appeared"}, {&Screens::pushed, "disappeared"}, {&Screens::modal, "disappeared"}}},
  };
  for (const Case& c : cases) {
    supporttest::AppHarness harness;
    Screens s;
    s.root = std::make_shared<UIViewController>();
    auto delegate = std::make_shared<supporttest::WindowDelegate>(s.root, supporttest::WindowDelegate::Stack::Navigation);
    harness.launch([&] { return delegate; });
    s.navigation = delegate->navigation();
    s.pushed = std::make_shared<UIViewController>();
    s.second = std::make_shared<UIViewController>();
    s.modal = std::make_shared<UIViewController>();
    // Declared outside the condition so that it lives through the whole case, including the later
    // dismissal that asks it for an animator.
    auto fade = std::make_shared<FadeDelegate>();
    if (c.fades) s.modal->setTransitioningDelegate(fade);
    for (const Step& step : c.before) step(s);
    // One second outlasts the transitions used here, so what comes next starts from screens at
    // rest.
    harness.advance(1);
    if (c.startsShown) present(s);
    harness.advance(1);
    c.first(s);
    // A tenth of a second lands inside the first transition: a fade, for example, has 0.2 of its
    // 0.3 seconds left. The ignored interaction events confirm that it is still running.
    harness.advance(0.1);
    EXPECT_TRUE(UIApplication::sharedApplication().isIgnoringInteractionEvents()) << c.name;
    // The step calls the controllers directly, so ignoring touches does not hold it back.
    c.during(s);
    harness.advance(1);
    for (const auto& [screen, state] : c.want) EXPECT_EQ(stateOf(*(s.*screen)), state) << c.name;
    // Overlapping transitions must leave the ignoring of events balanced, or the app would stay
    // deaf to touches after they end.
    EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents()) << c.name;
    // Whatever is presented goes: the stack's top comes back and appears.
    if (s.navigation->presentedViewController()) {
      // Cases that end with the modal up have so far checked the stack only while hidden;
      // dismissing it shows that the top screen still recovers.
      dismiss(s);
      harness.advance(1);
      EXPECT_EQ(stateOf(*s.navigation->topViewController()), "appeared") << c.name << ", after the dismissal";
    }
  }
}

}  // namespace
}  // namespace uikit
