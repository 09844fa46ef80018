#pragma once
// HotListVC: the home's "全球" column, the global lives ("hot" 1) under the
// carousel of promoted entries the first page carries ("scoll": "pic",
// "type" 1 a live whose host's uid is "id", 2 a web page at "id").
//
// Refresh: every first-page request (opening, pull, the home's reloads, the
// refresh itself) arms a one-shot kRefreshSeconds timer for the next
// refresh. It refreshes only while the list is on screen (appeared, as the
// home tab passes its appearance on to the column shown): a timer that fires
// while the list is off screen leaves the refresh due until the list
// appears again.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/live/lists/CarouselScrollView.h"
#include "Src/live/lists/LiveListVC.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/Timer.h"

class HotListVC : public LiveListVC, public CarouselScrollViewDelegate {
 public:
  static constexpr std::int32_t kHotParameter = 1;
  static constexpr double kRefreshSeconds = 180;
  // The carousel entries' "type".
  static constexpr std::int32_t kCarouselLiveType = 1;
  static constexpr std::int32_t kCarouselWebType = 2;

  HotListVC() : LiveListVC(kHotParameter) {}
  ~HotListVC() override;

  void viewDidAppear(bool animated) override;

  uikit::UIViewPtr getCarouselCellView() override;
  void refreshCarouselCell(const uikit::UIViewPtr& cell, long pageIndex) override;
  void carouselScrollViewHasBeenClickWithIndex(long index) override;

  std::shared_ptr<CarouselScrollView> carouselScrollView;
  foundation::Value scrollData = foundation::Value::makeArray();
  travel::Ticker getDataTimer;
  // A refresh fell due while the list was off screen.
  bool isRefreshDue() const { return refreshDue_; }

 protected:
  void initCollectionView() override;
  void didRequestFirstPage() override;
  void didGetFirstPage(const foundation::Value& reply) override;

 private:
  void refreshWhenDue();
  foundation::Value entryAt(long index) const;

  bool refreshDue_ = false;
};
