#pragma once
// BlockAlertView: a system alert whose clicked button index goes to a block
// instead of a delegate object (the alert is its own delegate). The block
// runs once, for the button that closed the alert.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertView.h"

class BlockAlertView : public uikit::UIAlertView, public uikit::UIAlertViewDelegate {
 public:
  using ClickBlock = std::function<void(long buttonIndex)>;

  // Shows an alert (cancel button at index 0, the others after it) over
  // `over`, the view of the screen or panel it belongs to: it goes, as
  // cancelled (the block hears index 0), once that view leaves the screen.
  static std::shared_ptr<BlockAlertView> show(const uikit::UIViewPtr& over, const std::string& title,
                                              const std::string& message,
                                              const std::string& cancelButtonTitle,
                                              const std::vector<std::string>& otherButtonTitles, ClickBlock clicked);

  BlockAlertView(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                 const std::vector<std::string>& otherButtonTitles, ClickBlock clicked);

  void alertViewClickedButtonAtIndex(uikit::UIAlertView&, long buttonIndex) override;

 private:
  ClickBlock clicked_;
};
