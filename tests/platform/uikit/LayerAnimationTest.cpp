/*
 * Runs layer animations on a virtual clock and checks both what the layer shows midway and when
 * its delegate hears the end. A test builds an animation, adds it to the layer under a key, then
 * moves the clock with `env.advance` and reads presentation values. Stops reach a shared recorder,
 * which keeps key path, outcome and time, so one comparison covers order, count and timing. The
 * last test leaves the clock alone and renders a view to pixels to check a sublayer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {
namespace {

struct Stop {
  std::string keyPath;
  bool finished;
  double at;
  // Lets whole vectors of stops be compared; the time is compared exactly, which works only
  // because the recorder rounds it.
  bool operator==(const Stop&) const = default;
};

class Recorder : public CAAnimationDelegate {
 public:
  void animationDidStop(const CAAnimation& animation, bool finished) override {
    // Milliseconds since the test began, so times compare exactly.
    stops.push_back({animation.keyPath, finished, std::round((foundation::Clock::monotonic() - start) * 1000) / 1000});
  }
  const double start = foundation::Clock::monotonic();
  std::vector<Stop> stops;
};

class LayerAnimationTest : public testing::Test {
 protected:
  supporttest::TestEnvironment env;
  std::shared_ptr<CALayer> layer = std::make_shared<CALayer>();
  // Made after the environment, so it starts its count on the virtual clock.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(LayerAnimationTest, KeyframeValuesFollowTheirKeyTimesAndStopFinishedOnTheClock) {
  // The clock passes 0.075 s of 0.6 s, a fraction of 0.125. That is half of the first segment (0
  // to 0.25), so the value is half-way from 4 to 0, which is 2.
  CAAnimation scale = CAAnimation::keyframeAnimationWithKeyPath("transform.scale");
  scale.duration = 0.6;
  scale.values = {4.0, 0.0, 1.5, 1.0};
  scale.keyTimes = {0, 0.25, 0.7, 1};
  scale.delegate = recorder;
  layer->addAnimation(scale, "scaleAnimation");
  env.advance(0.075);  // half-way to the second key time
  EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("transform.scale")), 2.0, 1e-4);  // clock time is a large number
  EXPECT_TRUE(std::holds_alternative<std::monostate>(layer->presentationValueForKeyPath("opacity")));
  env.advance(0.5);
  EXPECT_TRUE(recorder->stops.empty());
  // The clock now reads 0.605 s, yet the stop is expected at 0.6: it is delivered at its due time,
  // not at the end of the advance.
  env.advance(0.03);
  EXPECT_EQ(recorder->stops, (std::vector<Stop>{{"transform.scale", true, 0.6}}));
  EXPECT_EQ(layer->animationForKey("scaleAnimation"), nullptr);
  env.advance(5);
  EXPECT_EQ(recorder->stops.size(), 1u);
}

TEST_F(LayerAnimationTest, AGroupMovesAlongItsPathAndFadesThenStopsOnce) {
  auto path = std::make_shared<CGPath>();
  path->moveToPoint({100, 300});
  path->addQuadCurveToPoint({40, 150}, {120, 26});
  CAAnimation flight = CAAnimation::keyframeAnimationWithKeyPath("position");
  flight.path = path;
  CAAnimation fade = CAAnimation::basicAnimationWithKeyPath("opacity");
  fade.fromValue = 1.0;
  fade.toValue = 0.0;
  CAAnimation group = CAAnimation::animationGroup();
  // The durations must be set before the next line, which copies both animations into the group.
  flight.duration = fade.duration = group.duration = 3.0;
  group.animations = {flight, fade};
  group.delegate = recorder;
  layer->addAnimation(group, "groupAnimation");

  env.advance(1.5);
  // The quadratic's midpoint: (p0 + 2c + p1) / 4.
  const CGPoint mid = std::get<CGPoint>(layer->presentationValueForKeyPath("position"));
  EXPECT_NEAR(mid.x, (100 + 80 + 120) / 4.0, 1e-4);
  EXPECT_NEAR(mid.y, (300 + 300 + 26) / 4.0, 1e-4);
  EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("opacity")), 0.5, 1e-4);
  env.advance(1.5);
  // Only the group has a delegate, so its two children add no stops of their own.
  EXPECT_EQ(recorder->stops, (std::vector<Stop>{{"", true, 3.0}}));
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(LayerAnimationTest, RemovedOrReplacedAnimationsStopUnfinishedAtOnce) {
  CAAnimation fade = CAAnimation::basicAnimationWithKeyPath("opacity");
  fade.duration = 1;
  fade.delegate = recorder;
  layer->addAnimation(fade, "fade");
  env.advance(0.2);
  layer->addAnimation(fade, "fade");  // replaces the first
  env.advance(0.2);
  layer->removeAllAnimations();
  // The copy keeps the one second duration and the delegate. Added at 0.4 s, it finishes at 1.4 s.
  CAAnimation kept = fade;
  kept.keyPath = "kept";
  kept.removedOnCompletion = false;
  layer->addAnimation(kept, "kept");
  env.advance(2);
  EXPECT_EQ(recorder->stops, (std::vector<Stop>{{"opacity", false, 0.2}, {"opacity", false, 0.4}, {"kept", true, 1.4}}));
  // With `removedOnCompletion` off, a finished animation still stays under its key.
  EXPECT_NE(layer->animationForKey("kept"), nullptr);
}

TEST_F(LayerAnimationTest, AnAnimationWaitsForItsDelayAndRepeats) {
  CAAnimation pulse = CAAnimation::basicAnimationWithKeyPath("transform.scale");
  pulse.fromValue = 1.0;
  pulse.toValue = 2.0;
  pulse.duration = 0.5;
  pulse.delay = 0.25;
  pulse.repeatCount = 3;
  pulse.delegate = recorder;
  // The rounds run from 0.25 s to 0.25 + 3 * 0.5 = 1.75 s. The last two advances reach 1.74 s and
  // 1.76 s, one on each side of that end.
  layer->addAnimation(pulse, "pulse");
  env.advance(0.2);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(layer->presentationValueForKeyPath("transform.scale")));
  env.advance(0.3);  // a half into the first round
  EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("transform.scale")), 1.5, 1e-4);
  env.advance(1.24);
  EXPECT_TRUE(recorder->stops.empty());
  env.advance(0.02);
  EXPECT_EQ(recorder->stops.size(), 1u);
}

TEST_F(LayerAnimationTest, SublayersWithContentsDrawAboveTheViewAndGoWhenRemoved) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
  view->setBackgroundColor(UIColor::whiteColor());
  auto heart = std::make_shared<CALayer>();
  heart->setFrame(CGRectMake(10, 10, 20, 20));
  heart->setContents(UIImage::imageWithColor(255, 0, 0, 255, {4, 4}));
  view->layer()->addSublayer(heart);
  EXPECT_EQ(heart->superlayer(), view->layer().get());
  // The heart covers 10 to 30 on both axes, so (20, 20) is its middle; at zero opacity the view's
  // white shows there instead.
  EXPECT_EQ(renderToImage(*view, 1)->pixelAt(20, 20), 0xff0000ffu);
  heart->setOpacity(0);
  EXPECT_EQ(renderToImage(*view, 1)->pixelAt(20, 20), 0xffffffffu);
  heart->removeFromSuperlayer();
  EXPECT_TRUE(view->layer()->sublayers().empty());
}

}  // namespace
}  // namespace uikit
