#pragma once
// The empty-state view of lists without rows: its content comes from the
// nib "CommonEmptyView" (a centred text label connected as noticeLabel) and
// always fills the view, the notice in its middle.
//
// Thread safety: main thread only.

#include "platform/uikit/UILabel.h"

class CommonEmptyView : public uikit::UIView {
 public:
  // initWithFrame:andText:
  CommonEmptyView(const uikit::CGRect& frame, const std::string& text);
  // initWithCoder: (built from a nib, without text)
  CommonEmptyView();

  void setUp();
  void setUpWithText(const std::string& text);
  void layoutSubviews() override;

  uikit::UIViewPtr customView;
  std::weak_ptr<uikit::UILabel> noticeLabel;

  static constexpr const char* kNibName = "CommonEmptyView";

 private:
  // Fills the view with the content and centres the notice in it.
  void layoutContent();
};
