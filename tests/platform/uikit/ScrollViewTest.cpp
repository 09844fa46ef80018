/*
 * Drives a scroll view with simulated drags, a pinch and direct calls, and checks where it comes
 * to rest and what its listeners hear. A drag returns with the finger lifted; coasting, bouncing
 * and animated scrolling then proceed as the tests advance the virtual clock. That is why offsets
 * are often read twice, before and after an advance. The recorder logs delegate calls in order and
 * can steer the view by changing the target offset or naming a view to zoom. Key-value observers
 * follow the same changes by another route.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIScrollView.h"

namespace uikit {
namespace {

// Writes down every delegate call; repeated scrolls show once per run.
struct Recorder : UIScrollViewDelegate {
  std::vector<std::string> calls;
  CGPoint releaseVelocity;
  // When set, replaces the resting offset the scroll view proposes at release.
  std::optional<CGPoint> retarget;
  UIViewPtr zoomView;
  double endZoomScale = 0;

  void note(const std::string& call) {
    // Only a run of `didScroll` is folded into one entry, because the number of frames does not
    // matter. Other calls are kept even when repeated, so a doubled end call would show up in the
    // comparison.
    if (calls.empty() || calls.back() != call || call != "didScroll") calls.push_back(call);
  }
  void scrollViewDidScroll(UIScrollView& s) override {
    note("didScroll");
    if (s.isDragging()) sawScrollWhileDragging = true;
  }
  void scrollViewWillBeginDragging(UIScrollView&) override { note("willBeginDragging"); }
  void scrollViewWillEndDragging(UIScrollView&, CGPoint velocity, CGPoint* target) override {
    note("willEndDragging");
    releaseVelocity = velocity;
    // `target` works both ways: it arrives with the proposed resting offset, and what is written
    // here is where the view goes.
    if (retarget) *target = *retarget;
  }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(UIScrollView&) override { note("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(UIScrollView&) override { note("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(UIScrollView&) override { note("didEndScrollingAnimation"); }
  UIViewPtr viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
  void scrollViewWillBeginZooming(UIScrollView&, UIView*) override { note("willBeginZooming"); }
  void scrollViewDidEndZooming(UIScrollView&, UIView*, double scale) override {
    note("didEndZooming");
    endZoomScale = scale;
  }
  bool sawScrollWhileDragging = false;
};

class ScrollViewTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll->setDelegate(recorder);
    root->addSubview(scroll);
  }

  // Declared first, so the virtual clock is in place before the views are made and outlives the
  // fixture's hold on them.
  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, AFlickPastTheThresholdCallsTheDelegateInThePlatformsOrder) {
  scroll->setContentSize(CGSizeMake(320, 3000));
  scroll->drag({160, 400}, {160, 200}, 0.2);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_NEAR(recorder->releaseVelocity.y, 1.0, 1e-4);  // 200 points in 0.2 s, per millisecond
  const double released = 200;
  // Read before the clock moves on. The offset equals the finger's full 200 points, so the
  // distance used up in passing the drag threshold is not lost.
  EXPECT_EQ(scroll->contentOffset().y, released);
  env.advance(3);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, released);
  EXPECT_TRUE(recorder->sawScrollWhileDragging);
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging",
                                      "didEndDragging(decelerate)", "willBeginDecelerating", "didScroll",
                                      "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, AShortDragUnderTheThresholdDoesNotScroll) {
  scroll->setContentSize(CGSizeMake(320, 3000));
  // Five points do not count as a drag, so not even `willBeginDragging` is sent.
  scroll->drag({160, 400}, {160, 395}, 0.2);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ScrollViewTest, PagingLandsOnAPage) {
  struct Case {
    double from, to, seconds;
    double page;
  };
  // A page is 320 wide, so half a page is 160. The slow drags of 100 and 200 points fall on either
  // side of it, while the quick one covers just 60 points in 0.1 s and turns the page by its
  // speed.
  const std::vector<Case> cases = {
      {300, 200, 1.0, 0},    // slow and short: back to the page it started on
      {300, 100, 1.0, 1},    // slow but past half a page: the next page
      {300, 240, 0.1, 1},    // short but quick: a flick turns the page
      {100, 300, 0.1, 0},    // a flick back from page 1 (started there below)
  };
  scroll->setPagingEnabled(true);
  scroll->setContentSize(CGSizeMake(320 * 4, 480));
  for (const Case& c : cases) {
    // A drag to the right goes back a page, so it has to start on page 1; from page 0 it would
    // only pull past the edge.
    if (c.from < c.to) scroll->setContentOffset({320, 0});
    scroll->drag({c.from, 240}, {c.to, 240}, c.seconds);
    env.advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(c.page * 320, 0)) << c.from << "->" << c.to;
    EXPECT_FALSE(scroll->isDecelerating());
    scroll->setContentOffset({0, 0});
  }
}

TEST_F(ScrollViewTest, AnOverscrollBouncesBackOrIsHeldAtTheEdge) {
  struct Case {
    bool bounces;
    double whileHeld;
  };
  for (const Case c : {Case{true, -100}, Case{false, 0}}) {
    // Both cases share one recorder, and a `didEndDecelerating` left from the bouncing case would
    // spoil the second.
    recorder->calls.clear();
    scroll->setBounces(c.bounces);
    scroll->setContentSize(CGSizeMake(320, 3000));
    scroll->drag({160, 100}, {160, 300}, 1.0);  // slow: no coasting
    // The finger moves 200 points beyond the top edge. With bouncing the content follows at half
    // that distance, to -100; without it the offset stays at 0.
    EXPECT_EQ(scroll->contentOffset().y, c.whileHeld) << "bounces " << c.bounces;
    env.advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    const bool decelerated = std::find(recorder->calls.begin(), recorder->calls.end(), "didEndDecelerating") !=
                             recorder->calls.end();
    // The way back from an overscroll is reported as a deceleration, so only the bouncing case
    // ends one.
    EXPECT_EQ(decelerated, c.bounces);
  }
}

TEST_F(ScrollViewTest, TheDelegateMayMoveTheTargetOffset) {
  scroll->setContentSize(CGSizeMake(320, 3000));
  recorder->retarget = CGPointMake(0, 640);
  scroll->drag({160, 400}, {160, 200}, 0.2);
  env.advance(3);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 640));
}

struct KeyPathLog : NSKeyValueObserver {
  std::vector<std::pair<std::string, foundation::Value>> changes;
  void observeValueForKeyPath(const std::string& keyPath, const void*, const foundation::Value& change,
                              void*) override {
    changes.emplace_back(keyPath, change[NSKeyValueChangeNewKey]);
  }
};

TEST_F(ScrollViewTest, ObserversHearOffsetSizeAndPanStateChanges) {
  auto log = std::make_shared<KeyPathLog>();
  for (const char* key : {"contentOffset", "contentSize", "pan.state"}) {
    // The observer reads the new value from the change, which key-value observing supplies only
    // when this option is asked for.
    scroll->addObserver(log, key, NSKeyValueObservingOptionNew, nullptr);
  }
  scroll->setContentSize(CGSizeMake(320, 1000));
  scroll->setContentSize(CGSizeMake(320, 1000));  // unchanged: no notice
  scroll->setContentOffset({0, 30});
  ASSERT_EQ(log->changes.size(), 2u);
  EXPECT_EQ(log->changes[0].first, "contentSize");
  EXPECT_EQ(NSValue::CGSizeValue(log->changes[0].second), CGSizeMake(320, 1000));
  EXPECT_EQ(log->changes[1].first, "contentOffset");
  EXPECT_EQ(NSValue::CGPointValue(log->changes[1].second), CGPointMake(0, 30));

  log->changes.clear();
  scroll->drag({160, 300}, {160, 200}, 1.0);
  std::vector<long> panStates;
  for (const auto& [key, value] : log->changes) {
    if (key == "pan.state") panStates.push_back(value.integerValue());
  }
  // Three states are needed for the look at the last but one below. How many moves lie between
  // start and end is left open, so only the ends of the list are checked.
  ASSERT_GE(panStates.size(), 3u);
  // These are UIKit's gesture states: 1 is began, 3 is ended, and 0 is possible, to which the
  // recognizer returns when it is done.
  EXPECT_EQ(panStates.front(), 1);
  EXPECT_EQ(panStates[panStates.size() - 2], 3);
  EXPECT_EQ(panStates.back(), 0);

  scroll->removeObserver(log.get(), "contentOffset");
  log->changes.clear();
  // The drag left the offset away from zero, so this is a real change, and the silence comes from
  // the removed observer.
  scroll->setContentOffset({0, 0});
  EXPECT_TRUE(log->changes.empty());
}

// A pull-down header's pattern: past the threshold on release, the insets
// grow in an animation and the list rests on the new top edge.
TEST_F(ScrollViewTest, InsetsChangedAtReleaseHoldTheListOpen) {
  struct Header : NSKeyValueObserver {
    UIScrollView* scroll = nullptr;
    int completions = 0;
    void observeValueForKeyPath(const std::string&, const void*, const foundation::Value& change, void*) override {
      // Acts only when the pan has ended (3) with the list pulled down by at least 50 points; the
      // drag below reaches -100.
      if (change[NSKeyValueChangeNewKey].integerValue() != 3 || scroll->contentOffset().y > -50) return;
      // The blocks keep a bare pointer to the header, so it must live until the animation
      // completes; the test holds it to its end.
      UIView::animateWithDuration(0.3, 0, 0, [this] { scroll->setContentInset({50, 0, 0, 0}); },
                                  [this](bool) { ++completions; });
    }
  };
  auto header = std::make_shared<Header>();
  header->scroll = scroll.get();
  // No content size is set, so there is nothing to scroll; this lets the list be pulled down all
  // the same.
  scroll->setAlwaysBounceVertical(true);
  scroll->addObserver(header, "pan.state", NSKeyValueObservingOptionNew, nullptr);
  scroll->drag({160, 100}, {160, 300}, 1.0);  // held at -100
  // The inset has its final value as soon as the animation starts, before the clock moves.
  EXPECT_EQ(scroll->contentInset().top, 50);
  env.advance(1);
  EXPECT_EQ(header->completions, 1);
  // With an inset of 50 the top edge lies at -50, so the bounce ends there and not at 0.
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -50));
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, AnimatedOffsetScrollsFrameByFrameAndEndsOnce) {
  scroll->setContentSize(CGSizeMake(320, 3000));
  scroll->setContentOffset({0, 300}, true);
  // An animated change moves nothing at once; the offset leaves 0 only when the clock runs.
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
  env.advance(0.1);
  EXPECT_GT(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentOffset().y, 300);
  env.advance(1);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));
}

TEST_F(ScrollViewTest, ZoomScalesTheZoomViewAndItsContentSize) {
  recorder->zoomView = std::make_shared<UIView>(CGRectMake(0, 0, 640, 960));
  scroll->addSubview(recorder->zoomView);
  scroll->setMinimumZoomScale(0.5);
  scroll->setMaximumZoomScale(2);
  scroll->setZoomScale(0.1);  // clamped to the minimum
  EXPECT_EQ(scroll->zoomScale(), 0.5);
  // The zoom view's 640 x 960 at half scale gives 320 x 480, for its frame and the content size
  // alike.
  EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 480));
  EXPECT_EQ(recorder->zoomView->frame(), CGRectMake(0, 0, 320, 480));

  scroll->zoomToRect(CGRectMake(320, 480, 160, 240), false);
  EXPECT_EQ(scroll->zoomScale(), 2);
  // A rect of 160 x 240 fills the 320 x 480 view at scale 2. Its centre, (400, 600) unscaled, goes
  // to the middle of the view: 800 - 160 = 640 and 1200 - 240 = 960.
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(400 * 2 - 160, 600 * 2 - 240));

  // Back to scale 1, so that a pinch by 1.5 ends at exactly 1.5, within the limits of 0.5 and 2.
  scroll->setZoomScale(1);
  recorder->calls.clear();
  // A scroll view's own coordinates start at its content offset, so the offset is added to half
  // the view's size to find the middle of what is visible.
  const CGPoint visibleMiddle{scroll->contentOffset().x + 160, scroll->contentOffset().y + 240};
  ASSERT_TRUE(TouchDriver::pinch(scroll, visibleMiddle, 1.5, 0.3));
  EXPECT_NEAR(scroll->zoomScale(), 1.5, 1e-9);
  EXPECT_NEAR(recorder->endZoomScale, 1.5, 1e-9);
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_EQ(recorder->calls.front(), "willBeginZooming");
  EXPECT_EQ(recorder->calls.back(), "didEndZooming");
}

}  // namespace
}  // namespace uikit
