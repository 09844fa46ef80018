/*
 * Tests a tab bar joined to a paged container, both on a 375 by 600 widget. The recording owner
 * supplies titles and page views and writes down the calls it gets, so a test can check their
 * order as well as the resulting offsets. Most tests go through draw(), then tap a title, drag the
 * container or call the widget, and advance the environment's clock so that animations end before
 * the offsets are read.
 */
#include "Src/ui/MultiColumnScrollView.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using uikit::CGPointMake;
using uikit::CGRectMake;
using Calls = std::vector<std::string>;

// An owner keeping one page view per column and writing down every call.
struct Owner : MultiColumnScrollViewDelegate {
  // The pages are made up front and kept here, so a test can inspect or place a view before the
  // widget asks for it.
  explicit Owner(int columns) {
    for (int i = 0; i < columns; ++i) pages.push_back(std::make_shared<uikit::UIView>());
  }
  std::string multiColumnScrollViewStringForTabBtnAtIndex(MultiColumnScrollView&, int index) override {
    return "column" + std::to_string(index);
  }
  // The index is not checked, so the widget must ask only for columns below the count given to the
  // constructor.
  uikit::UIViewPtr multiColumnScrollViewViewForTabBtnAtIndex(MultiColumnScrollView&, int index) override {
    calls.push_back("view " + std::to_string(index));
    return pages[index];
  }
  // An " init" mark tells the move made by the first layout from later ones.
  void multiColumnScrollViewAndContainerScrollViewDidGoToIndexAndIsInit(MultiColumnScrollView&, unsigned long index,
                                                                       bool isInit) override {
    calls.push_back("goto " + std::to_string(index) + (isInit ? " init" : ""));
  }
  void multiColumnScrollViewAndTabBtnClickWithIndex(MultiColumnScrollView&, long index) override {
    calls.push_back("click " + std::to_string(index));
  }
  void multiColumnScrollViewAndTabBtnRepeatClickWithIndex(MultiColumnScrollView&, long index) override {
    calls.push_back("repeat " + std::to_string(index));
  }
  std::vector<uikit::UIViewPtr> pages;
  Calls calls;
};

class MultiColumnScrollViewTest : public testing::Test {
 protected:
  // Delegate and button width are set before the drawing call, which already asks the owner for
  // titles and the start page. A second call swaps in a new owner and widget, so the call list
  // starts empty, while the old widget stays in root below the new one.
  void draw(int columns, int start = 0, float buttonWidth = 75) {
    owner = std::make_shared<Owner>(columns);
    widget = std::make_shared<MultiColumnScrollView>(CGRectMake(0, 0, 375, 600));
    root->addSubview(widget);
    widget->setDelegate(owner);
    widget->tabBarBtnWidth = buttonWidth;
    widget->drawNowWithTotalPageNums(columns, start);
  }
  std::shared_ptr<uikit::UIButton> button(int column) const {
    // Titles carry the tag column + 10, so column 0 has tag 10. A missing tag gives null, which
    // the test with zero columns relies on.
    return std::dynamic_pointer_cast<uikit::UIButton>(widget->tabBarScrollView->viewWithTag(column + 10));
  }
  // A failed assertion here leaves only this helper; the test that called it goes on.
  void tap(int column) { ASSERT_TRUE(uikit::TouchDriver::tap(button(column))); }
  double containerOffset() const { return widget->containerScrollView->contentOffset().x; }

  // Declared first, so it is destroyed last, after the views and the owner.
  supporttest::TestEnvironment env;
  uikit::UIViewPtr root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 375, 600));
  std::shared_ptr<Owner> owner;
  std::shared_ptr<MultiColumnScrollView> widget;
};

TEST_F(MultiColumnScrollViewTest, TheLayoutCentresTheTitlesAndGoesToTheStartColumnWithoutAClick) {
  draw(3);
  // The first layout reports the move before it asks for the page view, and it asks for the start
  // column alone.
  EXPECT_EQ(owner->calls, (Calls{"goto 0 init", "view 0"}));
  // Three titles take 225 of 375 points, and half of the remaining 150 is the left margin.
  EXPECT_EQ(widget->tabBarBtnX, 75);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(button(i)->frame(), CGRectMake(75 + 75 * i, 0, 75, 44)) << i;
  EXPECT_EQ(button(1)->currentTitle(), "column1");
  EXPECT_EQ(widget->hoverView->center().x, button(0)->center().x);
  EXPECT_EQ(widget->getCurrentIndex(), 0);
  // The container gets what the 44-point tab bar leaves of 600.
  EXPECT_EQ(widget->getContainerScrollHeight(), 556);
  EXPECT_EQ(owner->pages[0]->frame(), CGRectMake(0, 0, 375, 556));
  EXPECT_EQ(owner->pages[0]->superview(), widget->containerScrollView);
  EXPECT_EQ(button(0)->titleColorForState(uikit::UIControlStateNormal), widget->tabBarBtnFontHoverColor);
  EXPECT_EQ(button(1)->titleColorForState(uikit::UIControlStateNormal), widget->tabBarBtnFontNormalColor);
  EXPECT_TRUE(screens::matchesReference(*root, "ui-multi-column"));
}

TEST_F(MultiColumnScrollViewTest, TheStartColumnIsHonouredAndOneOutOfRangeFallsBackToTheFirst) {
  draw(3, 2);
  EXPECT_EQ(owner->calls, (Calls{"goto 2 init", "view 2"}));
  EXPECT_EQ(containerOffset(), 750);
  EXPECT_EQ(owner->pages[2]->frame().origin.x, 750);
  EXPECT_EQ(widget->hoverView->center().x, button(2)->center().x);
  // Valid columns are 0 to 2, so 3 is the first one out of range.
  draw(3, 3);
  EXPECT_EQ(owner->calls, (Calls{"goto 0 init", "view 0"}));
  EXPECT_EQ(containerOffset(), 0);
}

TEST_F(MultiColumnScrollViewTest, ATapClicksAtOnceAndGoesToThePageAfterTheAnimation) {
  draw(3);
  owner->calls.clear();
  tap(1);
  // No time has passed yet: the click, the index and the marker change at once, while the owner
  // hears of the new page only when the move is over.
  EXPECT_EQ(owner->calls, (Calls{"click 1"}));
  EXPECT_EQ(widget->getCurrentIndex(), 1);
  EXPECT_EQ(widget->hoverView->center().x, button(1)->center().x);
  env.advance(MultiColumnScrollView::kMoveSeconds);
  EXPECT_EQ(owner->calls, (Calls{"click 1", "goto 1", "view 1"}));
  EXPECT_EQ(containerOffset(), 375);
  EXPECT_EQ(owner->pages[1]->frame().origin.x, 375);
}

TEST_F(MultiColumnScrollViewTest, ASwipeToANewPageClicksThenGoesThenAsksForTheView) {
  draw(3);
  owner->calls.clear();
  // The finger travels 200 points, and half a page is 187.5.
  widget->containerScrollView->drag({300, 300}, {100, 300}, 1.0);  // slow, past half a page
  env.advance(1);
  EXPECT_EQ(owner->calls, (Calls{"click 1", "goto 1", "view 1"}));
  EXPECT_EQ(widget->getCurrentIndex(), 1);
  owner->calls.clear();
  // Only 50 points this time, so the container returns to 375, and settling on the same page must
  // not reach the owner.
  widget->containerScrollView->drag({300, 300}, {250, 300}, 1.0);  // settles back on page 1
  env.advance(1);
  EXPECT_EQ(containerOffset(), 375);
  EXPECT_TRUE(owner->calls.empty());
}

TEST_F(MultiColumnScrollViewTest, TheCurrentTitleReportsRepeatsOnlyWhenAllowed) {
  draw(3);
  owner->calls.clear();
  tap(0);
  env.advance(1);
  EXPECT_TRUE(owner->calls.empty());
  // The flag is off by default, which is why the first tap on the current title went unreported.
  widget->isCanRepeatClick = true;
  tap(0);
  tap(0);
  env.advance(1);
  EXPECT_EQ(owner->calls, (Calls{"repeat 0", "repeat 0"}));
  EXPECT_EQ(containerOffset(), 0);
}

TEST_F(MultiColumnScrollViewTest, ProgrammaticTapsAndAPlacedPageViewThatStaysPut) {
  draw(3);
  // A page view that already has a parent when the widget asks for it keeps both that parent and
  // its frame.
  owner->pages[2]->setFrame(CGRectMake(1, 2, 3, 4));
  root->addSubview(owner->pages[2]);
  owner->calls.clear();
  // Column 7 does not exist among three, so the call is ignored and only column 2 shows up in the
  // list.
  widget->autoClickedTabBarWithIndex(7);
  widget->turnContainerScrollViewToPageWithIndex(2, false);
  env.runUntilIdle();
  EXPECT_EQ(owner->calls, (Calls{"click 2", "goto 2", "view 2"}));
  EXPECT_EQ(containerOffset(), 750);
  EXPECT_EQ(owner->pages[2]->frame(), CGRectMake(1, 2, 3, 4));
  EXPECT_EQ(owner->pages[2]->superview(), root);
}

TEST_F(MultiColumnScrollViewTest, AWideTabBarScrollsTheChosenTitleToTheCentreWithinItsEnds) {
  draw(6, 0, 100);
  EXPECT_EQ(widget->tabBarBtnX, 0) << "titles wider than the bar start at its left edge";
  struct Case {
    int column;
    double offset;
  };
  // Six titles make 600 points in a bar of 375, so the offset can reach 225. Column 5 has its
  // centre at 550 and would need 362.5, which is capped; column 2 needs 250 - 187.5 = 62.5; column
  // 0 would need a negative offset and stays at 0.
  for (const Case c : {Case{5, 225}, Case{2, 62.5}, Case{0, 0}}) {
    widget->autoClickedTabBarWithIndex(c.column);  // a finger could not reach every title
    env.advance(1);
    EXPECT_EQ(widget->tabBarScrollView->contentOffset(), CGPointMake(c.offset, 0)) << c.column;
  }
}

TEST_F(MultiColumnScrollViewTest, TheUnderlineStyleAndAnOwnerThatIsGone) {
  owner = std::make_shared<Owner>(2);
  widget = std::make_shared<MultiColumnScrollView>(CGRectMake(0, 0, 375, 600));
  widget->setDelegate(owner);
  widget->type = MultiColumnScrollView::kUnderlineType;
  // The fraction is cut off first: the width becomes 75, and the start (375 - 150) / 2 = 112.5
  // becomes 112. The underline is then inset by 10 on both sides.
  widget->tabBarBtnWidth = 75.7f;
  widget->drawNowWithTotalPageNums(2);
  EXPECT_EQ(widget->hoverView->frame(), CGRectMake(112 + 10, 44 - 2.5, 75 - 20, 2.5));
  // The tap runs after the test has let go of the owner, and the current column still has to
  // change.
  owner.reset();
  tap(1);
  env.advance(1);
  EXPECT_EQ(widget->getCurrentIndex(), 1);
}

TEST_F(MultiColumnScrollViewTest, OnATabletABarMarksTheTitleAndTheLinesAreAPointWide) {
  // Set before the widget is built, so that its layout already sees a tablet.
  uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::Pad);
  owner = std::make_shared<Owner>(3);
  widget = std::make_shared<MultiColumnScrollView>(CGRectMake(0, 0, 375, 600));
  root->addSubview(widget);
  widget->setDelegate(owner);
  widget->tabBarBtnWidth = 75;
  // Centring would have given 75, so a 5 afterwards shows that a start set beforehand wins.
  widget->tabBarBtnX = 5;
  widget->drawNowWithTotalPageNums(3);
  EXPECT_EQ(widget->tabBarBtnX, 5) << "the owner's start stays";
  EXPECT_EQ(button(0)->frame(), CGRectMake(5, 0, 75, 44));
  EXPECT_EQ(widget->hoverView->frame(), CGRectMake(5, 42, 75, 2)) << "under the current title";
  EXPECT_EQ(*widget->hoverView->backgroundColor(), *uikit::UIColor::colorWithRed(202 / 255.0, 40 / 255.0, 55 / 255.0, 1));
  EXPECT_EQ(widget->bottomLineView->frame(), CGRectMake(0, 44, 375, 1));
  EXPECT_EQ(*widget->bottomLineView->backgroundColor(),
            *uikit::UIColor::colorWithRed(255 / 255.0, 121 / 255.0, 0, 1));
  // Separators are recognised by their height alone; three titles have two gaps between them.
  int separators = 0;
  for (const auto& view : widget->tabBarScrollView->subviews()) {
    if (view->frame().size.height == MultiColumnScrollView::kSeparatorHeight) {
      EXPECT_EQ(view->frame().size.width, 1);
      ++separators;
    }
  }
  EXPECT_EQ(separators, 2);
}

TEST_F(MultiColumnScrollViewTest, ASliderInAPageDragsWithoutTurningThePage) {
  draw(3);
  auto slider = std::make_shared<uikit::UISlider>(CGRectMake(20, 200, 300, 40));
  // The frame is in the page's coordinates, so in the root the slider covers y from 244 to 284.
  owner->pages[0]->addSubview(slider);
  // The page lies 44 points down in the widget, which fills the root.
  EXPECT_EQ(root->hitTest(CGPointMake(170, 264)), slider);
  // The hit test itself turns the container's scrolling off when it finds a slider, before any
  // drag begins.
  EXPECT_FALSE(widget->containerScrollView->isScrollEnabled());
  // This drag covers 260 points, more than half a page, and would turn the page if the container
  // still scrolled. The same drag at y 400 does so below.
  ASSERT_TRUE(uikit::TouchDriver::pan(root, CGPointMake(300, 264), CGPointMake(40, 264), 0.3));
  env.advance(1);
  EXPECT_EQ(containerOffset(), 0);
  EXPECT_EQ(widget->getCurrentIndex(), 0);

  EXPECT_EQ(root->hitTest(CGPointMake(170, 400)), owner->pages[0]);
  EXPECT_TRUE(widget->containerScrollView->isScrollEnabled()) << "a touch elsewhere turns scrolling on again";
  ASSERT_TRUE(uikit::TouchDriver::pan(root, CGPointMake(300, 400), CGPointMake(40, 400), 0.3));
  env.advance(1);
  EXPECT_EQ(widget->getCurrentIndex(), 1);
}

TEST_F(MultiColumnScrollViewTest, ZeroColumnsMakeNoButtonsButStillTellTheOwner) {
  // With no columns the owner must not be asked for a view, as its page list is empty.
  draw(0);
  EXPECT_EQ(owner->calls, (Calls{"goto 0 init"}));
  EXPECT_EQ(button(0), nullptr);
}

}  // namespace
