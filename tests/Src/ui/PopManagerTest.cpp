/*
 * Exercises the toast and the wait view, which are shared objects that outlive a single test.
 * showMessage puts the toast into a given view, and advancing the harness takes it through pop-in,
 * hold and fade until it leaves that view. WaitSign objects control the wait view and its mask in
 * the key window, which stay for as long as some sign needs them. Because state carries over, each
 * test ends by letting time run until the animations are done.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "Src/ui/WaitSign.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"

using uikit::CGRect;

namespace {

const std::string kOneLine = "Saved";
const std::string kTwoLines =
    "This message is long enough that it has to wrap onto a second line of the toast box";

class PopManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    harness.launch([] { return std::make_shared<supporttest::WindowDelegate>(); });
    // The key window exists only after the launch, so the root view cannot be set where it is
    // declared.
    root = harness.keyWindow()->rootViewController()->view();
  }
  // Lets every toast and wait view finish, so the shared ones start clean.
  void TearDown() override { harness.advance(10); }

  // Members are built in order of declaration, so the app harness is there before the shared
  // objects are fetched.
  supporttest::AppHarness harness;
  uikit::UIViewPtr root;
  std::shared_ptr<PopNewView> toast = PopNewView::sharedInstance();
  PopManager& pop = PopManager::sharedInstance();
};

TEST_F(PopManagerTest, EmptyTextShowsNothing) {
  pop.showMessage("", 2, root);
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_EQ(toast->message, "");
}

TEST_F(PopManagerTest, PositionsByLocation) {
  const double h = 19;  // one 14-point line, rounded up
  // Location 2 puts the top at 80 and 3 puts it at 587, while 0 and 1 centre it. Centring uses the
  // text height without the 10 points of padding: the top is (667 - 19) / 2 = 324, and the box is
  // 29 high.
  const std::vector<std::pair<int32_t, double>> locationToTop = {{2, 80}, {3, 667 - 80}, {0, (667 - h) / 2},
                                                                 {1, (667 - h) / 2}};
  for (const auto& [location, top] : locationToTop) {
    pop.showMessage(kOneLine, location, root);
    const CGRect frame = toast->frame();
    EXPECT_FLOAT_EQ(frame.origin.y, top) << location;
    EXPECT_EQ(frame.size.height, h + 10);
    EXPECT_FLOAT_EQ(frame.origin.x + frame.size.width / 2, 375.0 / 2);
    EXPECT_EQ(toast->superview(), root);
  }
  EXPECT_EQ(toast->messageLabel->text(), kOneLine);
  EXPECT_EQ(toast->layer()->cornerRadius(), 5);
  EXPECT_TRUE(toast->clipsToBounds());
}

// A toast only tells: a finger on it reaches what lies beneath.
TEST_F(PopManagerTest, TapsOnTheToastReachWhatLiesBeneath) {
  pop.showMessage(kOneLine, 2, root);
  harness.advance(0.5);
  ASSERT_EQ(toast->superview(), root);
  auto button = std::make_shared<uikit::UIButton>(toast->frame());
  int taps = 0;
  button->addTarget(nullptr, [&taps](uikit::UIControl&) { ++taps; }, uikit::UIControlEventTouchUpInside);
  // Index 0 places the button behind the toast, and it has the toast's own frame, so a tap gets to
  // it only if the toast lets touches through.
  root->insertSubview(button, 0);
  EXPECT_TRUE(harness.tap(button));
  EXPECT_EQ(taps, 1);
}

TEST_F(PopManagerTest, OneLineStaysTwoSecondsThenFades) {
  pop.showMessage(kOneLine, 2, root);
  const uikit::CAAnimation* popIn = toast->layer()->animationForKey("transform");
  ASSERT_NE(popIn, nullptr);
  EXPECT_EQ(popIn->kind, uikit::CAAnimationKind::Spring);
  EXPECT_EQ(popIn->damping, 0.3);
  // The toast counts as shown only once the pop-in has ended, not when the message is set.
  EXPECT_FALSE(toast->isShow);
  harness.advance(0.5);
  EXPECT_TRUE(toast->isShow);
  harness.advance(1.49);
  EXPECT_EQ(toast->alpha(), 1);
  harness.advance(0.01);  // 2 s: the fade starts
  // The properties take their final values as soon as the fade begins, so alpha reads 0 while the
  // toast is still in its parent. Half a second later it is removed, and alpha and transform are
  // put back for the next message.
  EXPECT_EQ(toast->alpha(), 0);
  EXPECT_EQ(toast->transform(), uikit::CGAffineTransform::makeScale(1.3, 1.3));
  EXPECT_EQ(toast->superview(), root);
  harness.advance(0.5);
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_EQ(toast->alpha(), 1);
  EXPECT_TRUE(toast->transform().isIdentity());
  EXPECT_FALSE(toast->isShow);
}

TEST_F(PopManagerTest, TwoLinesStayThreeSeconds) {
  pop.showMessage(kTwoLines, 2, root);
  // One line is 19 high, so a height of at least 20 means the text has wrapped, and it then stays
  // for three seconds.
  EXPECT_GE(toast->trueHeight, 20);
  harness.advance(2.99);
  EXPECT_EQ(toast->alpha(), 1);
  harness.advance(0.01);
  EXPECT_EQ(toast->alpha(), 0);
}

TEST_F(PopManagerTest, SecondTextReplacesWithoutPopInAndRestartsTheTime) {
  pop.showMessage(kOneLine, 2, root);
  harness.advance(1.5);
  ASSERT_TRUE(toast->isShow);
  pop.showMessage("Second", 2, root);
  EXPECT_EQ(toast->layer()->animationForKey("transform"), nullptr);  // no new pop-in
  EXPECT_TRUE(toast->transform().isIdentity());
  EXPECT_EQ(toast->messageLabel->text(), "Second");
  // The second text came at 1.5 s, so this is 3.49 s after the start and 0.01 s before the new
  // time runs out.
  harness.advance(1.99);  // past the first text's 2 s
  EXPECT_EQ(toast->alpha(), 1);
  harness.advance(0.01);
  EXPECT_EQ(toast->alpha(), 0);
}

TEST_F(PopManagerTest, LongTextWrapsAtTheScreenWidth) {
  pop.showMessage(std::string(40, 'W') + " " + std::string(40, 'W'), 2, root);
  // The box may be 355 wide and its label 335.
  EXPECT_LE(toast->frame().size.width, 375 - 20);
  EXPECT_LE(toast->messageLabel->frame().size.width, 375 - 40);
  EXPECT_GT(toast->trueHeight, 40);
}

TEST_F(PopManagerTest, TextShownDuringTheFadeStays) {
  pop.showMessage(kOneLine, 2, root);
  harness.advance(2.2);  // fading
  pop.showMessage("Again", 2, root);
  EXPECT_EQ(toast->alpha(), 1);
  // The fade began at 2 s and would end at 2.5 s. Its end must not remove the toast, which by now
  // belongs to the new text.
  harness.advance(0.3);  // the old fade's end
  EXPECT_EQ(toast->superview(), root);
  EXPECT_EQ(toast->alpha(), 1);
  harness.advance(0.5);
  EXPECT_TRUE(toast->isShow);  // popped in anew
  harness.advance(1.2);  // 2 s after the new text
  EXPECT_EQ(toast->alpha(), 0);
  harness.advance(0.5);
  EXPECT_EQ(toast->superview(), nullptr);
}

TEST_F(PopManagerTest, WaitSquareSitsCentredWithItsIndicator) {
  // The square is centred on a 375 by 667 screen, as (375 - 80) / 2 = 147.5 and (667 - 80) / 2 =
  // 293.5. The indicator sits the same way inside it: (80 - 37) / 2 = 21.5.
  EXPECT_EQ(pop.waitView->frame(), uikit::CGRectMake(147.5, 293.5, 80, 80));
  EXPECT_EQ(pop.waitView->layer()->cornerRadius(), 10);
  EXPECT_EQ(pop.myAct->frame(), uikit::CGRectMake(21.5, 21.5, 37, 37));
  EXPECT_TRUE(pop.myAct->isAnimating());
  EXPECT_EQ(pop.maskView->frame(), uikit::CGRectMake(0, 0, 1024, 1024));
}

TEST_F(PopManagerTest, TheWaitViewStaysWhileASignIsHeldAndTheMaskWhileOneAsksForIt) {
  auto window = harness.keyWindow();
  WaitSign masked(true);
  WaitSign plain;
  plain.giveBack();  // never asked for: nothing
  EXPECT_FALSE(pop.isShow);
  masked.ask();
  plain.ask();
  // Signs do not count their calls, so the single giveBack() below is enough to end this one.
  plain.ask();  // asking twice holds it once
  EXPECT_EQ(pop.waitView->superview(), window);
  EXPECT_EQ(pop.maskView->superview(), window);
  EXPECT_EQ(pop.waitView->alpha(), 0.5);
  EXPECT_EQ(pop.maskView->alpha(), 0.3);
  harness.advance(1);
  masked.giveBack();
  harness.advance(1);
  EXPECT_TRUE(pop.isShow) << "the other sign is still held";
  EXPECT_EQ(pop.waitView->superview(), window);
  EXPECT_EQ(pop.maskView->superview(), nullptr) << "no sign held asks for the mask";
  plain.giveBack();
  // The flag drops at once, while the view stays in the window until the hide animation ends 0.2 s
  // later.
  EXPECT_FALSE(pop.isShow);
  harness.advance(0.2);
  EXPECT_EQ(pop.waitView->superview(), nullptr);
}

TEST_F(PopManagerTest, ASignGoneGivesItselfBack) {
  {
    // held() returns a sign that has already asked, so the wait view is up without a further call.
    const auto sign = WaitSign::held(true);
    EXPECT_TRUE(pop.isShow);
  }
  EXPECT_FALSE(pop.isShow);
}

// A request's handlers carry its sign through worker threads; the last to
// let go may be one of them, and the wait view is still left on the main
// thread alone.
TEST_F(PopManagerTest, ACarriedSignLetGoOnAnotherThreadIsGivenBackOnTheMainThread) {
  auto sign = WaitSign::held();
  // Moving the sign into the thread leaves the test without a share, so the reset there is the
  // last release. join() makes sure it has happened before the next check.
  std::thread([carried = std::move(sign)]() mutable { carried.reset(); }).join();
  EXPECT_TRUE(pop.isShow) << "given back once the main thread runs";
  harness.runUntilIdle();
  EXPECT_FALSE(pop.isShow);
}

TEST_F(PopManagerTest, ShowDuringTheHideStaysInTheWindow) {
  auto window = harness.keyWindow();
  WaitSign masked(true);
  WaitSign plain;
  masked.ask();
  harness.advance(0.5);
  masked.giveBack();
  // Halfway through the 0.2 s hide, the second sign asks. The next advance goes past the moment
  // the old hide would have removed the view.
  harness.advance(0.1);
  plain.ask();
  harness.advance(0.2);
  EXPECT_TRUE(pop.isShow);
  EXPECT_EQ(pop.waitView->superview(), window);
  EXPECT_EQ(pop.waitView->alpha(), 0.5);
  EXPECT_EQ(pop.maskView->superview(), nullptr);  // the sign held asks for none
}

}  // namespace
