/*
 * Keeps an endless carousel going on three pages by moving the index, refilling the pages and
 * jumping back to the middle. startDrawWithTotalNums starts a round and needs the delegate set
 * first, because the pages come from it. Timer turns and finger swipes both scroll the same view,
 * so both end in scrollViewDidScroll, which changes the index once an outer page is reached.
 */
#include "Src/live/lists/CarouselScrollView.h"

#include <cmath>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<CarouselScrollView> CarouselScrollView::create(const uikit::CGRect& frame) {
  std::shared_ptr<CarouselScrollView> carousel(new CarouselScrollView(frame));
  // setUp calls shared_from_this, which works only once a shared_ptr owns the object, so it cannot
  // run inside the constructor.
  carousel->setUp();
  return carousel;
}

CarouselScrollView::CarouselScrollView(const uikit::CGRect& frame) : uikit::UIView(frame) {}


void CarouselScrollView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  const uikit::CGSize size = bounds().size;
  myScrollView = std::make_shared<uikit::UIScrollView>(uikit::CGRect{{0, 0}, size});
  myScrollView->setContentSize({size.width * kPageViewCount, size.height});
  myScrollView->setDelegate(std::dynamic_pointer_cast<uikit::UIScrollViewDelegate>(shared_from_this()));
  myScrollView->setPagingEnabled(true);
  myScrollView->setShowsHorizontalScrollIndicator(false);
  myScrollView->setShowsVerticalScrollIndicator(false);
  addSubview(myScrollView);

  pageControl = std::make_shared<uikit::UIPageControl>(
      uikit::CGRect{{(size.width - kPageControlWidth) * 0.5, size.height - kPageControlBottomOffset},
                    {kPageControlWidth, kPageControlHeight}});
  addSubview(pageControl);

  addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](uikit::UIGestureRecognizer&) {
    if (totalPage_ <= 0) return;
    if (auto target = delegate()) target->carouselScrollViewHasBeenClickWithIndex(curPageIndex_);
  })));
}

void CarouselScrollView::setTotalPage(long totalPage) {
  totalPage_ = totalPage;
  pageControl->setNumberOfPages(totalPage);
}

void CarouselScrollView::setCurPageIndex(long index) {
  curPageIndex_ = index;
  pageControl->setCurrentPage(index);
}

void CarouselScrollView::startDrawWithTotalNums(long totalNums) {
  setTotalPage(totalNums);
  setCurPageIndex(0);
  auto delegate = this->delegate();
  // Later calls with a new count find the three pages in place and only refill them.
  if (delegate && myScrollView->subviews().size() < kPageViewCount) {
    const uikit::CGSize size = myScrollView->bounds().size;
    for (int i = 0; i < kPageViewCount; ++i) {
      uikit::UIViewPtr page = delegate->getCarouselCellView();
      if (!page) continue;
      page->setFrame({{i * size.width, 0}, size});
      page->setTag(kLeftTag + i);
      myScrollView->addSubview(page);
    }
  }
  myScrollView->setScrollEnabled(canTurnPages());
  refreshScrollView();
  setUpAutoPlay();
}

// Wraps a value that is at most one step outside the range: with 5 entries, -1 becomes 4 and 5
// becomes 0. With one entry both neighbours become 0.
long CarouselScrollView::validPageValue(long value) const {
  if (value == -1) value = totalPage_ - 1;
  if (value == totalPage_) value = 0;
  return value;
}

void CarouselScrollView::refreshScrollView() {
  auto delegate = this->delegate();
  if (delegate && totalPage_ > 0) {
    const long previous = validPageValue(curPageIndex_ - 1);
    const long next = validPageValue(curPageIndex_ + 1);
    for (const uikit::UIViewPtr& page : myScrollView->subviews()) {
      switch (page->tag()) {
        case kLeftTag: delegate->refreshCarouselCell(page, previous); break;
        case kMiddleTag: delegate->refreshCarouselCell(page, curPageIndex_); break;
        case kRightTag: delegate->refreshCarouselCell(page, next); break;
        default: break;
      }
    }
  }
  // The jump is not animated, and an offset of one width matches neither branch of
  // scrollViewDidScroll, so it turns no further page.
  myScrollView->setContentOffset({myScrollView->bounds().size.width, 0}, false);
}

void CarouselScrollView::stopAutoPlay() { autoPlayTimer_.stop(); }

void CarouselScrollView::setUpAutoPlay() {
  // Stopping comes before the check so that a reload with one entry or none also ends the earlier
  // timer.
  stopAutoPlay();
  if (!canTurnPages()) return;
  autoPlayTimer_.start(kAutoPlaySeconds, whileAlive([this](foundation::Timer&) { autoPlay(); }));
}

void CarouselScrollView::autoPlay() {
  // Only scrolls to the right page; the index follows when scrollViewDidScroll sees the offset
  // arrive, at 750 for a width of 375.
  myScrollView->setContentOffset({myScrollView->bounds().size.width * 2, 0}, true);
}

void CarouselScrollView::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
  if (!canTurnPages()) return;
  const double width = scrollView.bounds().size.width;
  // Dropping the fraction makes 0.6 count as the left page, while 749.6 becomes 749 and still
  // falls short of 750.
  const double offsetX = std::trunc(scrollView.contentOffset().x);
  if (offsetX >= 2 * width) {
    setCurPageIndex(validPageValue(curPageIndex_ + 1));
    refreshScrollView();
  } else if (offsetX <= 0) {
    setCurPageIndex(validPageValue(curPageIndex_ - 1));
    refreshScrollView();
  }
}

void CarouselScrollView::scrollViewWillBeginDragging(uikit::UIScrollView&) { stopAutoPlay(); }

// Restarting here gives the reader a full interval after lifting the finger.
void CarouselScrollView::scrollViewDidEndDragging(uikit::UIScrollView&, bool) { setUpAutoPlay(); }
