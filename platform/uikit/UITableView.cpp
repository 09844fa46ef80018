#include "platform/uikit/UITableView.h"

namespace uikit {

void UITableView::replace(UIViewPtr& slot, UIViewPtr view) {
  if (slot) slot->removeFromSuperview();
  slot = std::move(view);
  if (slot) addSubview(slot);
}

void UITableView::setTableHeaderView(UIViewPtr view) { replace(tableHeaderView_, std::move(view)); }
void UITableView::setTableFooterView(UIViewPtr view) { replace(tableFooterView_, std::move(view)); }

}  // namespace uikit
