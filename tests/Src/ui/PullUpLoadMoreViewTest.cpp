/*
 * Scrolls and drags a list with a load-more footer and records the cursor passed to each load. The
 * footer stays hidden until handleHasNextPage brings a cursor; then a pull past the end, or with
 * preload just coming near it, starts one load with that cursor. No further load starts until the
 * owner answers with hasGetOverAndRestoreIsSuccess, which either brings the next cursor or hides
 * the footer.
 */
#include "Src/ui/PullUpLoadMoreView.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace {

using uikit::CGRectMake;

class PullUpLoadMoreViewTest : public testing::Test {
 protected:
  void attach(bool preload, double contentHeight = 2000) {
    root->addSubview(list);
    list->setContentSize({375, contentHeight});
    // Keeps the cursors in call order, so a test sees both how many loads ran and which page each
    // asked for.
    footer = PullUpLoadMoreView::initWithParentView(list, preload, [this](const std::string& id) { cursors.push_back(id); });
  }

  // A slow pull up from the end: the list follows half the finger's way past it.
  void pullUpAtTheEnd(double fingerDistance) {
    // Moves to the last offset before the bounce, 2000 - 667 = 1333 by default. The max keeps
    // content shorter than the list at 0 instead of a negative offset.
    list->setContentOffset({0, std::max(0.0, list->contentSize().height - 667)});
    list->drag({187, 600}, {187, 600 - fingerDistance}, 1.0);
  }

  supporttest::TestEnvironment env;
  uikit::UIViewPtr root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<uikit::UIScrollView> list = std::make_shared<uikit::UIScrollView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<PullUpLoadMoreView> footer;
  std::vector<std::string> cursors;
};

TEST_F(PullUpLoadMoreViewTest, HiddenUntilTheFirstPageSaysThereIsANextOne) {
  attach(false);
  EXPECT_TRUE(footer->isHidden());
  EXPECT_FALSE(footer->isWorking);
  EXPECT_EQ(footer->superview(), list);
  EXPECT_EQ(footer->center().x, 375.0 / 2);
  footer->handleHasNextPage(true, "7");
  EXPECT_FALSE(footer->isHidden());
  EXPECT_EQ(footer->frame().origin.y, 2000);
  EXPECT_EQ(footer->loadingLabel->text(), PullUpLoadMoreView::kNormalText);
  footer->handleToHidden(true);
  EXPECT_TRUE(footer->isHidden());
  footer->handleToHidden(false);
  EXPECT_FALSE(footer->isHidden());
}

TEST_F(PullUpLoadMoreViewTest, OnlyAPullPastTheThresholdLoadsAndOnlyAfterTheInsetAnimation) {
  struct Case {
    double finger;  // the list goes half of it past the end
    size_t loads;
  };
  for (const Case c : {Case{60, 0}, Case{90, 1}}) {  // 30 and 45 points past the end
    cursors.clear();
    attach(false);
    footer->handleHasNextPage(true, "7");
    pullUpAtTheEnd(c.finger);
    EXPECT_TRUE(cursors.empty()) << c.finger;
    env.advance(PullUpLoadMoreView::kInsetAnimationSeconds);
    EXPECT_EQ(cursors.size(), c.loads) << c.finger;
    // A load keeps the list open at the bottom by the threshold; a pull that falls short leaves no
    // inset.
    EXPECT_EQ(list->contentInset().bottom, c.loads ? PullUpLoadMoreView::kPullThreshold : 0) << c.finger;
    // Detached before the next row attaches a new footer to the same list, so one drag does not
    // reach two footers.
    footer->setParentView(nullptr);
    footer->removeFromSuperview();
  }
}

TEST_F(PullUpLoadMoreViewTest, AShortListWithANextPageLoadsOnAnyPull) {
  // 300 points of content do not fill the 667-point list, so its end is in view from the start. A
  // finger way of 10 is then enough, far less than the 90 a long list takes.
  attach(false, 300);
  footer->handleHasNextPage(true, "7");
  list->drag({187, 600}, {187, 590}, 0.5);
  env.advance(1);
  EXPECT_EQ(cursors, std::vector<std::string>{"7"});
}

TEST_F(PullUpLoadMoreViewTest, ReportsOutsideLoadingChangeNothing) {
  attach(false);
  footer->handleHasNextPage(true, "7");
  // During a load this report would hide the footer. Here the footer, its cursor and its page
  // count all stay.
  footer->hasGetOverAndRestoreIsSuccess(true, false, "9");
  EXPECT_EQ(footer->lastItemId, "7");
  EXPECT_FALSE(footer->isHidden());
  EXPECT_EQ(footer->numbersOfHasLoadPage, 1);
}

TEST_F(PullUpLoadMoreViewTest, TheFooterFollowsTheEndOfTheContent) {
  attach(false);
  footer->handleHasNextPage(true, "7");
  // The size change alone moves the footer; no scroll or new report is needed.
  list->setContentSize({375, 2600});
  EXPECT_EQ(footer->frame().origin.y, 2600);
}

TEST_F(PullUpLoadMoreViewTest, PreloadStartsNearTheEndWithoutAGestureAndOnlyOnceUntilTheReport) {
  attach(true);
  footer->handleHasNextPage(true, "7");
  // Leaves 201 points below the visible part. The next offset leaves exactly 200 and starts the
  // load, so the limit itself counts as near.
  list->setContentOffset({0, 2000 - 667 - 201});
  EXPECT_EQ(footer->state, PullUpLoadMoreView::kStateNormal);
  list->setContentOffset({0, 2000 - 667 - 200});
  EXPECT_EQ(footer->state, PullUpLoadMoreView::kStateLoading);
  // Goes nearer still while the load runs, which must not start a second one.
  list->setContentOffset({0, 2000 - 667 - 100});
  env.advance(1);
  EXPECT_EQ(cursors, std::vector<std::string>{"7"});
  // The new page's height is set before the report. With the offset at 1233, 3000 - 667 - 1233 =
  // 1100 points remain, so the report does not set off another preload.
  list->setContentSize({375, 3000});
  footer->hasGetOverAndRestoreIsSuccess(true, true, "8");
  EXPECT_EQ(footer->lastItemId, "8");
  EXPECT_EQ(footer->numbersOfHasLoadPage, 2);
  env.advance(1);
  EXPECT_EQ(cursors, std::vector<std::string>{"7"});
}

TEST_F(PullUpLoadMoreViewTest, ANewFirstPageRevivesAFooterHiddenForGood) {
  attach(true);
  footer->handleHasNextPage(true, "7");
  list->setContentOffset({0, 2000 - 667});
  env.advance(1);
  // Success without a next page hides the footer; only a new first page brings it back, with the
  // count again at 1.
  footer->hasGetOverAndRestoreIsSuccess(true, false, "");
  EXPECT_TRUE(footer->isHidden());
  footer->handleHasNextPage(true, "3");
  EXPECT_FALSE(footer->isHidden());
  EXPECT_EQ(footer->numbersOfHasLoadPage, 1);
  EXPECT_EQ(footer->lastItemId, "3");
}

}  // namespace
