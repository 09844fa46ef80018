/*
 * Turns the data source's counts and the delegate's heights into a list of vertical positions,
 * then keeps cells only on the rows that meet the visible bounds. measure() rebuilds sections_,
 * and layoutCells() reads those positions to choose rows and lets cells_ make, place or give back
 * cells. Counts, geometry and layout load the data on demand through ensureData(). Row and section
 * updates shift cells and selection to their new paths first, then measure and lay out again, so
 * the data source must already hold the new data when an update method is called.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>

namespace uikit {

UITableView::UITableView(const CGRect& frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  tap_ = std::make_shared<ListSelectionTap>();
  tap_->addTarget(this, whileAlive([this](UIGestureRecognizer& r) { handleRowTap(r); }));
  addGestureRecognizer(tap_);
  setNeedsLayout();  // the first layout pass reads the data
}

// The delegate is kept twice: here under its table type for row and section calls, and in the
// scroll view for scrolling calls. Both references must name the same object.
void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
  tableDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
}

void UITableView::setTableHeaderView(UIViewPtr view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // A new header height moves every section below it, so positions are measured again. Before the
  // first load there is nothing to move, and that load measures anyway.
  if (loaded_) measure();
}

void UITableView::setTableFooterView(UIViewPtr view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) measure();
}

void UITableView::registerClass(ReuseQueue<UITableViewCell>::Factory factory, const std::string& identifier) {
  cells_.reuse().registerFactory(identifier, std::move(factory));
}

UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  return cells_.reuse().dequeue(identifier);
}

UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                              const NSIndexPath& indexPath) {
  auto cell = cells_.reuse().dequeue(identifier);
  const CGRect row = rectForRowAtIndexPath(indexPath);
  // The cell gets its row's size before the data source fills it. A path outside the table gives
  // an empty rect, and then the cell keeps the frame it had.
  if (cell && row.size.height > 0) cell->setFrame(row);
  return cell;
}

void UITableView::ensureData() {
  if (!loaded_) reloadData();
}

void UITableView::reloadData() {
  // Set before anything else because layoutCells() calls ensureData(); with the flag still false
  // that would start another reload without end.
  loaded_ = true;
  cells_.clear();
  measure();
  layoutCells();
}

long UITableView::numberOfSections() {
  ensureData();
  return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return static_cast<long>(sections_[section].rowHeights.size());
}

bool UITableView::validIndexPath(const NSIndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<long>(sections_.size()) && path.row >= 0 &&
         path.row < static_cast<long>(sections_[path.section].rowHeights.size());
}

void UITableView::measure() {
  for (const Section& s : sections_) {
    // The old headers and footers leave the table first, since the sections about to be measured
    // ask for theirs afresh and forgotten ones would stay on screen.
    if (s.header) s.header->removeFromSuperview();
    if (s.footer) s.footer->removeFromSuperview();
  }
  sections_.clear();
  const double width = bounds().size.width;
  double y = 0;
  if (tableHeaderView_) {
    const double h = tableHeaderView_->frame().size.height;
    tableHeaderView_->setFrame({{0, 0}, {width, h}});
    y = h;
  }
  const auto source = dataSource();
  const long count = source ? source->numberOfSectionsInTableView(*this) : 0;
  for (long s = 0; s < count; ++s) sections_.push_back(measureSection(s, y));
  if (tableFooterView_) {
    const double h = tableFooterView_->frame().size.height;
    tableFooterView_->setFrame({{0, y}, {width, h}});
    y += h;
  }
  setContentSize({width, y});
  placeSupplementaryViews();
}

// Lays one section out from y downwards and leaves y at its end. With the default header height of
// 28, a titled header and two rows of 40 starting at y = 0, the rows lie at 28 and 68 and the
// footer top is 108; without a footer the next section also starts at 108.
UITableView::Section UITableView::measureSection(long section, double& y) {
  const auto source = dataSource();
  const auto d = delegate();
  Section s;
  s.headerTop = y;
  s.headerHeight = d ? d->tableViewHeightForHeaderInSection(*this, section) : UITableViewAutomaticDimension;
  // The view is asked for while the height may still be automatic (-1), because an automatic
  // height depends on whether there is a view: the table's own height if so, 0 if not.
  s.header = supplementaryView(section, true, s.headerHeight);
  if (s.headerHeight == UITableViewAutomaticDimension) s.headerHeight = s.header ? sectionHeaderHeight_ : 0;
  y += s.headerHeight;
  const long rows = source ? source->tableViewNumberOfRowsInSection(*this, section) : 0;
  for (long r = 0; r < rows; ++r) {
    double h = d ? d->tableViewHeightForRowAtIndexPath(*this, {section, r}) : UITableViewAutomaticDimension;
    if (h == UITableViewAutomaticDimension) h = rowHeight_;
    s.rowTops.push_back(y);
    s.rowHeights.push_back(h);
    y += h;
  }
  s.footerTop = y;
  s.footerHeight = d ? d->tableViewHeightForFooterInSection(*this, section) : UITableViewAutomaticDimension;
  s.footer = supplementaryView(section, false, s.footerHeight);
  if (s.footerHeight == UITableViewAutomaticDimension) s.footerHeight = s.footer ? sectionFooterHeight_ : 0;
  y += s.footerHeight;
  return s;
}

// Looks for a view in order: the delegate's own, then a label with the data source's title, then
// none. A height of exactly 0 ends the search before anyone is asked, while the automatic -1 goes
// on.
UIViewPtr UITableView::supplementaryView(long section, bool header, double height) {
  if (height == 0) return nullptr;
  const auto d = delegate();
  UIViewPtr view;
  if (d) view = header ? d->tableViewViewForHeaderInSection(*this, section)
                       : d->tableViewViewForFooterInSection(*this, section);
  if (view) return view;
  // A section title shows in a label of its own.
  const auto source = dataSource();
  const std::string title = !source ? std::string()
                            : header ? source->tableViewTitleForHeaderInSection(*this, section)
                                     : source->tableViewTitleForFooterInSection(*this, section);
  if (title.empty()) return nullptr;
  auto label = std::make_shared<UILabel>();
  label->setText(title);
  return label;
}

void UITableView::placeSupplementaryViews() {
  const double width = bounds().size.width;
  for (const Section& s : sections_) {
    if (s.header) {
      s.header->setFrame({{0, s.headerTop}, {width, s.headerHeight}});
      if (s.header->superview().get() != this) addSubview(s.header);
    }
    if (s.footer) {
      s.footer->setFrame({{0, s.footerTop}, {width, s.footerHeight}});
      if (s.footer->superview().get() != this) addSubview(s.footer);
    }
  }
}

void UITableView::layoutCells() {
  ensureData();
  // Data source and delegate calls made during the pass can ask for visible cells, which leads
  // back here; the flag makes that inner call return instead of starting a second pass over the
  // same cells.
  if (laying_) return;
  laying_ = true;
  const CGRect visible = bounds();
  std::set<NSIndexPath> inView;
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const Section& section = sections_[s];
    // The first row that ends below the top of the view.
    auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), visible.minY());
    // The search finds the first row starting below the top edge, so the row before it is the one
    // that may cross that edge. With tops 28, 68, 108 and the edge at 70 it finds index 2 and
    // starts at row 1. With the edge above the first row, max holds the start at 0.
    long row = std::max(0L, static_cast<long>(it - section.rowTops.begin()) - 1);
    for (; row < static_cast<long>(section.rowTops.size()) && section.rowTops[row] < visible.maxY(); ++row) {
      if (section.rowTops[row] + section.rowHeights[row] > visible.minY() && section.rowHeights[row] > 0) {
        inView.insert({s, row});
      }
    }
  }
  // These strong references keep both objects alive through the calls below, as the table itself
  // holds them only weakly.
  const auto source = dataSource();
  const auto d = delegate();
  CellSet<UITableViewCell>::Calls calls;
  calls.make = [&](const NSIndexPath& path) {
    return source ? source->tableViewCellForRowAtIndexPath(*this, path) : nullptr;
  };
  calls.frame = [this](const NSIndexPath& path) { return rectForRowAtIndexPath(path); };
  if (d) {
    calls.willDisplay = [&](UITableViewCell& cell, const NSIndexPath& path) {
      d->tableViewWillDisplayCellForRowAtIndexPath(*this, cell, path);
    };
    calls.didEndDisplaying = [&](UITableViewCell& cell, const NSIndexPath& path) {
      d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, cell, path);
    };
  }
  cells_.show(*this, inView, calls);
  laying_ = false;
}

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  layoutCells();
}

void UITableView::didChangeSize() {
  UIScrollView::didChangeSize();
  if (!loaded_) return;
  measure();
  layoutCells();
}

UITableViewCellPtr UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
  layoutCells();
  return cells_.cellAt(indexPath);
}

std::vector<UITableViewCellPtr> UITableView::visibleCells() {
  layoutCells();
  std::vector<UITableViewCellPtr> cells;
  for (const auto& [path, cell] : cells_.visible()) cells.push_back(cell);
  return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
  layoutCells();
  std::vector<NSIndexPath> paths;
  for (const auto& [path, cell] : cells_.visible()) paths.push_back(path);
  return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) {
  layoutCells();
  return cells_.pathOf(cell);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
  ensureData();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const Section& section = sections_[s];
    for (long r = 0; r < static_cast<long>(section.rowTops.size()); ++r) {
      // The top edge belongs to the row and the bottom edge does not, so with 40-high rows at 28
      // and 68 a point at y = 68 is in the second. Only y counts; headers, footers and rows
      // without height never match.
      if (point.y >= section.rowTops[r] && point.y < section.rowTops[r] + section.rowHeights[r]) {
        return NSIndexPath{s, r};
      }
    }
  }
  return std::nullopt;
}

UIViewPtr UITableView::headerViewForSection(long section) {
  ensureData();
  return section >= 0 && section < static_cast<long>(sections_.size()) ? sections_[section].header : nullptr;
}

UIViewPtr UITableView::footerViewForSection(long section) {
  ensureData();
  return section >= 0 && section < static_cast<long>(sections_.size()) ? sections_[section].footer : nullptr;
}

// shift maps an old path to its new one, or to nullopt for a row that goes away. Cells and
// selection move first so that layoutCells() meets them under the paths that the fresh measurement
// uses.
template <class Shift>
void UITableView::moveRows(Shift shift) {
  cells_.move(shift);
  measure();
  layoutCells();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  // With nothing loaded there are no paths to shift, and a reload reads the new counts whole.
  if (!loaded_) return reloadData();
  moveRows([&](NSIndexPath p) { return std::optional(IndexPathShift::afterInsertion(p, paths)); });
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  if (!loaded_) return reloadData();
  moveRows([&](NSIndexPath p) { return IndexPathShift::afterDeletion(p, paths); });
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  if (!loaded_) return reloadData();
  // Reloaded rows get new cells and lose their selection.
  const std::set<NSIndexPath> reloaded(paths.begin(), paths.end());
  moveRows([&](NSIndexPath p) { return reloaded.count(p) ? std::nullopt : std::optional(p); });
}

void UITableView::insertSections(const std::set<long>& sections, UITableViewRowAnimation) {
  if (!loaded_) return reloadData();
  moveRows([&](NSIndexPath p) { return std::optional(IndexPathShift::afterSectionInsertion(p, sections)); });
}

void UITableView::deleteSections(const std::set<long>& sections, UITableViewRowAnimation) {
  if (!loaded_) return reloadData();
  moveRows([&](NSIndexPath p) { return IndexPathShift::afterSectionDeletion(p, sections); });
}

void UITableView::reloadSections(const std::set<long>& sections, UITableViewRowAnimation) {
  if (!loaded_) return reloadData();
  // Every row of a reloaded section is dropped, and measure() asks for its header and footer
  // again.
  moveRows([&](NSIndexPath p) { return sections.count(p.section) ? std::nullopt : std::optional(p); });
}

void UITableView::endUpdates() {
  // Each update has already been applied by now. Reading the data once more lets an empty
  // beginUpdates/endUpdates pair pick up changed heights without a reloadData, so the selection
  // stays.
  ensureData();
  measure();
  layoutCells();
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
  ensureData();
  if (!validIndexPath(indexPath)) return {};
  const Section& s = sections_[indexPath.section];
  return {{0, s.rowTops[indexPath.row]}, {bounds().size.width, s.rowHeights[indexPath.row]}};
}

CGRect UITableView::rectForHeaderInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[section];
  return {{0, s.headerTop}, {bounds().size.width, s.headerHeight}};
}

CGRect UITableView::rectForFooterInSection(long section) {
  ensureData();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[section];
  return {{0, s.footerTop}, {bounds().size.width, s.footerHeight}};
}

CGRect UITableView::rectForSection(long section) {
  const CGRect header = rectForHeaderInSection(section);
  const CGRect footer = rectForFooterInSection(section);
  // For an unknown section both rects are empty, and so is the result.
  return {header.origin, {header.size.width, footer.maxY() - header.minY()}};
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
  const CGRect row = rectForRowAtIndexPath(indexPath);
  const double height = bounds().size.height;
  double y = contentOffset().y;
  // For a row from 400 to 440 in a view 300 high, Middle gives 420 - 150 = 270 and Bottom gives
  // 440 - 300 = 140.
  switch (position) {
    case UITableViewScrollPosition::Top: y = row.minY(); break;
    case UITableViewScrollPosition::Middle: y = row.midY() - height / 2; break;
    case UITableViewScrollPosition::Bottom: y = row.maxY() - height; break;
    case UITableViewScrollPosition::None: return scrollRectToVisible(row, animated);
  }
  setContentOffset(clampedOffset({contentOffset().x, y}), animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
  if (cells_.selection().empty()) return std::nullopt;
  return *cells_.selection().begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
  return {cells_.selection().begin(), cells_.selection().end()};
}

void UITableView::selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated, UITableViewScrollPosition position) {
  if (!allowsSelection_ || !validIndexPath(indexPath)) return;
  cells_.select(indexPath, !allowsMultipleSelection_);
  if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool) { cells_.deselect(indexPath); }

void UITableView::handleRowTap(UIGestureRecognizer& tap) {
  if (tap.state() != UIGestureRecognizerState::Ended || !allowsSelection_) return;
  const auto path = indexPathForRowAtPoint(tap.locationInView(this));
  // A tap on a header, footer or empty space leaves the selection alone.
  if (!path) return;
  const auto d = delegate();
  cells_.selectByUser(*path, allowsMultipleSelection_, [&](const NSIndexPath& p, bool selected) {
    // The check sits inside the callback so that the selection changes even without a delegate.
    if (!d) return;
    if (selected) {
      d->tableViewDidSelectRowAtIndexPath(*this, p);
    } else {
      d->tableViewDidDeselectRowAtIndexPath(*this, p);
    }
  });
}

}  // namespace uikit
