#pragma once
// CarouselScrollView: an endless, self-advancing banner of entries with a
// page indicator. It holds three page views whatever the number of entries
// (tags 10, 11, 12: the previous, current and next entry), turns a page every
// kAutoPlaySeconds and, after every turn, shifts the contents and puts itself
// back onto the middle page. The delegate makes and fills page views and
// hears taps; it is held weakly.
//
// With no entries the delegate is never asked to fill a page and nothing
// advances; with one entry every page shows it and nothing scrolls or
// advances.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/ui/Ticker.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"

class CarouselScrollViewDelegate {
 public:
  virtual ~CarouselScrollViewDelegate() = default;
  virtual uikit::UIViewPtr getCarouselCellView() = 0;
  virtual void refreshCarouselCell(const uikit::UIViewPtr& cell, long pageIndex) = 0;
  virtual void carouselScrollViewHasBeenClickWithIndex(long /*index*/) {}
};

class CarouselScrollView : public uikit::UIView, public uikit::UIScrollViewDelegate {
 public:
  static constexpr int kLeftTag = 10;
  static constexpr int kMiddleTag = 11;
  static constexpr int kRightTag = 12;
  static constexpr int kPageViewCount = 3;
  static constexpr double kAutoPlaySeconds = 6.0;
  static constexpr double kPageControlWidth = 250;
  static constexpr double kPageControlHeight = 20;
  // The page control's top lies this far above the carousel's bottom edge.
  static constexpr double kPageControlBottomOffset = 30;

  // initWithFrame:
  static std::shared_ptr<CarouselScrollView> create(const uikit::CGRect& frame);

  void startDrawWithTotalNums(long totalNums);
  long validPageValue(long value) const;
  void refreshScrollView();
  void setUpAutoPlay();
  void autoPlay();

  long totalPage() const { return totalPage_; }
  void setTotalPage(long totalPage);
  long curPageIndex() const { return curPageIndex_; }
  void setCurPageIndex(long index);
  // Pages turn by themselves now.
  bool isAutoPlaying() const { return autoPlayTimer_.isRunning(); }

  std::shared_ptr<CarouselScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CarouselScrollViewDelegate>& delegate) { delegate_ = delegate; }

  void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;
  void scrollViewWillBeginDragging(uikit::UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(uikit::UIScrollView& scrollView, bool decelerate) override;

  std::shared_ptr<uikit::UIScrollView> myScrollView;
  std::shared_ptr<uikit::UIPageControl> pageControl;

 private:
  explicit CarouselScrollView(const uikit::CGRect& frame);
  void setUp();
  void stopAutoPlay();
  // More than one entry: the only case in which pages turn.
  bool canTurnPages() const { return totalPage_ > 1; }

  std::weak_ptr<CarouselScrollViewDelegate> delegate_;
  long totalPage_ = 0;
  long curPageIndex_ = 0;
  travel::Ticker autoPlayTimer_;
};
