/*
 * Adjusts table and scroll views: separators, margins, header scrolling and offsets. Each helper
 * works straight on the view it is given and keeps nothing.
 */
#include "Src/ui/TableViewFun.h"

#include <algorithm>

#include "Src/ui/UIViewTarenSize.h"

void TableViewFun::setExtraCellLineHidden(uikit::UITableView& tableView) {
  // With a footer present, the table draws no separators for empty rows below its last cell.
  auto footer = std::make_shared<uikit::UIView>();
  footer->setBackgroundColor(uikit::UIColor::clearColor());
  tableView.setTableFooterView(footer);
}

void TableViewFun::handleTableView(uikit::UITableView& tableView, const uikit::UIEdgeInsets& insets) {
  tableView.setSeparatorInset(insets);
  tableView.setLayoutMargins(insets);
}

void TableViewFun::handleTheTableViewCell(uikit::UITableViewCell& cell, const uikit::UIEdgeInsets& insets) {
  cell.setSeparatorInset(insets);
  cell.setLayoutMargins(insets);
}

void TableViewFun::tableHeaderScrollWithScrollView(uikit::UIScrollView& scrollView, double headerHeight) {
  const double y = scrollView.contentOffset().y;
  if (y < 0) return;
  // The negative inset lets the header scroll away instead of sticking: with a height of 40,
  // offset 25 gives -25 and offset 100 gives -40.
  scrollView.setContentInset({-std::min(y, headerHeight), 0, 0, 0});
}

float TableViewFun::handleTheOffsetY(float y, const uikit::UIScrollView& scrollView) {
  const double limit = scrollView.contentSize().height - scrollView.frame().size.height;
  // Content shorter than the frame makes the limit negative; the outer max turns that into 0.
  return static_cast<float>(std::max(0.0, std::min<double>(y, limit)));
}

float TableViewFun::handleTheOffsetX(float x, const uikit::UIScrollView& scrollView) {
  if (x < 0) return 0;
  const double limit = scrollView.contentSize().width - scrollView.frame().size.width;
  return static_cast<float>(std::min<double>(x, limit));
}

void TableViewFun::handleView(uikit::UIView& view, float defaultY, const uikit::UIScrollView& scrollView) {
  const double offset = scrollView.contentOffset().y;
  // Past defaultY the view's top follows the offset, so it stays pinned.
  TarenSize::setTop(view, offset > defaultY ? offset : defaultY);
}

void TableViewFun::stopScrollWithScrllView(uikit::UIScrollView& scrollView) {
  const uikit::CGPoint offset = scrollView.contentOffset();
  // The unanimated jump away and back ends any scrolling still under way.
  scrollView.setContentOffset({offset.x - 1, offset.y - 1}, false);
  scrollView.setContentOffset(offset, false);
}
