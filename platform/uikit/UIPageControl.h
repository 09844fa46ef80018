#pragma once
// A page indicator: a row of dots, one per page, centred in the view, the
// current page's dot in its own colour. The current page stays within
// 0 to numberOfPages - 1. A tap right of the middle goes a page on, left
// of it a page back, firing UIControlEventValueChanged.
//
// Thread safety: main thread only.

#include "platform/uikit/UIControl.h"

namespace uikit {

class UIPageControl : public UIControl {
 public:
  static constexpr double kDotSide = 7;
  static constexpr double kDotSpacing = 9;

  using UIControl::UIControl;

  long numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(long pages);
  long currentPage() const { return currentPage_; }
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  const UIColorPtr& pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(UIColorPtr color) { pageTint_ = std::move(color); }
  const UIColorPtr& currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(UIColorPtr color) { currentTint_ = std::move(color); }

  // The dots, centred in the bounds.
  void drawRect(const CGRect& rect) override;
  void handleTapAtPoint(CGPoint point) override;

 private:
  long numberOfPages_ = 0;
  long currentPage_ = 0;
  bool hidesForSinglePage_ = false;
  UIColorPtr pageTint_ = UIColor::colorWithWhite(1, 0.5);
  UIColorPtr currentTint_ = UIColor::whiteColor();
};

}  // namespace uikit
