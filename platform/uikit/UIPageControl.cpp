/*
 * Keeps a page index within the page count, steps it on taps and draws it as a row of dots.
 */
#include "platform/uikit/UIPageControl.h"

#include <algorithm>

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {

void UIPageControl::setNumberOfPages(long pages) {
  numberOfPages_ = std::max(0L, pages);
  // Clamps the index again: at index 4 of 5 pages, dropping to 3 moves it to 2.
  setCurrentPage(currentPage_);
}

void UIPageControl::setCurrentPage(long page) {
  currentPage_ = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
}

void UIPageControl::handleTapAtPoint(CGPoint point) {
  if (!isEnabled()) return;
  // Holds the control alive through handleTap, since its members are read afterwards.
  const auto keep = weak_from_this().lock();
  const long before = currentPage_;
  setCurrentPage(point.x >= bounds().size.width / 2 ? currentPage_ + 1 : currentPage_ - 1);
  UIControl::handleTap();
  // A tap that would step past either end leaves the page unchanged and sends no value change.
  if (currentPage_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || numberOfPages_ == 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return;
  // Three pages take 3 * 7 + 2 * 9 = 39 points.
  const double rowWidth = numberOfPages_ * kDotSide + (numberOfPages_ - 1) * kDotSpacing;
  double x = rect.midX() - rowWidth / 2;
  const double y = rect.midY() - kDotSide / 2;
  for (long page = 0; page < numberOfPages_; ++page) {
    context->setFillColor(page == currentPage_ ? currentTint_ : pageTint_);
    context->fillRoundedRect(CGRectMake(x, y, kDotSide, kDotSide), kDotSide / 2);
    x += kDotSide + kDotSpacing;
  }
}

}  // namespace uikit
