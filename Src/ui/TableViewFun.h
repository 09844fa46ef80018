#pragma once
// Table and scroll helpers of the screens.
//
// Thread safety: main thread only.

#include "platform/uikit/UITableView.h"

class TableViewFun {
 public:
  // A clear, empty footer: hides the separator lines below the last row.
  static void setExtraCellLineHidden(uikit::UITableView& tableView);
  // Separator inset, then layout margins.
  static void handleTableView(uikit::UITableView& tableView, const uikit::UIEdgeInsets& insets);
  static void handleTheTableViewCell(uikit::UITableViewCell& cell, const uikit::UIEdgeInsets& insets);
  // A header that scrolls away: top inset -y while 0 <= y <= h, -h past it.
  static void tableHeaderScrollWithScrollView(uikit::UIScrollView& scrollView, double headerHeight);
  // y limited to [0, content height - view height].
  static float handleTheOffsetY(float y, const uikit::UIScrollView& scrollView);
  // 0 for a negative x, else x limited to content width - view width.
  static float handleTheOffsetX(float x, const uikit::UIScrollView& scrollView);
  // Keeps a view at the top of the visible content once the content
  // scrolls past its default y.
  static void handleView(uikit::UIView& view, float defaultY, const uikit::UIScrollView& scrollView);
  // Ends a running deceleration where it stands.
  static void stopScrollWithScrllView(uikit::UIScrollView& scrollView);
};
