// Each screen's own loading sign over the app's stack: the wait view shows
// for the screen on screen, and no screen's give-back hides another's.
#include <gtest/gtest.h>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/ScreenSign.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Src/ui/BaseScreenStack.h"

namespace {

using uikit::UIViewController;

using Screen = uitest::BaseScreen;

class ScreenSignTest : public uitest::BaseScreenStack {
 protected:
  // Runs one more second so that animations a test left behind end while the stack still exists.
  void TearDown() override { harness.advance(1); }
  // Asks for both, since isShow is only a flag and does not prove that the wait view sits in a
  // view tree.
  bool signShown() const { return pop.isShow && pop.waitView->superview() != nullptr; }

  PopManager& pop = PopManager::sharedInstance();
};

TEST_F(ScreenSignTest, ACoveredScreensGiveBackLeavesTheSignOfTheScreenOnTop) {
  const auto below = push();
  below->screenSign().ask();
  EXPECT_TRUE(signShown());
  const auto onTop = push(true);
  EXPECT_FALSE(pop.isShow) << "the covered screen's sign waits unseen as the push starts";
  onTop->screenSign().ask();
  EXPECT_TRUE(pop.isShow);
  // Two signs are held at this point. Each give-back drops only its own, so the wait view stays
  // until the second one below.
  below->screenSign().giveBack();
  harness.advance(1);
  EXPECT_TRUE(signShown()) << "the screen on top still loads";
  onTop->screenSign().giveBack();
  harness.advance(1);
  EXPECT_FALSE(pop.isShow);
  EXPECT_EQ(pop.waitView->superview(), nullptr);
}

TEST_F(ScreenSignTest, ACoveredScreenStillLoadingShowsItsSignAgainWhenItComesBack) {
  const auto below = push();
  below->screenSign().ask();
  const auto onTop = push();
  harness.advance(1);
  // The covered screen still holds its sign. What shows depends on the screen on top, not on
  // whether some sign is held.
  EXPECT_FALSE(pop.isShow);
  onTop->goBackWithIsPop(true, true);
  EXPECT_TRUE(pop.isShow) << "as the way back starts";
  harness.advance(1);
  EXPECT_TRUE(signShown()) << "the screen that went back gave its own sign back, not this one";
  EXPECT_FALSE(onTop->screenSign().isHeld());
  EXPECT_TRUE(below->screenSign().isHeld());
}

TEST_F(ScreenSignTest, ARequestsGiveBackLeavesTheScreensSignAndTakesItsMask) {
  const auto screen = push();
  // Held beside the screen's sign and not tied to a screen. Giving it back must take the mask away
  // but leave the wait view, which the screen's sign still needs.
  WaitSign request(true);
  request.ask();
  screen->screenSign().ask();
  request.giveBack();
  harness.advance(1);
  EXPECT_TRUE(signShown());
  EXPECT_EQ(pop.maskView->superview(), nullptr) << "a screen's sign asks for no mask";
  // A second ask on a sign already held. If asks were counted, the single give-back below would
  // leave the wait view up.
  screen->screenSign().ask();
  screen->screenSign().giveBack();
  EXPECT_FALSE(pop.isShow) << "asking twice holds it once";
}

TEST_F(ScreenSignTest, AScreenGoneForGoodGivesItsSignBack) {
  const auto popped = push();
  popped->screenSign().ask();
  // Nothing here calls giveBack; leaving the stack must end the sign by itself.
  delegate->navigation()->popViewControllerAnimated(true);
  harness.advance(1);
  EXPECT_FALSE(popped->screenSign().isHeld());
  EXPECT_FALSE(pop.isShow);

  const auto presented = std::make_shared<Screen>();
  delegate->navigation()->presentViewController(presented, false);
  harness.advance(1);
  presented->screenSign().ask();
  // Covers the presented screen without ending it, so its sign stays held while the wait view
  // goes.
  const auto covered = std::make_shared<Screen>();
  presented->presentViewController(covered, false);
  harness.advance(1);
  EXPECT_TRUE(presented->screenSign().isHeld()) << "a screen presenting another stays";
  EXPECT_FALSE(pop.isShow);
  // In UIKit a dismiss sent to a presenting controller closes the one it presents. This call
  // therefore removes covered and shows the sign again, and the later one on the navigation
  // removes presented itself.
  presented->dismissViewControllerAnimated(false);
  harness.advance(1);
  EXPECT_TRUE(signShown());
  delegate->navigation()->dismissViewControllerAnimated(false);
  harness.advance(1);
  EXPECT_FALSE(presented->screenSign().isHeld());
  EXPECT_FALSE(pop.isShow);
}

// The wait view reads every sign held: a screen freed while it held one
// leaves nothing behind for it to read (the sanitizers would tell).
TEST_F(ScreenSignTest, AScreenFreedWhileHoldingItsSignLeavesNothingBehind) {
  auto unseen = std::make_shared<Screen>();
  unseen->screenSign().ask();
  EXPECT_FALSE(pop.isShow) << "a screen never on screen shows no sign";
  // Drops the only reference, so the screen is destroyed while its sign is held. The ask below
  // then makes the wait view look through the held signs again.
  unseen.reset();
  const auto screen = push();
  screen->screenSign().ask();
  EXPECT_TRUE(signShown());
}

}  // namespace
