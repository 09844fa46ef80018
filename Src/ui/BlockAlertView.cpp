/*
 * Turns the alert's delegate callback into a single call of a stored block. show() builds the
 * alert, makes it its own delegate and only then puts it up, so that a click finds its receiver.
 */
#include "Src/ui/BlockAlertView.h"

std::shared_ptr<BlockAlertView> BlockAlertView::show(const uikit::UIViewPtr& over, const std::string& title,
                                                     const std::string& message,
                                                     const std::string& cancelButtonTitle,
                                                     const std::vector<std::string>& otherButtonTitles,
                                                     ClickBlock clicked) {
  auto alert = std::make_shared<BlockAlertView>(title, message, cancelButtonTitle, otherButtonTitles,
                                                std::move(clicked));
  // Done here and not in the constructor, which passes a null delegate, because the shared pointer
  // exists only after construction.
  alert->setDelegate(alert);
  alert->showOverView(over);
  return alert;
}

BlockAlertView::BlockAlertView(const std::string& title, const std::string& message,
                               const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles,
                               ClickBlock clicked)
    : uikit::UIAlertView(title, message, nullptr, cancelButtonTitle, otherButtonTitles),
      clicked_(std::move(clicked)) {}

void BlockAlertView::alertViewClickedButtonAtIndex(uikit::UIAlertView&, long buttonIndex) {
  // The block is taken out and the member cleared before the call, so a second callback, even one
  // from inside the block, finds nothing to run.
  ClickBlock clicked = std::move(clicked_);
  clicked_ = nullptr;
  if (clicked) clicked(buttonIndex);
}
