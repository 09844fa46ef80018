#pragma once
// A table view's frame: header and footer views and the separator inset of
// its rows. Rows, sections and the data source come with later screens.
//
// Thread safety: main thread only.

#include "platform/uikit/UIScrollView.h"

namespace uikit {

class UITableView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;

  const UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(UIViewPtr view);
  const UIViewPtr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(UIViewPtr view);
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const UIEdgeInsets& inset) { separatorInset_ = inset; }

 private:
  void replace(UIViewPtr& slot, UIViewPtr view);

  UIViewPtr tableHeaderView_;
  UIViewPtr tableFooterView_;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
};

// A table row's view with its separator inset.
class UITableViewCell : public UIView {
 public:
  using UIView::UIView;
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const UIEdgeInsets& inset) { separatorInset_ = inset; }

 private:
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
};

}  // namespace uikit
