#pragma once
// A flow layout that lays items out in pages: numsOfEveryRow items per row,
// perPageNum items per page, one page per width of the collection view (per
// height when it scrolls vertically), filled row by row; each section starts
// on a new page. Items are as wide as the main screen divided by the row
// count, and as high as the collection view divided by the rows per page, so
// the grid expects a collection view as wide as the screen.
//
// The owner sets perPageNum to a whole multiple of numsOfEveryRow, both at
// least 1; counts below that are taken as 1 (one column, one row per page)
// rather than divided by.
//
// Thread safety: main thread only.

#include <vector>

#include "platform/uikit/UICollectionViewLayout.h"

class ChatFaceTopCollectionViewFlowLayout : public uikit::UICollectionViewFlowLayout {
 public:
  void prepareLayout() override;
  uikit::CGSize collectionViewContentSize() const override;
  std::vector<uikit::UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const uikit::CGRect& rect) const override;
  std::optional<uikit::UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const uikit::NSIndexPath& path) const override;

  std::vector<uikit::UICollectionViewLayoutAttributes> itemFrameArray;
  int numsOfEveryRow = 1;
  int perPageNum = 1;
  int totalPages = 0;
};
