#include "platform/uikit/UIActionSheet.h"

namespace uikit {

UIActionSheet::UIActionSheet(const std::string& title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                             const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : ButtonAlert(title, ""), delegate_(delegate) {
  if (!destructiveButtonTitle.empty()) destructiveIndex_ = addButtonWithTitle(destructiveButtonTitle);
  for (const std::string& other : otherButtonTitles) {
    const long index = addButtonWithTitle(other);
    if (firstOther_ < 0) firstOther_ = index;
  }
  if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
}

void UIActionSheet::showInView(const UIViewPtr& view) {
  shownIn_ = view;
  present();
}

void UIActionSheet::willPresent() {
  if (auto d = delegate()) d->willPresentActionSheet(*this);
}

void UIActionSheet::clicked(long index) {
  if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
}

void UIActionSheet::willDismiss(long index) {
  if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}

void UIActionSheet::didDismiss(long index) {
  shownIn_.reset();
  if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

}  // namespace uikit
