/*
 * Checks the view helpers, and the value serialiser beside them, by making a call on live objects
 * and comparing the resulting frame, offset, inset, animation or value with one worked out by
 * hand. Each test builds its own objects, so none depends on another, but inside a test later
 * expectations often rest on the state that earlier calls left. Where a test needs a
 * TestEnvironment, it is declared first and so outlives the views made after it.
 */
#include <gtest/gtest.h>

#include "Src/ui/AnimationFun.h"
#include "Src/ui/CALayerTarenLayerSize.h"
#include "Src/ui/CommonEmptyView.h"
#include "Src/ui/ConvertToNSData.h"
#include "Src/ui/CreateViewsFun.h"
#include "Src/ui/TableViewFun.h"
#include "Src/ui/UIScrollViewDovrel.h"
#include "Src/ui/UIViewTarenSize.h"
#include "tests/support/TestEnvironment.h"

using uikit::CGPointMake;
using uikit::CGRect;
using uikit::CGRectMake;
using uikit::CGSizeMake;

namespace {

// The whole frame is compared with `expected`, so a setter that also disturbs another component
// fails its row.
struct FrameEdit {
  const char* name;
  std::function<void(uikit::UIView&)> edit;
  CGRect expected;
};

TEST(TarenSizeTest, EachSetterChangesOnlyItsComponent) {
  // Four different numbers, so a helper that mixes up two components shows in the comparison.
  const CGRect start = CGRectMake(10, 20, 30, 40);
  // setRight and setBottom move the origin and keep the size: right 100 with width 30 gives x =
  // 70, bottom 100 with height 40 gives y = 60. The Add helpers work from the current value and
  // take negatives, as -5 brings top from 20 to 15.
  const std::vector<FrameEdit> cases = {
      {"setLeft", [](auto& v) { TarenSize::setLeft(v, 5); }, CGRectMake(5, 20, 30, 40)},
      {"leftAdd", [](auto& v) { TarenSize::leftAdd(v, 5); }, CGRectMake(15, 20, 30, 40)},
      {"setTop", [](auto& v) { TarenSize::setTop(v, 7); }, CGRectMake(10, 7, 30, 40)},
      {"topAdd", [](auto& v) { TarenSize::topAdd(v, -5); }, CGRectMake(10, 15, 30, 40)},
      {"setRight", [](auto& v) { TarenSize::setRight(v, 100); }, CGRectMake(70, 20, 30, 40)},
      {"setBottom", [](auto& v) { TarenSize::setBottom(v, 100); }, CGRectMake(10, 60, 30, 40)},
      {"setWidth", [](auto& v) { TarenSize::setWidth(v, 50); }, CGRectMake(10, 20, 50, 40)},
      {"widthAdd", [](auto& v) { TarenSize::widthAdd(v, 5); }, CGRectMake(10, 20, 35, 40)},
      {"setHeight", [](auto& v) { TarenSize::setHeight(v, 5); }, CGRectMake(10, 20, 30, 5)},
      {"heightAdd", [](auto& v) { TarenSize::heightAdd(v, 5); }, CGRectMake(10, 20, 30, 45)},
      {"setOrigin", [](auto& v) { TarenSize::setOrigin(v, {1, 2}); }, CGRectMake(1, 2, 30, 40)},
      {"setSize", [](auto& v) { TarenSize::setSize(v, {3, 4}); }, CGRectMake(10, 20, 3, 4)},
  };
  for (const FrameEdit& c : cases) {
    // A fresh view per row keeps one edit from carrying over into the next.
    uikit::UIView view(start);
    c.edit(view);
    EXPECT_EQ(view.frame(), c.expected) << c.name;
  }
  uikit::UIView view(start);
  EXPECT_EQ(TarenSize::right(view), 40);
  EXPECT_EQ(TarenSize::bottom(view), 60);
}

TEST(TarenLayerSizeTest, CentreReadsAndMovesTheOrigin) {
  uikit::CALayer layer;
  layer.setFrame(CGRectMake(0, 0, 10, 20));
  EXPECT_EQ(TarenLayerSize::center(layer), CGPointMake(5, 10));
  // Moving the centre keeps the size, so the origin lands at 50 - 10 / 2 = 45 and 50 - 20 / 2 =
  // 40.
  TarenLayerSize::setCenter(layer, {50, 50});
  EXPECT_EQ(layer.frame(), CGRectMake(45, 40, 10, 20));
  TarenLayerSize::setRight(layer, 100);
  EXPECT_EQ(TarenLayerSize::left(layer), 90);
}

TEST(DovrelTest, OffsetSettersKeepTheOtherAxisAndDoNotAnimate) {
  supporttest::TestEnvironment env;
  uikit::UIScrollView scroll(CGRectMake(0, 0, 100, 100));
  // The x offset is not zero, so a vertical setter that resets the other axis is noticed.
  scroll.setContentOffset({7, 0});
  dovrel::setContentOffsetTop(scroll, 30);
  EXPECT_EQ(scroll.contentOffset(), CGPointMake(7, 30));
  EXPECT_TRUE(scroll.layer()->animationKeys().empty());
  dovrel::contentOffsetTopAdd(scroll, 5);
  dovrel::setContentHeight(scroll, 500);
  // The content width is still 0 here, so adding 20 gives 20, and the height of 500 set just
  // before must survive.
  dovrel::contentWidthAdd(scroll, 20);
  EXPECT_EQ(dovrel::contentOffsetTop(scroll), 35);
  EXPECT_EQ(scroll.contentSize(), CGSizeMake(20, 500));
}

TEST(TableViewFunTest, OffsetLimits) {
  uikit::UIScrollView scroll(CGRectMake(0, 0, 100, 200));
  scroll.setContentSize({50, 150});  // narrower and shorter than the view
  EXPECT_EQ(TableViewFun::handleTheOffsetY(40, scroll), 0);
  // The horizontal limit is content width minus view width, 50 - 100 = -50, and it holds even when
  // negative; the vertical one above gives 0 for short content.
  EXPECT_EQ(TableViewFun::handleTheOffsetX(10, scroll), -50);
  EXPECT_EQ(TableViewFun::handleTheOffsetX(-3, scroll), 0);
  scroll.setContentSize({300, 500});
  EXPECT_EQ(TableViewFun::handleTheOffsetY(40, scroll), 40);
  // The furthest vertical offset is now 500 - 200 = 300: 40 passes unchanged, 900 is cut to 300
  // and -9 is raised to 0.
  EXPECT_EQ(TableViewFun::handleTheOffsetY(900, scroll), 300);
  EXPECT_EQ(TableViewFun::handleTheOffsetY(-9, scroll), 0);
}

TEST(TableViewFunTest, HeaderScrollInsetsFollowTheOffset) {
  uikit::UIScrollView scroll(CGRectMake(0, 0, 100, 100));
  // With a header of 40 the top inset is minus the offset up to 40 and stays at -40 beyond it. One
  // scroll view serves all rows, so their order matters: the last row expects what the row for 100
  // left.
  const std::vector<std::pair<double, double>> offsetToTopInset = {{10, -10}, {100, -40}, {-5, -40}};
  for (const auto& [offset, inset] : offsetToTopInset) {
    scroll.setContentOffset({0, offset});
    TableViewFun::tableHeaderScrollWithScrollView(scroll, 40);
    EXPECT_EQ(scroll.contentInset().top, inset) << "offset " << offset;  // -5 leaves the last value
  }
}

TEST(TableViewFunTest, FooterInsetsStickyViewAndStop) {
  supporttest::TestEnvironment env;
  uikit::UITableView table(CGRectMake(0, 0, 100, 100));
  TableViewFun::setExtraCellLineHidden(table);
  ASSERT_NE(table.tableFooterView(), nullptr);
  EXPECT_EQ(table.tableFooterView()->backgroundColor()->alpha(), 0);
  TableViewFun::handleTableView(table, {0, 0, 0, 0});
  EXPECT_EQ(table.separatorInset(), (uikit::UIEdgeInsets{0, 0, 0, 0}));
  EXPECT_EQ(table.layoutMargins(), (uikit::UIEdgeInsets{0, 0, 0, 0}));

  uikit::UIView header(CGRectMake(0, 50, 100, 20));
  table.setContentOffset({0, 80});
  // The header rests at y = 50 and sticks to the visible top once the offset passes that, so 80
  // puts it at 80. The resting place is passed in on each call because the frame itself has moved
  // by the second one, where offset 10 brings it back to 50.
  TableViewFun::handleView(header, 50, table);
  EXPECT_EQ(header.frame().origin.y, 80);
  table.setContentOffset({0, 10});
  TableViewFun::handleView(header, 50, table);
  EXPECT_EQ(header.frame().origin.y, 50);

  table.setContentSize(CGSizeMake(100, 1000));
  table.drag({50, 80}, {50, 20}, 0.1);  // a flick: the list coasts on
  // Without this the check after the stop would also pass on a list that had not been moving.
  ASSERT_TRUE(table.isDecelerating());
  TableViewFun::stopScrollWithScrllView(table);
  EXPECT_FALSE(table.isDecelerating());
  // The finger travelled 60 points from offset 10, so the list halts at 70 where the drag left it,
  // with no coasting added.
  EXPECT_EQ(table.contentOffset(), CGPointMake(0, 70));
}

TEST(CreateViewsAndAnimationFunTest, LabelFactoryAnglesAndBounce) {
  supporttest::TestEnvironment env;
  auto label = CreateViewsFun::createLabelWithFrame(CGRectMake(0, 0, 50, 20), "Hi", uikit::UIColor::redColor(), 13,
                                                   uikit::NSTextAlignment::Center);
  EXPECT_EQ(label->text(), "Hi");
  EXPECT_EQ(label->font()->pointSize(), 13);
  EXPECT_EQ(label->backgroundColor()->alpha(), 0);
  EXPECT_FLOAT_EQ(AnimationFun::degreesToRadians(180), 3.1415927f);
  EXPECT_FLOAT_EQ(AnimationFun::radiansToDegrees(3.1415927f), 180);

  uikit::UIView tab(CGRectMake(0, 0, 40, 40));
  AnimationFun::tabbarBtnAnimation(tab);
  const uikit::CAAnimation* bounce = tab.layer()->animationForKey("transform");
  ASSERT_NE(bounce, nullptr);
  EXPECT_EQ(bounce->keyframeCount, 5);
  EXPECT_EQ(bounce->duration, 0.7);
  EXPECT_EQ(bounce->options, 0x30C00u);
  // The view's own transform already has its final value, identity scale, while the bounce is
  // still attached to the layer.
  EXPECT_EQ(tab.transform(), uikit::CGAffineTransform::makeScale(1, 1));
}

TEST(CommonEmptyViewTest, NibContentFillsTheViewAndShowsTheText) {
  auto empty = std::make_shared<CommonEmptyView>(CGRectMake(0, 0, 200, 300), "Nothing here");
  ASSERT_NE(empty->customView, nullptr);
  // noticeLabel is a weak reference and is used here without a null check, so `empty` has to stay
  // alive to keep the label.
  EXPECT_EQ(empty->noticeLabel.lock()->text(), "Nothing here");
  EXPECT_EQ(empty->customView->frame(), CGRectMake(0, 0, 200, 300));
  empty->setFrame(CGRectMake(0, 0, 120, 80));
  // Runs the pending layout at once, so the content's frame can be read without a run loop turn.
  empty->layoutIfNeeded();
  EXPECT_EQ(empty->customView->frame(), CGRectMake(0, 0, 120, 80));
}

// The notice sits in the middle of any size, as wide as the screen or not.
TEST(CommonEmptyViewTest, TheNoticeKeepsTheMiddleOfTheView) {
  for (const uikit::CGSize size : {uikit::CGSize{375, 603}, uikit::CGSize{200, 300}}) {
    auto empty = std::make_shared<CommonEmptyView>(CGRectMake(0, 0, size.width, size.height), "这里空荡荡的");
    empty->layoutIfNeeded();
    const uikit::CGRect notice = empty->noticeLabel.lock()->frame();
    // The midpoint is origin plus half the size, so the label's own width drops out: a 375 by 603
    // view expects (187.5, 301.5).
    EXPECT_DOUBLE_EQ(notice.origin.x + notice.size.width / 2, size.width / 2) << size.width;
    EXPECT_DOUBLE_EQ(notice.origin.y + notice.size.height / 2, size.height / 2) << size.width;
  }
}

TEST(ConvertToNSDataTest, ValuesRoundTripAndOtherReceiversGiveNull) {
  foundation::Value list = foundation::Value::makeArray();
  list.addObject("a");
  list.addObject(7);
  const foundation::Data bytes = ConvertToNSData::convertObjToNSData(list);
  // The bytes go back in wrapped in a Value, since the reverse conversion takes any Value and has
  // to sort out the kinds it cannot read.
  EXPECT_EQ(ConvertToNSData::convertNSDataToObj(foundation::Value(bytes)), list);
  EXPECT_TRUE(ConvertToNSData::convertNSDataToObj(foundation::Value("text")).isNull());
  // This one does hold data, but bytes that do not decode; the answer is null, as for text.
  EXPECT_TRUE(ConvertToNSData::convertNSDataToObj(foundation::Value(foundation::Data{1, 2, 3})).isNull());
}

}  // namespace
