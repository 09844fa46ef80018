/*
 * Places the items up front and answers later layout queries from the stored frames. prepareLayout
 * walks sections, pages and items, fills itemFrameArray and adds up totalPages. The content size
 * and both attribute lookups read those results, so prepareLayout has to run first, and again
 * after the item counts, the bounds or the per-page numbers change. Both lookups scan the list
 * from the start.
 */
#include "Src/ui/ChatFaceTopCollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Whether two rectangles share some area.
bool overlaps(const uikit::CGRect& a, const uikit::CGRect& b) {
  // The comparisons are strict, so rectangles that merely share an edge do not overlap.
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

void ChatFaceTopCollectionViewFlowLayout::prepareLayout() {
  UICollectionViewFlowLayout::prepareLayout();
  // Both results start afresh, since the loops below add to them; without a collection view they
  // stay empty.
  totalPages = 0;
  itemFrameArray.clear();
  auto* view = collectionView();
  if (!view) return;
  const bool horizontal = scrollDirection() == uikit::UICollectionViewScrollDirection::Horizontal;
  const uikit::CGSize pageSize = view->bounds().size;
  const long columns = std::max(1, numsOfEveryRow);
  const long perPage = std::max(1, perPageNum);
  const long rows = std::max(1L, perPage / columns);
  // Frames are computed in single precision, as the grid always was.
  const float width = static_cast<float>(uikit::UIScreen::mainScreen().bounds().size.width) / columns;
  const float height = static_cast<float>(pageSize.height) / rows;
  float ox = 0;
  float oy = 0;
  for (long section = 0; section < view->numberOfSections(); ++section) {
    const long items = view->numberOfItemsInSection(section);
    // Rounds up: 45 items at 21 per page give (45 + 20) / 21 = 3 pages, and an empty section takes
    // none.
    const long pages = (items + perPage - 1) / perPage;
    for (long page = 0; page < pages; ++page) {
      for (long item = page * perPage; item < std::min((page + 1) * perPage, items); ++item) {
        // With 7 columns and 21 items per page, item 25 is on page 1. Scrolling horizontally it
        // gets column 4 + 7 = 11, row 0; vertically column 4, row 3, the first row below page 0.
        const long column = horizontal ? item % columns + page * columns : item % columns;
        const long row = horizontal ? (item - page * perPage) / columns : item / columns;
        auto attributes = uikit::UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
            uikit::NSIndexPath::indexPathForItem(item, section));
        attributes.frame = uikit::CGRectMake(ox + width * column, oy + height * row, width, height);
        itemFrameArray.push_back(attributes);
      }
    }
    // Added before the offset is computed, so the next section starts just past this one's last
    // page.
    totalPages += static_cast<int>(pages);
    if (horizontal) {
      ox = static_cast<float>(totalPages * pageSize.width);
    } else {
      oy = static_cast<float>(totalPages * pageSize.height);
    }
  }
}

uikit::CGSize ChatFaceTopCollectionViewFlowLayout::collectionViewContentSize() const {
  auto* view = collectionView();
  if (!view) return {};
  const uikit::CGSize size = view->bounds().size;
  if (scrollDirection() == uikit::UICollectionViewScrollDirection::Horizontal) {
    return {size.width * totalPages, size.height};
  }
  return {size.width, size.height * totalPages};
}

std::vector<uikit::UICollectionViewLayoutAttributes> ChatFaceTopCollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const uikit::CGRect& rect) const {
  std::vector<uikit::UICollectionViewLayoutAttributes> found;
  for (const auto& attributes : itemFrameArray) {
    if (overlaps(attributes.frame, rect)) found.push_back(attributes);
  }
  return found;
}

std::optional<uikit::UICollectionViewLayoutAttributes> ChatFaceTopCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const uikit::NSIndexPath& path) const {
  for (const auto& attributes : itemFrameArray) {
    if (attributes.indexPath == path) return attributes;
  }
  return std::nullopt;
}
