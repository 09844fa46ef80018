/*
 * Puts the carousel inside the scrolling grid of lives and feeds it from the first page's reply.
 * didGetFirstPage stores the entries and starts the carousel, which then calls back for page
 * views, their pictures and taps, each looked up by index through entryAt. Requests arm the
 * refresh timer, and refreshDue_ carries a missed refresh over to viewDidAppear.
 */
#include "Src/live/lists/HotListVC.h"

#include "Src/core/goToVC.h"
#include "Src/live/lists/HotCarouselCell.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

HotListVC::~HotListVC() = default;

void HotListVC::initCollectionView() {
  LiveListVC::initCollectionView();
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  const double carouselHeight = width / 3;
  carouselScrollView = CarouselScrollView::create(uikit::CGRectMake(0, 0, width, carouselHeight));
  carouselScrollView->setDelegate(std::dynamic_pointer_cast<CarouselScrollViewDelegate>(shared_from_this()));
  myCollectionView->addSubview(carouselScrollView);
  // The carousel is a plain subview, so the cards must be pushed below it: a width of 375 gives a
  // height of 125 and an inset of 135.
  myFlowLayout->setSectionInset(LiveEntranceCardCell::sectionInsetBelow(carouselHeight + LiveEntranceCardCell::kGap));
}

void HotListVC::didRequestFirstPage() {
  // A new request satisfies any refresh still owed, so the next appearance does not load again.
  refreshDue_ = false;
  getDataTimer.startOnce(kRefreshSeconds, whileAlive([this](foundation::Timer&) { refreshWhenDue(); }));
}

void HotListVC::refreshWhenDue() {
  if (!isAppeared()) {
    refreshDue_ = true;
    return;
  }
  getDataAndIsNeedWaitView(false);
}

void HotListVC::viewDidAppear(bool animated) {
  LiveListVC::viewDidAppear(animated);
  if (refreshDue_) getDataAndIsNeedWaitView(false);
}

void HotListVC::didGetFirstPage(const Value& reply) {
  // Stored before the carousel starts, because drawing reads the entries back through entryAt. A
  // missing or mistyped list counts as empty.
  scrollData = reply["scoll"].isArray() ? reply["scoll"] : Value::makeArray();
  carouselScrollView->startDrawWithTotalNums(static_cast<long>(scrollData.arrayValue().size()));
}

Value HotListVC::entryAt(long index) const {
  const auto& entries = scrollData.arrayValue();
  // The sign is tested first, since a negative index cast to size_t would become huge.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return Value();
  return entries[static_cast<std::size_t>(index)];
}

uikit::UIViewPtr HotListVC::getCarouselCellView() {
  return std::make_shared<HotCarouselCell>(carouselScrollView->bounds());
}

void HotListVC::refreshCarouselCell(const uikit::UIViewPtr& cell, long pageIndex) {
  const auto page = std::dynamic_pointer_cast<HotCarouselCell>(cell);
  if (!page) return;
  YYWebGetImage::setImageWithImageView(page->myImageView, entryAt(pageIndex)["pic"].stringValue(), nullptr, false);
}

void HotListVC::carouselScrollViewHasBeenClickWithIndex(long index) {
  const Value entry = entryAt(index);
  const std::string target = entry["id"].stringValue();
  switch (entry["type"].intValue()) {
    case kCarouselLiveType:
      goToVC::sharedInstance()->goToWatchLiveWithLiverUid(target, nullptr);
      break;
    case kCarouselWebType:
      goToVC::sharedInstance()->goToActivityViewWithURL(target, std::nullopt);
      break;
    default:
      break;
  }
}
