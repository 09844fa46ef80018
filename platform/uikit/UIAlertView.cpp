#include "platform/uikit/UIAlertView.h"

namespace uikit {

UIAlertView::UIAlertView(const std::string& title, const std::string& message,
                         const std::shared_ptr<UIAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : ButtonAlert(title, message), delegate_(delegate) {
  if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
  for (const std::string& other : otherButtonTitles) {
    const long index = addButtonWithTitle(other);
    if (firstOther_ < 0) firstOther_ = index;
  }
}

void UIAlertView::willPresent() {
  if (auto d = delegate()) d->willPresentAlertView(*this);
}

void UIAlertView::clicked(long index) {
  if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
}

void UIAlertView::willDismiss(long index) {
  if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
}

void UIAlertView::didDismiss(long index) {
  if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

}  // namespace uikit
