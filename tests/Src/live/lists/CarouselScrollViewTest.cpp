/*
 * Drives a looping carousel through a recording delegate on a test clock. A test calls start(),
 * which attaches the delegate, puts the carousel under a root view and starts drawing with an
 * entry count; it then moves the clock, drags or taps. The delegate keeps the entry last asked for
 * in each of the three pages and the taps reported, and the checks compare these with the current
 * index. After a turn the scroll view is expected back on the middle page, at offset 375, with the
 * pages refilled around the new entry.
 */
#include "Src/live/lists/CarouselScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using uikit::CGRectMake;
using Shown = std::vector<long>;

// Labels each page with the entry it was last asked to show.
struct Owner : CarouselScrollViewDelegate {
  uikit::UIViewPtr getCarouselCellView() override {
    ++made;
    return std::make_shared<uikit::UIView>();
  }
  void refreshCarouselCell(const uikit::UIViewPtr& cell, long pageIndex) override {
    asked.push_back(pageIndex);
    // The tag less kLeftTag is the slot: 0 left, 1 middle, 2 right. shown has just these three
    // slots, so a page with another tag would write outside it.
    shown[cell->tag() - CarouselScrollView::kLeftTag] = pageIndex;
    // The colour depends on the entry, so a drawing tells entries apart: entry 1 gets red 0.5 and
    // blue 0.5.
    cell->setBackgroundColor(uikit::UIColor::colorWithRed(0.2 + 0.3 * pageIndex, 0.4, 0.8 - 0.3 * pageIndex, 1));
  }
  void carouselScrollViewHasBeenClickWithIndex(long index) override { taps.push_back(index); }

  int made = 0;
  Shown asked;
  // No entry has index -9, so a slot that was never filled cannot pass for a filled one.
  Shown shown{-9, -9, -9};
  Shown taps;
};

class CarouselScrollViewTest : public testing::Test {
 protected:
  void start(long entries) {
    // The delegate goes in before drawing starts, because the pages and their contents come from
    // it.
    carousel->setDelegate(owner);
    root->addSubview(carousel);
    carousel->startDrawWithTotalNums(entries);
  }
  void advanceOnePage() { env.advance(CarouselScrollView::kAutoPlaySeconds + 1); }
  double offset() const { return carousel->myScrollView->contentOffset().x; }

  supporttest::TestEnvironment env;
  uikit::UIViewPtr root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 375, 300));
  std::shared_ptr<CarouselScrollView> carousel = CarouselScrollView::create(CGRectMake(0, 0, 375, 125));
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(CarouselScrollViewTest, SetUpPlacesThePageControlAndNoPages) {
  EXPECT_EQ(carousel->myScrollView->frame(), CGRectMake(0, 0, 375, 125));
  EXPECT_EQ(carousel->myScrollView->contentSize().width, 375 * 3);
  EXPECT_TRUE(carousel->myScrollView->isPagingEnabled());
  // Centred across the width, (375 - 250) / 2 = 62.5, and ending 10 points above the bottom edge,
  // 125 - 20 - 10 = 95.
  EXPECT_EQ(carousel->pageControl->frame(), CGRectMake(62.5, 95, 250, 20));
  EXPECT_TRUE(carousel->myScrollView->subviews().empty());
  EXPECT_FALSE(carousel->isAutoPlaying());
}

TEST_F(CarouselScrollViewTest, ThreeEntriesTurnEverySixSecondsAndWrapAround) {
  start(3);
  EXPECT_EQ(owner->made, 3);
  // With entry 0 in the middle, the left page wraps round to the last entry, 2.
  EXPECT_EQ(owner->shown, (Shown{2, 0, 1}));
  EXPECT_EQ(offset(), 375);
  EXPECT_EQ(carousel->pageControl->numberOfPages(), 3);
  for (int tag = 10; tag <= 12; ++tag) {
    EXPECT_EQ(carousel->myScrollView->viewWithTag(tag)->frame(), CGRectMake((tag - 10) * 375, 0, 375, 125));
  }
  advanceOnePage();
  EXPECT_EQ(owner->shown, (Shown{0, 1, 2}));
  EXPECT_EQ(carousel->curPageIndex(), 1);
  EXPECT_TRUE(screens::matchesReference(*root, "lists-carousel-second-entry"));
  EXPECT_EQ(carousel->pageControl->currentPage(), 1);
  EXPECT_EQ(offset(), 375);
  advanceOnePage();
  advanceOnePage();
  EXPECT_EQ(owner->shown, (Shown{2, 0, 1}));

  // Starting again goes back to the first entry without making new pages.
  advanceOnePage();
  carousel->startDrawWithTotalNums(3);
  EXPECT_EQ(owner->made, 3);
  EXPECT_EQ(carousel->curPageIndex(), 0);
}

TEST_F(CarouselScrollViewTest, OneEntryShowsItEverywhereAndNeverTurns) {
  start(1);
  // The neighbours of a single entry wrap round to that entry itself.
  EXPECT_EQ(owner->shown, (Shown{0, 0, 0}));
  EXPECT_FALSE(carousel->isAutoPlaying());
  EXPECT_FALSE(carousel->myScrollView->isScrollEnabled());
  owner->asked.clear();
  env.advance(CarouselScrollView::kAutoPlaySeconds * 3);
  EXPECT_TRUE(owner->asked.empty());
  EXPECT_EQ(offset(), 375);
}

TEST_F(CarouselScrollViewTest, NoEntriesAsksForNoIndexAndTapsReportNothing) {
  start(0);
  EXPECT_EQ(owner->made, 3);
  EXPECT_TRUE(owner->asked.empty());
  EXPECT_FALSE(carousel->isAutoPlaying());
  env.advance(CarouselScrollView::kAutoPlaySeconds * 2);
  EXPECT_TRUE(owner->asked.empty());
  ASSERT_TRUE(uikit::TouchDriver::tap(carousel));
  EXPECT_TRUE(owner->taps.empty());
}

TEST_F(CarouselScrollViewTest, ATapReportsTheMiddleEntry) {
  start(3);
  advanceOnePage();
  ASSERT_TRUE(uikit::TouchDriver::tap(carousel));
  EXPECT_EQ(owner->taps, (Shown{1}));
}

TEST_F(CarouselScrollViewTest, DraggingHoldsTheAdvanceUntilSixSecondsAfterTheDragEnds) {
  start(3);
  env.advance(5);
  // A short drag that settles back on the middle page.
  carousel->myScrollView->drag({200, 60}, {190, 60}, 0.5);
  env.advance(0.5);
  EXPECT_EQ(carousel->curPageIndex(), 0);
  // This makes 5 seconds since the drag ended but at least 10 since the start, so a timer left
  // from the start would have turned the page by now.
  env.advance(4.5);
  EXPECT_EQ(carousel->curPageIndex(), 0) << "the timer from before the drag was stopped";
  env.advance(2);
  EXPECT_EQ(carousel->curPageIndex(), 1);
}

TEST_F(CarouselScrollViewTest, ADragToTheLeftNeighbourTurnsBack) {
  start(3);
  // The finger moves 320 points to the right and uncovers the left page, which holds entry 2 while
  // entry 0 is current.
  carousel->myScrollView->drag({50, 60}, {370, 60}, 0.3);
  env.advance(1);
  EXPECT_EQ(carousel->curPageIndex(), 2);
  EXPECT_EQ(owner->shown, (Shown{1, 2, 0}));
  EXPECT_EQ(offset(), 375);
}

}  // namespace
