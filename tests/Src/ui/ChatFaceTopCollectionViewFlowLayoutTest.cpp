/*
 * These tests check how a paged grid places its items. Each one has the fixture build a fresh
 * layout and collection view over a list of section counts and prepare it, then reads back frames,
 * page totals and content size. The arithmetic is the same throughout: the width is split by
 * columns, the height by rows per page, and each further page is shifted by one page along the
 * scroll direction.
 */
#include "Src/ui/ChatFaceTopCollectionViewFlowLayout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UICollectionView.h"

namespace {

using uikit::CGRectMake;
using uikit::CGSizeMake;
using uikit::NSIndexPath;
using Direction = uikit::UICollectionViewScrollDirection;

// Supplies the item counts that the layout asks for through the view. The index is not checked, so
// a section must be below the size of the list; the cell method is there to complete the
// interface.
struct Sections : uikit::UICollectionViewDataSource {
  std::vector<long> counts;
  long numberOfSectionsInCollectionView(uikit::UICollectionView&) override { return static_cast<long>(counts.size()); }
  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override {
    return counts[section];
  }
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView&,
                                                                      const NSIndexPath&) override {
    return std::make_shared<uikit::UICollectionViewCell>();
  }
};

class GiftGridLayoutTest : public testing::Test {
 protected:
  // A gift panel's grid: `columns` per row, `perPage` per page, over a
  // collection view of `size` on the default 375-point-wide screen.
  void lay(std::vector<long> counts, Direction direction, int columns = 4, int perPage = 8,
           uikit::CGSize size = CGSizeMake(375, 200)) {
    // The counts and the data source have to be in place before prepareLayout, which works out the
    // frames from them. It is called by hand because nothing here displays the view.
    sections->counts = std::move(counts);
    layout = std::make_shared<ChatFaceTopCollectionViewFlowLayout>();
    layout->setScrollDirection(direction);
    layout->numsOfEveryRow = columns;
    layout->perPageNum = perPage;
    view = std::make_shared<uikit::UICollectionView>(CGRectMake(0, 0, size.width, size.height), layout);
    view->setDataSource(sections);
    layout->prepareLayout();
  }

  uikit::CGRect frameOf(long item, long section = 0) const {
    auto attributes = layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
    // An item without attributes gives a zero rectangle, which is what the cases without items
    // expect.
    return attributes ? attributes->frame : uikit::CGRect{};
  }

  supporttest::TestEnvironment env;
  std::shared_ptr<Sections> sections = std::make_shared<Sections>();
  std::shared_ptr<ChatFaceTopCollectionViewFlowLayout> layout;
  std::shared_ptr<uikit::UICollectionView> view;
};

// Eight per page in four columns makes two rows, so a cell is 375 / 4 = 93.75 wide and 200 / 2 =
// 100 high. Item 9 is the second slot of the second page: x is 375 + 93.75 = 468.75 when scrolling
// sideways, and y is 200 when scrolling down.
TEST_F(GiftGridLayoutTest, TenGiftsFillTwoPagesRowByRow) {
  struct Case {
    Direction direction;
    long item;
    uikit::CGRect frame;
  };
  const Case cases[] = {
      {Direction::Horizontal, 0, CGRectMake(0, 0, 93.75, 100)},
      {Direction::Horizontal, 4, CGRectMake(0, 100, 93.75, 100)},
      {Direction::Horizontal, 7, CGRectMake(281.25, 100, 93.75, 100)},
      {Direction::Horizontal, 8, CGRectMake(375, 0, 93.75, 100)},
      {Direction::Horizontal, 9, CGRectMake(468.75, 0, 93.75, 100)},
      {Direction::Vertical, 4, CGRectMake(0, 100, 93.75, 100)},
      {Direction::Vertical, 8, CGRectMake(0, 200, 93.75, 100)},
      {Direction::Vertical, 9, CGRectMake(93.75, 200, 93.75, 100)},
  };
  for (const Case& c : cases) {
    lay({10}, c.direction);
    EXPECT_EQ(frameOf(c.item), c.frame) << "item " << c.item << " direction " << static_cast<int>(c.direction);
    EXPECT_EQ(layout->totalPages, 2);
    EXPECT_EQ(layout->itemFrameArray.size(), 10u);
  }
  // The content grows only along the scroll direction: two pages give 2 * 375 = 750 across or 2 *
  // 200 = 400 down.
  lay({10}, Direction::Horizontal);
  EXPECT_EQ(layout->collectionViewContentSize(), CGSizeMake(750, 200));
  lay({10}, Direction::Vertical);
  EXPECT_EQ(layout->collectionViewContentSize(), CGSizeMake(375, 400));
}

// Five items would fit on one page, but a section with items starts a page of its own. Section 0
// fills page one in part, section 1 takes nothing, and section 2 begins at x = 375.
TEST_F(GiftGridLayoutTest, AnEmptySectionAddsNoPageAndTheNextStartsAtTheSameOffset) {
  lay({3, 0, 2}, Direction::Horizontal);
  EXPECT_EQ(layout->totalPages, 2);
  EXPECT_EQ(frameOf(0, 2), CGRectMake(375, 0, 93.75, 100));
  EXPECT_EQ(frameOf(1, 2), CGRectMake(468.75, 0, 93.75, 100));
}

// Items 3 and 7 end exactly at x = 375, where the rectangle starts. Touching that edge does not
// count, so just 8 and 9 are returned.
TEST_F(GiftGridLayoutTest, TheRectangleQueryAnswersTheItemsOnThatPageInOrder) {
  lay({10}, Direction::Horizontal);
  auto onSecondPage = layout->layoutAttributesForElementsInRect(CGRectMake(375, 0, 375, 200));
  ASSERT_EQ(onSecondPage.size(), 2u);
  EXPECT_EQ(onSecondPage[0].indexPath.item(), 8);
  EXPECT_EQ(onSecondPage[1].indexPath.item(), 9);
}

TEST_F(GiftGridLayoutTest, ZeroCountsAndSizesNeverDivideByZero) {
  struct Case {
    const char* name;
    std::vector<long> counts;
    int columns;
    int perPage;
    uikit::CGSize size;
    int pages;
    uikit::CGRect firstFrame;
  };
  // Zero columns count as one, so eight rows share the height: 200 / 8 = 25. Two per page in four
  // columns would make no row and is raised to one, giving the full height of 200 and two pages
  // for three items. The zero-sized view still has cells 93.75 wide, because the width comes from
  // the screen and not from the view.
  const Case cases[] = {
      {"no items", {0}, 4, 8, CGSizeMake(375, 200), 0, {}},
      {"no sections", {}, 4, 8, CGSizeMake(375, 200), 0, {}},
      {"zero columns: one per row", {3}, 0, 8, CGSizeMake(375, 200), 1, CGRectMake(0, 0, 375, 25)},
      {"zero per page: one per page", {3}, 4, 0, CGSizeMake(375, 200), 3, CGRectMake(0, 0, 93.75, 200)},
      {"fewer per page than per row: one row", {3}, 4, 2, CGSizeMake(375, 200), 2, CGRectMake(0, 0, 93.75, 200)},
      {"zero-sized view", {3}, 4, 8, CGSizeMake(0, 0), 1, CGRectMake(0, 0, 93.75, 0)},
  };
  for (const Case& c : cases) {
    lay(c.counts, Direction::Horizontal, c.columns, c.perPage, c.size);
    EXPECT_EQ(layout->totalPages, c.pages) << c.name;
    EXPECT_EQ(frameOf(0), c.firstFrame) << c.name;
    // A floating-point division by zero does not crash but leaves infinity or NaN in a frame, so
    // the values are tested for being finite.
    for (const auto& attributes : layout->itemFrameArray) {
      EXPECT_TRUE(std::isfinite(attributes.frame.origin.x) && std::isfinite(attributes.frame.size.height)) << c.name;
    }
    const auto content = layout->collectionViewContentSize();
    EXPECT_TRUE(std::isfinite(content.width) && std::isfinite(content.height)) << c.name;
  }
}

}  // namespace
