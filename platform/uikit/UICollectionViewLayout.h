#pragma once
// Collection view layouts: where each item sits. A layout is prepared
// before use (prepareLayout), answers the content size and the attributes
// of the items in a rectangle or at an index path, and may move the offset
// a drag comes to rest on. UICollectionViewFlowLayout flows items in lines
// (rows when scrolling vertically, columns when horizontally) with item
// size, spacing and section insets, each of which the delegate may answer
// per item or section.
//
// Thread safety: main thread only.

#include <optional>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSIndexPath.h"

namespace uikit {

class UICollectionView;

struct UICollectionViewLayoutAttributes {
  NSIndexPath indexPath;
  CGRect frame;
  double alpha = 1;
  bool hidden = false;
  long zIndex = 0;

  static UICollectionViewLayoutAttributes layoutAttributesForCellWithIndexPath(const NSIndexPath& path) {
    return {path, {}};
  }
};

class UICollectionViewLayout {
 public:
  virtual ~UICollectionViewLayout() = default;

  // The collection view using the layout (set when it is attached).
  UICollectionView* collectionView() const { return collectionView_; }

  virtual void prepareLayout() {}
  virtual CGSize collectionViewContentSize() const { return {}; }
  virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect&) const {
    return {};
  }
  virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const NSIndexPath&) const {
    return std::nullopt;
  }
  // Where a drag released at `proposed` with `velocity` (points per
  // millisecond) comes to rest.
  virtual CGPoint targetContentOffsetForProposedContentOffset(CGPoint proposed, CGPoint /*velocity*/) const {
    return proposed;
  }
  virtual bool shouldInvalidateLayoutForBoundsChange(const CGRect&) const { return false; }
  // Asks the collection view to prepare the layout again before its next use.
  void invalidateLayout();

 private:
  friend class UICollectionView;
  UICollectionView* collectionView_ = nullptr;  // the view owns its layout
};

enum class UICollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class UICollectionViewFlowLayout : public UICollectionViewLayout {
 public:
  static constexpr double kDefaultItemSide = 50;
  static constexpr double kDefaultSpacing = 10;

  CGSize itemSize() const { return itemSize_; }
  void setItemSize(const CGSize& size) { itemSize_ = size; invalidateLayout(); }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; invalidateLayout(); }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; invalidateLayout(); }
  UIEdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const UIEdgeInsets& inset) { sectionInset_ = inset; invalidateLayout(); }
  UICollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(UICollectionViewScrollDirection d) { direction_ = d; invalidateLayout(); }

  void prepareLayout() override;
  CGSize collectionViewContentSize() const override { return contentSize_; }
  std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const override;
  std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const NSIndexPath& path) const override;
  bool shouldInvalidateLayoutForBoundsChange(const CGRect& bounds) const override;

 private:
  struct Metrics {
    UIEdgeInsets inset;
    double lineSpacing;
    double interitemSpacing;
  };
  Metrics metricsForSection(long section) const;
  CGSize sizeForItem(const NSIndexPath& path) const;
  // Lays one section out from `along` (the scrolling axis); answers its end.
  double layoutSection(long section, double along);

  CGSize itemSize_{kDefaultItemSide, kDefaultItemSide};
  double lineSpacing_ = kDefaultSpacing;
  double interitemSpacing_ = kDefaultSpacing;
  UIEdgeInsets sectionInset_;
  UICollectionViewScrollDirection direction_ = UICollectionViewScrollDirection::Vertical;

  std::vector<UICollectionViewLayoutAttributes> items_;
  CGSize contentSize_;
  CGSize preparedFor_;
};

}  // namespace uikit
