/*
 * Pulls a list with simulated drags and checks what the refresh header over it does to its own
 * state, the list's insets and the action count. A release past the threshold starts loading and
 * widens the top inset at once, while the action waits for the inset animation to end. Loading
 * then lasts until the owner reports with hasGetOverAndRestore or the time-out comes, and both put
 * the list back. The tests step time with env.advance, so each check belongs to a chosen moment in
 * that sequence.
 */
#include "Src/ui/PullRefreshView.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace {

using uikit::CGPointMake;
using uikit::CGRectMake;

class PullRefreshViewTest : public testing::Test {
 protected:
  void SetUp() override {
    root->addSubview(list);
    list->setContentSize({375, 2000});
  }

  // Makes the header over the list with the given default top inset.
  void attach(double topInset = 0) {
    // The inset and offset are set before the header is made, so the header meets a list already
    // at rest. With an inset of 64 that rest offset is -64.
    list->setContentInset({topInset, 0, 0, 0});
    list->setContentOffset({0, -topInset});
    header = PullRefreshView::initWithParentView(list, [this] { ++actions; });
  }

  // A slow pull (no coasting): the list follows half the finger's way past the top.
  void pull(double fingerDistance) { list->drag({187, 100}, {187, 100 + fingerDistance}, 1.0); }

  // Declared first, so it is built before the views and destroyed after them.
  supporttest::TestEnvironment env;
  uikit::UIViewPtr root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<uikit::UIScrollView> list = std::make_shared<uikit::UIScrollView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<PullRefreshView> header;
  // attach does not reset this count, so the table test zeroes it for each row.
  int actions = 0;
};

TEST_F(PullRefreshViewTest, AReleasePastTheThresholdRunsTheActionAfterTheInsetAnimationAndTheReportRestores) {
  attach();
  pull(200);  // the list is held at -100
  EXPECT_EQ(header->state, PullRefreshView::kStateLoading);
  EXPECT_EQ(header->loadingLabel->text(), PullRefreshView::kLoadingText);
  EXPECT_TRUE(header->loadingActView->isAnimating());
  EXPECT_FALSE(header->loadingActView->isHidden());
  EXPECT_TRUE(header->loadingImageView->isHidden());
  // The inset has its final value as soon as the finger lifts; only the action lags behind.
  EXPECT_EQ(list->contentInset().top, PullRefreshView::kPullThreshold);
  EXPECT_EQ(actions, 0) << "the action waits for the inset animation";
  env.advance(PullRefreshView::kInsetAnimationSeconds);
  EXPECT_EQ(actions, 1);
  env.advance(1);
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, -PullRefreshView::kPullThreshold)) << "held open by 50";

  header->hasGetOverAndRestore();
  env.advance(1);
  EXPECT_EQ(header->state, PullRefreshView::kStateNormal);
  EXPECT_EQ(header->loadingLabel->text(), PullRefreshView::kNormalText);
  EXPECT_TRUE(header->loadingActView->isHidden());
  EXPECT_EQ(list->contentInset(), uikit::UIEdgeInsets{});
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, 0));
  EXPECT_EQ(actions, 1);
}

// With an inset of 64 the list rests at -64, so the limit is -64 - 50 = -114. If the inset were
// ignored, the row that ends at -109 would load.
TEST_F(PullRefreshViewTest, TheThresholdCountsFromTheDefaultTopInset) {
  struct Case {
    double topInset;
    double finger;  // the list moves half of it past its top
    int state;
  };
  const Case cases[] = {
      {0, 90, PullRefreshView::kStateNormal},     // -45: short of -50
      {0, 110, PullRefreshView::kStateLoading},   // -55
      {64, 90, PullRefreshView::kStateNormal},    // -109: short of -114
      {64, 120, PullRefreshView::kStateLoading},  // -124
  };
  for (const Case& c : cases) {
    actions = 0;
    list->setContentInset({});
    attach(c.topInset);
    pull(c.finger);
    EXPECT_EQ(header->state, c.state) << c.topInset << " / " << c.finger;
    env.advance(2);
    EXPECT_EQ(actions, c.state == PullRefreshView::kStateLoading ? 1 : 0) << c.topInset << " / " << c.finger;
    // Loading adds the threshold to the default inset instead of replacing it: 64 + 50 = 114.
    EXPECT_EQ(list->contentInset().top,
              c.topInset + (c.state == PullRefreshView::kStateLoading ? PullRefreshView::kPullThreshold : 0));
    header->hasGetOverAndRestore();
    // The next row puts another header on the same list. The old one must stop observing first, or
    // both could answer the next drag and the action could run twice.
    header->setParentView(nullptr);
    header->removeFromSuperview();
  }
}

TEST_F(PullRefreshViewTest, ReportsOutsideLoadingChangeNothing) {
  attach(64);
  header->hasGetOverAndRestore();
  EXPECT_EQ(header->state, PullRefreshView::kStateNormal);
  // Sets the ready state without a drag, so the report is tried in a second state that is not
  // loading.
  header->handleStateReadyLoad();
  header->hasGetOverAndRestore();
  EXPECT_EQ(header->state, PullRefreshView::kStateReady);
  // Gives any animation started by the reports time to show in the inset and offset.
  env.advance(1);
  EXPECT_EQ(list->contentInset().top, 64);
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, -64));
}

TEST_F(PullRefreshViewTest, AnOwnerThatNeverReportsIsTimedOut) {
  attach();
  pull(200);
  env.advance(PullRefreshView::kLoadingTimeoutSeconds - 1);
  EXPECT_EQ(header->state, PullRefreshView::kStateLoading);
  env.advance(2);
  EXPECT_EQ(header->state, PullRefreshView::kStateNormal);
  EXPECT_EQ(list->contentInset(), uikit::UIEdgeInsets{});
  EXPECT_EQ(list->contentOffset(), CGPointMake(0, 0));
  EXPECT_EQ(actions, 1);
}

TEST_F(PullRefreshViewTest, AReportCancelsTheTimeOutSoALaterRefreshKeepsItsFullTime) {
  attach();
  pull(200);
  env.advance(30);
  header->hasGetOverAndRestore();
  // Lets the restore finish, so the second pull starts from a list at rest.
  env.advance(1);
  pull(200);
  // Counted from the first pull this is 30 + 1 + (time-out - 31), the full time-out. A timer left
  // from that pull would end the second refresh here.
  env.advance(PullRefreshView::kLoadingTimeoutSeconds - 31);
  EXPECT_EQ(header->state, PullRefreshView::kStateLoading);
  EXPECT_EQ(actions, 2);
}

TEST_F(PullRefreshViewTest, AHiddenHeaderNeverChangesState) {
  attach();
  header->handleToNoWork();
  // The same distance loads in the other tests, so only the hidden header can explain the
  // unchanged state.
  pull(200);
  EXPECT_EQ(header->state, PullRefreshView::kStateNormal);
  env.advance(2);
  EXPECT_EQ(actions, 0);
}

TEST_F(PullRefreshViewTest, TheHeaderSitsAboveTheContentCentredOnTheList) {
  attach();
  EXPECT_EQ(header->superview(), list);
  // Without this bounce, content shorter than the list could not be pulled at all.
  EXPECT_TRUE(list->alwaysBounceVertical());
  EXPECT_EQ(header->center(), CGPointMake(375.0 / 2, -PullRefreshView::kCenterAboveContent));
  EXPECT_EQ(header->loadingLabel->text(), PullRefreshView::kNormalText);
  EXPECT_TRUE(header->loadingActView->isHidden());
}

TEST_F(PullRefreshViewTest, ADetachedHeaderStopsObservingAndAGoneHeaderLeavesTheListUsable) {
  attach();
  header->setParentView(nullptr);
  pull(200);
  EXPECT_EQ(header->state, PullRefreshView::kStateNormal);
  attach();
  // The list holds its subviews, so the header is taken out before reset drops the fixture's
  // pointer. Unlike the first header it is not detached, so the next drag shows that its end
  // leaves no observer behind.
  header->removeFromSuperview();
  header.reset();
  pull(200);
  env.advance(2);
  EXPECT_EQ(actions, 0);
}

}  // namespace
