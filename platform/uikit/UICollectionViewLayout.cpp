/*
 * Places items in lines across the scrolling direction and answers queries from the stored frames.
 * prepareLayout starts afresh and passes a running position from section to section; layoutSection
 * appends each item's frame to items_ and returns where the next section begins. The queries only
 * read items_, so they are current only after a prepare, which the collection view runs when its
 * layoutValid_ is false. items_ has to stay in index path order, because the lookup by path is a
 * binary search.
 */
#include "platform/uikit/UICollectionViewLayout.h"

#include <algorithm>

#include "platform/uikit/UICollectionView.h"

namespace uikit {

void UICollectionViewLayout::invalidateLayout() {
  // Only the flag changes; the frames stay as they are until the collection view next needs the
  // layout.
  if (collectionView_) collectionView_->layoutValid_ = false;
}

namespace {

// The flow's two axes: along the scrolling direction and across it.
struct Axes {
  bool vertical;
  double across(const CGSize& s) const { return vertical ? s.width : s.height; }
  double along(const CGSize& s) const { return vertical ? s.height : s.width; }
  // Only the origin trades axes, as the size is already in the view's terms: across 10 and along
  // 50 give the origin (10, 50) when vertical and (50, 10) when horizontal.
  CGRect rect(double across, double along, const CGSize& size) const {
    return vertical ? CGRect{{across, along}, size} : CGRect{{along, across}, size};
  }
};

// The comparisons are strict, so touching edges do not count: an item that ends at y = 100 is
// outside a rectangle starting there.
bool intersects(const CGRect& a, const CGRect& b) {
  return a.minX() < b.maxX() && a.maxX() > b.minX() && a.minY() < b.maxY() && a.maxY() > b.minY();
}

}  // namespace

// Starts from the layout's own values and lets the delegate replace them one by one. A delegate
// that is not a flow layout delegate fails the cast and changes nothing. The const_cast is needed
// because the delegate's methods take a layout that is not const.
UICollectionViewFlowLayout::Metrics UICollectionViewFlowLayout::metricsForSection(long section) const {
  Metrics m{sectionInset_, lineSpacing_, interitemSpacing_};
  auto* view = collectionView();
  auto d = view ? std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate()) : nullptr;
  auto* self = const_cast<UICollectionViewFlowLayout*>(this);
  if (!d) return m;
  if (auto v = d->collectionViewLayoutInsetForSectionAtIndex(*view, *self, section)) m.inset = *v;
  if (auto v = d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*view, *self, section)) m.lineSpacing = *v;
  if (auto v = d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*view, *self, section)) {
    m.interitemSpacing = *v;
  }
  return m;
}

CGSize UICollectionViewFlowLayout::sizeForItem(const NSIndexPath& path) const {
  auto* view = collectionView();
  auto d = view ? std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate()) : nullptr;
  if (!d) return itemSize_;
  auto* self = const_cast<UICollectionViewFlowLayout*>(this);
  return d->collectionViewLayoutSizeForItemAtIndexPath(*view, *self, path).value_or(itemSize_);
}

// Uses the collection view unchecked; prepareLayout has made sure there is one. The position
// passed in is the section's start, and the one returned lies past its closing inset.
double UICollectionViewFlowLayout::layoutSection(long section, double along) {
  const Axes axes{direction_ == UICollectionViewScrollDirection::Vertical};
  const Metrics m = metricsForSection(section);
  const CGSize bounds = collectionView()->bounds().size;
  const double acrossStart = axes.vertical ? m.inset.left : m.inset.top;
  const double acrossEnd = axes.vertical ? m.inset.right : m.inset.bottom;
  const double room = axes.across(bounds) - acrossStart - acrossEnd;
  along += axes.vertical ? m.inset.top : m.inset.left;

  struct Item {
    NSIndexPath path;
    CGSize size;
  };
  std::vector<Item> line;
  double used = 0;        // the line's items and the least spacing between them
  double itemsAcross = 0;  // the line's items alone
  double lastSpacing = m.interitemSpacing;
  bool anyLine = false;
  // Places a line: full lines spread their spare room between items; the
  // last line keeps the spacing of the line before it.
  const auto flush = [&](bool full) {
    if (line.empty()) return;
    double depth = 0;
    for (const Item& it : line) depth = std::max(depth, axes.along(it.size));
    // With 300 of room, items 90 wide and a least spacing of 10, three items use 290 and a fourth
    // would need 390. The full line then spreads its spare room as (300 - 270) / 2 = 15.
    if (full && line.size() > 1) lastSpacing = (room - itemsAcross) / static_cast<double>(line.size() - 1);
    // The tolerance in the line break can leave the spacing a hair below the least one.
    if (full && line.size() > 1 && lastSpacing < m.interitemSpacing) lastSpacing = m.interitemSpacing;
    double across = acrossStart;
    for (const Item& it : line) {
      // Centres the item in the line's depth: 30 in a line of 50 starts 10 further along.
      const double offset = (depth - axes.along(it.size)) / 2;
      items_.push_back({it.path, axes.rect(across, along + offset, it.size)});
      across += axes.across(it.size) + lastSpacing;
    }
    along += depth + m.lineSpacing;
    anyLine = true;
    line.clear();
    used = itemsAcross = 0;
  };
  const long count = collectionView()->numberOfItemsInSection(section);
  for (long i = 0; i < count; ++i) {
    const NSIndexPath path{section, i};
    const CGSize size = sizeForItem(path);
    const double need = axes.across(size) + (line.empty() ? 0 : m.interitemSpacing);
    // The tolerance keeps rounding from breaking a line that fits exactly. An item wider than the
    // room still gets a line of its own, as an empty line is never flushed here.
    if (!line.empty() && used + need > room + 1e-9) flush(true);
    // Worked out again instead of reusing need, because a flush has emptied the line and its first
    // item takes no spacing.
    used += axes.across(size) + (line.empty() ? 0 : m.interitemSpacing);
    itemsAcross += axes.across(size);
    line.push_back({path, size});
  }
  flush(false);
  if (anyLine) along -= m.lineSpacing;
  return along + (axes.vertical ? m.inset.bottom : m.inset.right);
}

void UICollectionViewFlowLayout::prepareLayout() {
  items_.clear();
  contentSize_ = {};
  auto* view = collectionView();
  if (!view) return;
  // Kept for shouldInvalidateLayoutForBoundsChange to compare with.
  preparedFor_ = view->bounds().size;
  double along = 0;
  const long sections = view->numberOfSections();
  for (long s = 0; s < sections; ++s) along = layoutSection(s, along);
  contentSize_ = direction_ == UICollectionViewScrollDirection::Vertical ? CGSize{preparedFor_.width, along}
                                                                          : CGSize{along, preparedFor_.height};
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) const {
  std::vector<UICollectionViewLayoutAttributes> found;
  for (const auto& a : items_) {
    if (intersects(a.frame, rect)) found.push_back(a);
  }
  return found;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& path) const {
  // Finds the first item not before the path. That may be a later item, or none, when the path
  // does not exist, hence the check that follows.
  auto it = std::lower_bound(items_.begin(), items_.end(), path,
                             [](const auto& a, const NSIndexPath& p) { return a.indexPath < p; });
  if (it == items_.end() || it->indexPath != path) return std::nullopt;
  return *it;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const CGRect& bounds) const {
  // Scrolling moves only the origin of the bounds, so it does not cost a new layout.
  return !(bounds.size == preparedFor_);
}

}  // namespace uikit
