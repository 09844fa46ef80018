/*
 * Checks how a collection view places, reuses, scrolls and selects its cells, with drags and
 * glides run on a test clock. A test sets up the flow layout and the item counts first; make()
 * then builds the view, connects it to the shared Items object as both data source and delegate,
 * and lays out the root so that cells exist before anything is asked. After that the tests change
 * the offset, the data or the touches and compare frames, index paths and cell identity. The
 * custom-layout test builds its own view, because make() passes in the flow layout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UICollectionView.h"

namespace uikit {
namespace {

struct Items : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
  // One entry per section, holding that section's item count. When a test changes it after make(),
  // it must also tell the view, as the insert test does.
  std::vector<long> counts{7};
  std::vector<NSIndexPath> selected;
  std::optional<CGSize> firstItemSize;

  long numberOfSectionsInCollectionView(UICollectionView&) override { return static_cast<long>(counts.size()); }
  long collectionViewNumberOfItemsInSection(UICollectionView&, long section) override { return counts[section]; }
  UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                               const NSIndexPath& path) override {
    return view.dequeueReusableCellWithReuseIdentifier("item", path);
  }
  void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& path) override {
    selected.push_back(path);
  }
  // Only item 0 of a section can get a size of its own. An empty optional leaves the size to the
  // layout's itemSize, so while firstItemSize is unset the items share one size.
  std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                   const NSIndexPath& path) override {
    return path.item() == 0 ? firstItemSize : std::nullopt;
  }
};

class CollectionViewTest : public testing::Test {
 protected:
  // Call this after the flow layout and counts are set, since it ends with a layout pass that
  // reads them and creates the visible cells.
  void make(const CGRect& frame) {
    view = std::make_shared<UICollectionView>(frame, flow);
    view->registerClass([this](const std::string&) {
      // Counts real constructions, which lets a test tell a reused cell from a new one.
      ++created;
      return std::make_shared<UICollectionViewCell>();
    }, "item");
    view->setDataSource(items);
    view->setDelegate(items);
    root->addSubview(view);
    root->layoutIfNeeded();
  }

  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 330, 480));
  std::shared_ptr<UICollectionViewFlowLayout> flow = std::make_shared<UICollectionViewFlowLayout>();
  std::shared_ptr<Items> items = std::make_shared<Items>();
  std::shared_ptr<UICollectionView> view;
  int created = 0;
};

// Three items fit a line: 3 * 100 + 2 * 5 = 310 is within the 320 points left by the insets, while
// a fourth would need 415. The gaps then widen to (320 - 300) / 2 = 10, hence x = 5, 115 and 225.
// Lines start 100 + 10 apart, at y = 5, 115 and 225.
TEST_F(CollectionViewTest, FlowLayoutFillsLinesWithSpacingAndInsets) {
  flow->setItemSize(CGSizeMake(100, 100));
  flow->setMinimumInteritemSpacing(5);
  flow->setMinimumLineSpacing(10);
  flow->setSectionInset(UIEdgeInsetsMake(5, 5, 5, 5));
  make(CGRectMake(0, 0, 330, 480));
  // 320 points of room: three items a line, the spare 10 points spread between them.
  const std::vector<std::pair<long, CGRect>> expected = {
      {0, CGRectMake(5, 5, 100, 100)},   {2, CGRectMake(225, 5, 100, 100)},
      {3, CGRectMake(5, 115, 100, 100)}, {4, CGRectMake(115, 115, 100, 100)},
      {6, CGRectMake(5, 225, 100, 100)},
  };
  for (const auto& [item, frame] : expected) {
    EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({0, item})->frame, frame) << item;
  }
  // The last line ends at 225 + 100 and the bottom inset adds 5, giving 330. That is less than the
  // view's 480, so all seven cells show.
  EXPECT_EQ(view->contentSize(), CGSizeMake(330, 330));
  EXPECT_EQ(view->visibleCells().size(), 7u);

  // The delegate sizes an item; the line grows to its depth and centres the others.
  items->firstItemSize = CGSizeMake(100, 140);
  view->reloadData();
  // The first line is now 140 deep, so a 100-point item sits (140 - 100) / 2 = 20 below its top: 5
  // + 20 = 25. The next line starts at 5 + 140 + 10 = 155.
  EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({0, 1})->frame, CGRectMake(115, 25, 100, 100));
  EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({0, 3})->frame, CGRectMake(5, 155, 100, 100));
}

TEST_F(CollectionViewTest, PagesReuseTheCellThatLeftTheView) {
  flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
  flow->setItemSize(CGSizeMake(330, 480));
  flow->setMinimumLineSpacing(0);
  flow->setMinimumInteritemSpacing(0);
  items->counts = {10};
  make(CGRectMake(0, 0, 330, 480));
  EXPECT_EQ(view->contentSize(), CGSizeMake(3300, 480));
  const auto first = view->cellForItemAtIndexPath({0, 0});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->reuseIdentifier(), "item");
  // 330 * 5 = 1650 is exactly where item 5 starts, so it alone fills the view. The test asks for
  // no layout pass here, so the queries below must reflect the new offset by themselves.
  view->setContentOffset({330 * 5, 0});
  EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<NSIndexPath>{{0, 5}}));
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 5}), first);
  EXPECT_EQ(created, 1);
}

TEST_F(CollectionViewTest, APagingDragLandsOnAnItemBoundary) {
  flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
  flow->setItemSize(CGSizeMake(330, 480));
  flow->setMinimumLineSpacing(0);
  items->counts = {10};
  make(CGRectMake(0, 0, 330, 480));
  view->setPagingEnabled(true);
  struct Case {
    double from, to, seconds;
    long item;
  };
  // The cases share one view, so each starts where the last one rested. Moving 200 points passes
  // half of a 330-point page and goes from item 0 to 1. Moving 100 in a second does not, and falls
  // back to 1. Moving only 50, but in 0.1 seconds, is a flick and still turns to item 2.
  for (const Case c : {Case{300, 100, 1.0, 1}, Case{300, 200, 1.0, 1}, Case{300, 250, 0.1, 2}}) {
    view->drag({c.from, 240}, {c.to, 240}, c.seconds);
    env.advance(1);
    EXPECT_EQ(std::fmod(view->contentOffset().x, 330), 0) << view->contentOffset().x;
    EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<NSIndexPath>{{0, c.item}}));
  }
}

// A custom layout: one column of 60-point rows whose drags rest on a row edge.
class RowsLayout : public UICollectionViewLayout {
 public:
  static constexpr double kRow = 60;
  CGSize collectionViewContentSize() const override {
    return {collectionView()->bounds().size.width, kRow * collectionView()->numberOfItemsInSection(0)};
  }
  std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const override {
    std::vector<UICollectionViewLayoutAttributes> found;
    for (long i = 0; i < collectionView()->numberOfItemsInSection(0); ++i) {
      // Strict comparisons leave out rows that only touch the rectangle: for y from 0 to 300, row
      // 5 starts at 300 and is not returned, so rows 0 to 4 are. The dereference relies on the
      // method below always returning a value.
      if (i * kRow < rect.maxY() && (i + 1) * kRow > rect.minY()) found.push_back(*layoutAttributesForItemAtIndexPath({0, i}));
    }
    return found;
  }
  std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const NSIndexPath& path) const override {
    return UICollectionViewLayoutAttributes{path, CGRectMake(0, path.item() * kRow, 100, kRow)};
  }
  // Rounds to the nearest row edge and ignores the velocity: a proposed 200 gives 3.33 rows and
  // rests at 180, while 215 gives 3.58 and rests at 240.
  CGPoint targetContentOffsetForProposedContentOffset(CGPoint proposed, CGPoint) const override {
    return {proposed.x, std::round(proposed.y / kRow) * kRow};
  }
};

TEST_F(CollectionViewTest, ACustomLayoutPlacesItemsAndTheRestingOffset) {
  items->counts = {100};
  view = std::make_shared<UICollectionView>(CGRectMake(0, 0, 100, 300), std::make_shared<RowsLayout>());
  view->registerClass([](const std::string&) { return std::make_shared<UICollectionViewCell>(); }, "item");
  view->setDataSource(items);
  root->addSubview(view);
  root->layoutIfNeeded();
  EXPECT_EQ(view->contentSize(), CGSizeMake(100, 6000));
  EXPECT_EQ(view->visibleCells().size(), 5u);
  // The finger itself moves 180 points, which is already a row edge. Only an offset beyond 180
  // shows that the glide after release was also sent through the layout's target.
  view->drag({50, 280}, {50, 100}, 0.15);
  env.advance(3);
  EXPECT_GT(view->contentOffset().y, 180);
  EXPECT_EQ(std::fmod(view->contentOffset().y, RowsLayout::kRow), 0);
}

TEST_F(CollectionViewTest, InsertsMoveTheSelectionAndKeepTheOffsetReloadClearsIt) {
  flow->setItemSize(CGSizeMake(100, 100));
  items->counts = {40};
  make(CGRectMake(0, 0, 330, 480));
  view->setContentOffset({0, 110});
  view->selectItemAtIndexPath({0, 3}, false, UICollectionViewScrollPositionNone);
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 3})->isSelected());
  // The data source must hold the new count before the insert is announced. The item selected as 3
  // then becomes 4, and the cell now at 3 shows an item that was never selected.
  items->counts = {41};
  view->insertItemsAtIndexPaths({{0, 0}});
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 4}}));
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 4})->isSelected());
  EXPECT_FALSE(view->cellForItemAtIndexPath({0, 3})->isSelected());
  EXPECT_EQ(view->contentOffset(), CGPointMake(0, 110));
  // A reload drops the selection, since index paths may no longer mean the same items, but leaves
  // the scroll position alone.
  view->reloadData();
  EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
  EXPECT_EQ(view->contentOffset(), CGPointMake(0, 110));
}

TEST_F(CollectionViewTest, TappingAnItemSelectsIt) {
  flow->setItemSize(CGSizeMake(100, 100));
  make(CGRectMake(0, 0, 330, 480));
  ASSERT_TRUE(TouchDriver::tap(view->cellForItemAtIndexPath({0, 4})));
  EXPECT_EQ(items->selected, (std::vector<NSIndexPath>{{0, 4}}));
  // Three 100-point items fit across 330 points, so the third line starts with item 6, and y = 230
  // falls in that line.
  EXPECT_EQ(view->indexPathForItemAtPoint({10, 230}), (NSIndexPath{0, 6}));
}

}  // namespace
}  // namespace uikit
