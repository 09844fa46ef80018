/*
 * Runs view changes inside animation blocks and checks two sides of the result: the view's
 * properties, which take their final values at once, and the animations recorded on its layer
 * under keys such as "opacity". Time moves only through env.advance, so each test steps the clock
 * around an expected end.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIView.h"

namespace uikit {
namespace {

class AnimationTest : public testing::Test {
 protected:
  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
};

TEST_F(AnimationTest, ValuesApplyAtOnceAndCompletionRunsWhenTheDurationHasPassed) {
  int finished = 0;
  UIView::animateWithDuration(0.5, 0.2, 0, [&] { view->setAlpha(0.25); }, [&](bool done) { finished += done; });
  EXPECT_EQ(view->alpha(), 0.25);
  ASSERT_NE(view->layer()->animationForKey("opacity"), nullptr);
  // Delay and duration add up: 0.2 + 0.5 = 0.7, so 0.69 falls just before the end and 0.71 just
  // after it.
  env.advance(0.69);
  EXPECT_EQ(finished, 0);
  env.advance(0.02);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(view->layer()->animationForKey("opacity"), nullptr);
}

TEST_F(AnimationTest, SpringAndKeyframeAnimationsRecordTheirKind) {
  UIView::animateWithDuration(0.5, 0, 0.3, 0.5, 0, [&] { view->setTransform(CGAffineTransform::identity()); },
                              nullptr);
  const CAAnimation* spring = view->layer()->animationForKey("transform");
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->kind, CAAnimationKind::Spring);
  EXPECT_EQ(spring->damping, 0.3);

  UIView::animateKeyframesWithDuration(0.7, 0, 0, [&] {
    UIView::addKeyframeWithRelativeStartTime(0, 0.5, [&] { view->setTransform(CGAffineTransform::makeScale(2, 2)); });
    UIView::addKeyframeWithRelativeStartTime(0.5, 0.5, [&] { view->setTransform(CGAffineTransform::makeScale(3, 3)); });
  }, nullptr);
  // Both keyframes change the same property, so they share one "transform" entry with a count of
  // 2, and the view keeps the last value, scale 3.
  EXPECT_EQ(view->layer()->animationForKey("transform")->keyframeCount, 2);
  EXPECT_EQ(view->transform(), CGAffineTransform::makeScale(3, 3));
}

TEST_F(AnimationTest, AnEarlierBlockEndingLeavesALaterAnimationInFlight) {
  UIView::animateWithDuration(0.2, [&] { view->setAlpha(0); });
  env.advance(0.1);
  UIView::animateWithDuration(0.2, [&] { view->setAlpha(1); });
  // The clock stands at 0.25: the first block ended at 0.2, the second runs from 0.1 to 0.3. Its
  // end must not remove the entry that the second put under the same key.
  env.advance(0.15);
  EXPECT_NE(view->layer()->animationForKey("opacity"), nullptr);
  env.advance(0.1);
  EXPECT_EQ(view->layer()->animationForKey("opacity"), nullptr);
}

TEST_F(AnimationTest, ChangesOutsideABlockAreNotAnimated) {
  view->setAlpha(0.5);
  EXPECT_TRUE(view->layer()->animationKeys().empty());
}

}  // namespace
}  // namespace uikit
