/*
 * Turns the counts of a data source and the frames of a layout into cells for the items in view.
 * loaded_ tells that the counts were read, layoutValid_ that the layout was prepared, and laying_
 * that a pass is running. Scrolling, resizing and item updates lead to layoutCells, which reads
 * and prepares only what is missing, then hands the visible paths to cells_. Cells and selection
 * are keyed by index path, so an update shifts those paths before the new counts are laid out.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace uikit {

UICollectionViewCell::UICollectionViewCell(const CGRect& frame) : UIView(frame) {
  addSubview(contentView_);
  setNeedsLayout();
}

// The old view leaves the hierarchy before its pointer is replaced. Index 0 puts the new one
// behind the content view; null just removes the old one.
void UICollectionViewCell::setBackgroundView(UIViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// Writes the fields directly, so an overridden setSelected or setHighlighted is not called. An
// override of this method has to call it, or the flags carry over to the next item.
void UICollectionViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
}

void UICollectionViewCell::layoutSubviews() {
  contentView_->setFrame({{0, 0}, bounds().size});
  if (backgroundView_) backgroundView_->setFrame({{0, 0}, bounds().size});
}

UICollectionView::UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame) {
  // loaded_ is still false here, so the layout is stored without laying out cells.
  setCollectionViewLayout(std::move(layout));
  tap_ = std::make_shared<ListSelectionTap>();
  tap_->addTarget(this, whileAlive([this](UIGestureRecognizer& r) { handleItemTap(r); }));
  addGestureRecognizer(tap_);
  setNeedsLayout();  // the first layout pass reads the data
}

UICollectionView::~UICollectionView() {
  // The layout is shared and may outlive this view; its pointer back would then dangle.
  if (layout_) layout_->collectionView_ = nullptr;
}

// Detaching the old layout before attaching the new one lets the same layout be set twice. Null
// becomes a flow layout, so layout_ is never null once the constructor has run, and other methods
// use it unchecked.
void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool) {
  if (layout_) layout_->collectionView_ = nullptr;
  layout_ = layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>();
  layout_->collectionView_ = this;
  layoutValid_ = false;
  if (loaded_) layoutCells();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
  collectionDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
}

void UICollectionView::registerClass(CellFactory factory, const std::string& identifier) {
  cells_.reuse().registerFactory(identifier, std::move(factory));
}

UICollectionViewCellPtr UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                 const NSIndexPath& indexPath) {
  auto cell = cells_.reuse().dequeue(identifier);
  if (!cell) return nullptr;
  cell->setReuseIdentifier(identifier);
  // The cell has its item's size before the data source fills it in. This needs only a prepared
  // layout, so it also works in the middle of a layout pass.
  if (auto a = layoutAttributesForItemAtIndexPath(indexPath)) cell->setFrame(a->frame);
  return cell;
}

void UICollectionView::ensureData() {
  if (!loaded_) reloadData();
}

void UICollectionView::readCounts() {
  counts_.clear();
  const auto source = dataSource();
  // A missing data source counts as zero sections, which also keeps the loop below from using the
  // null pointer.
  const long sections = source ? source->numberOfSectionsInCollectionView(*this) : 0;
  for (long s = 0; s < sections; ++s) counts_.push_back(source->collectionViewNumberOfItemsInSection(*this, s));
}

void UICollectionView::prepare() {
  // Marked valid before the layout starts work: a delegate asked for an item's size may itself ask
  // this view for attributes, and that query would otherwise enter prepare again.
  layoutValid_ = true;
  layout_->prepareLayout();
  setContentSize(layout_->collectionViewContentSize());
}

void UICollectionView::reloadData() {
  // Set first, because layoutCells calls ensureData, which would otherwise come straight back
  // here.
  loaded_ = true;
  cells_.clear();
  readCounts();
  layoutValid_ = false;
  layoutCells();
}

long UICollectionView::numberOfSections() {
  ensureData();
  return static_cast<long>(counts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) {
  ensureData();
  return section >= 0 && section < static_cast<long>(counts_.size()) ? counts_[section] : 0;
}

// Checks against the counts as last read and does not load them, so callers make sure of the data
// first.
bool UICollectionView::validIndexPath(const NSIndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<long>(counts_.size()) && path.row >= 0 &&
         path.row < counts_[path.section];
}

void UICollectionView::layoutCells() {
  ensureData();
  // Data source and delegate calls made during a pass may ask for cells or move the offset, which
  // leads back here. The inner call returns at once, and its caller sees the cells as they stand
  // so far.
  if (laying_) return;
  laying_ = true;
  if (!layoutValid_) prepare();
  std::set<NSIndexPath> inView;
  std::map<NSIndexPath, CGRect> frames;
  for (const auto& a : layout_->layoutAttributesForElementsInRect(bounds())) {
    // A custom layout may return paths beyond the counts; the data source must not be asked for
    // those.
    if (a.hidden || !validIndexPath(a.indexPath)) continue;
    inView.insert(a.indexPath);
    frames[a.indexPath] = a.frame;
  }
  // Both are held weakly by the view. Locking them once keeps them alive to the end of the pass,
  // even if a callback drops the last other reference.
  const auto source = dataSource();
  const auto d = delegate();
  CellSet<UICollectionViewCell>::Calls calls;
  calls.make = [&](const NSIndexPath& path) {
    return source ? source->collectionViewCellForItemAtIndexPath(*this, path) : nullptr;
  };
  calls.frame = [&](const NSIndexPath& path) { return frames[path]; };
  if (d) {
    calls.willDisplay = [&](UICollectionViewCell& cell, const NSIndexPath& path) {
      d->collectionViewWillDisplayCellForItemAtIndexPath(*this, cell, path);
    };
    calls.didEndDisplaying = [&](UICollectionViewCell& cell, const NSIndexPath& path) {
      d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, cell, path);
    };
  }
  cells_.show(*this, inView, calls);
  laying_ = false;
}

void UICollectionView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  layoutCells();
}

void UICollectionView::didChangeSize() {
  UIScrollView::didChangeSize();
  // Only the layout knows whether its frames depend on the bounds; the flow layout says yes when
  // the size differs from the one it prepared for.
  if (layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layoutValid_ = false;
  if (loaded_) layoutCells();
}

CGPoint UICollectionView::restingOffset(CGPoint proposed, CGPoint velocity) const {
  return layout_->targetContentOffsetForProposedContentOffset(proposed, velocity);
}

UICollectionViewCellPtr UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
  layoutCells();
  return cells_.cellAt(indexPath);
}

std::vector<UICollectionViewCellPtr> UICollectionView::visibleCells() {
  layoutCells();
  std::vector<UICollectionViewCellPtr> cells;
  for (const auto& [path, cell] : cells_.visible()) cells.push_back(cell);
  return cells;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
  layoutCells();
  std::vector<NSIndexPath> paths;
  for (const auto& [path, cell] : cells_.visible()) paths.push_back(path);
  return paths;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) {
  layoutCells();
  return cells_.pathOf(cell);
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
  layoutCells();
  for (const auto& a : layout_->layoutAttributesForElementsInRect({point, {1, 1}})) {
    // The one by one query rectangle also catches neighbours: from x = 10.5 it reaches 11.5 and
    // meets an item that starts at 11. The exact test drops that one.
    if (a.frame.containsPoint(point) && validIndexPath(a.indexPath)) return a.indexPath;
  }
  return std::nullopt;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& path) {
  ensureData();
  if (!layoutValid_) prepare();
  return layout_->layoutAttributesForItemAtIndexPath(path);
}

// The shift gives an item's new path, or nothing if the item is gone. It runs on the old paths
// before the counts are read again, so the data source must already hold the new data when an
// update is called. Before the first load there is nothing to move, and a plain reload does.
template <class Shift>
void UICollectionView::moveItems(Shift shift) {
  if (!loaded_) return reloadData();
  cells_.move(shift);
  readCounts();
  layoutValid_ = false;
  layoutCells();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
  // An insertion removes no item; the wrapping only gives the shift the same optional result that
  // a deletion has.
  moveItems([&](NSIndexPath p) { return std::optional(IndexPathShift::afterInsertion(p, paths)); });
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
  moveItems([&](NSIndexPath p) { return IndexPathShift::afterDeletion(p, paths); });
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
  const std::set<NSIndexPath> reloaded(paths.begin(), paths.end());
  // Reported as gone although still counted, a reloaded item gives up its cell, and the layout
  // pass asks for another if it is in view. The other paths map to themselves.
  moveItems([&](NSIndexPath p) { return reloaded.count(p) ? std::nullopt : std::optional(p); });
}

void UICollectionView::insertSections(const std::set<long>& sections) {
  moveItems([&](NSIndexPath p) { return std::optional(IndexPathShift::afterSectionInsertion(p, sections)); });
}

void UICollectionView::deleteSections(const std::set<long>& sections) {
  moveItems([&](NSIndexPath p) { return IndexPathShift::afterSectionDeletion(p, sections); });
}

void UICollectionView::reloadSections(const std::set<long>& sections) {
  moveItems([&](NSIndexPath p) { return sections.count(p.section) ? std::nullopt : std::optional(p); });
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates,
                                           const std::function<void(bool)>& completion) {
  // Updates are not gathered: each one called in here reads the counts and lays out by itself, so
  // the data source has to match after each step.
  if (updates) updates();
  // Captured by copy, since the caller's function may be gone when the main loop gets to it.
  if (completion) foundation::RunLoop::main().enqueue([completion] { completion(true); });
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, unsigned position, bool animated) {
  const auto a = layoutAttributesForItemAtIndexPath(indexPath);
  if (!a) return;
  const CGRect item = a->frame;
  const CGSize size = bounds().size;
  // An axis without a flag keeps its present offset, so one vertical and one horizontal flag can
  // be combined. For an item from y = 500 to 600 in a view 400 high, top gives 500, centred 550 -
  // 200 = 350 and bottom 200, before clamping.
  CGPoint target = contentOffset();
  if (position & UICollectionViewScrollPositionTop) target.y = item.minY();
  if (position & UICollectionViewScrollPositionCenteredVertically) target.y = item.midY() - size.height / 2;
  if (position & UICollectionViewScrollPositionBottom) target.y = item.maxY() - size.height;
  if (position & UICollectionViewScrollPositionLeft) target.x = item.minX();
  if (position & UICollectionViewScrollPositionCenteredHorizontally) target.x = item.midX() - size.width / 2;
  if (position & UICollectionViewScrollPositionRight) target.x = item.maxX() - size.width;
  if (position == UICollectionViewScrollPositionNone) return scrollRectToVisible(item, animated);
  setContentOffset(clampedOffset(target), animated);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
  return {cells_.selection().begin(), cells_.selection().end()};
}

void UICollectionView::selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated, unsigned position) {
  // Before the first load counts_ is empty and validIndexPath would reject the path.
  ensureData();
  if (!allowsSelection_ || !validIndexPath(indexPath)) return;
  cells_.select(indexPath, !allowsMultipleSelection_);
  if (position != UICollectionViewScrollPositionNone) scrollToItemAtIndexPath(indexPath, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool) { cells_.deselect(indexPath); }

void UICollectionView::handleItemTap(UIGestureRecognizer& tap) {
  if (tap.state() != UIGestureRecognizerState::Ended || !allowsSelection_) return;
  const auto path = indexPathForItemAtPoint(tap.locationInView(this));
  if (!path) return;
  const auto d = delegate();
  // A refusal ends the tap before the selection is touched.
  if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, *path)) return;
  cells_.selectByUser(*path, allowsMultipleSelection_, [&](const NSIndexPath& p, bool selected) {
    if (!d) return;
    if (selected) {
      d->collectionViewDidSelectItemAtIndexPath(*this, p);
    } else {
      d->collectionViewDidDeselectItemAtIndexPath(*this, p);
    }
  });
}

}  // namespace uikit
