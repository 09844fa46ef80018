#pragma once
// LiveListVC: what the home's two live grids share (HotListVC, NewListVC):
// a grid of LiveEntranceCardCell cards, two a row, paged kPageLimit at a time
// from "Live" / "getList" with "hot" telling the lists apart, refreshed by
// pulling the grid down, with the load-more footer below it. A tap on a card
// opens its live (or its replay page) through the navigation dispatcher,
// which asks for a log-in first and opens nothing while the user broadcasts.
// A live a room finds over leaves the grid at once.
// A failed page leaves the grid as it was.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/DestinationScreens.h"
#include "Src/core/data/LiveObj.h"
#include "Src/live/lists/ListScreenSupport.h"
#include "Src/ui/PagedList.h"
#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewLayout.h"

class LiveListVC : public BaseViewController,
                   public LiveListColumnScreen,
                   public uikit::UICollectionViewDataSource,
                   public uikit::UICollectionViewDelegateFlowLayout {
 public:
  static constexpr std::int32_t kPageLimit = 20;

  void loadView() override;
  void viewDidLoad() override;

  // First page, with or without the wait view; nothing before the view has
  // loaded.
  void getDataAndIsNeedWaitView(bool isNeedWaitView) override;
  void pullUpLoadMoreWithLastId(const std::string& lastId);

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView& grid,
                                                                      const uikit::NSIndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath& path) override;

  std::shared_ptr<uikit::UICollectionView> myCollectionView;
  std::shared_ptr<uikit::UICollectionViewFlowLayout> myFlowLayout;
  std::vector<std::shared_ptr<LiveObj>> dataArray;

 protected:
  // `hot`: the "hot" parameter, 1 for the global list, 0 for the newest.
  explicit LiveListVC(std::int32_t hot) : hot_(hot) {}
  virtual void initCollectionView();
  // A first page has been asked for / has been accepted.
  virtual void didRequestFirstPage() {}
  virtual void didGetFirstPage(const foundation::Value& /*reply*/) {}

 private:
  void appendPage(const foundation::Value& reply);
  void reloadGrid();
  std::shared_ptr<LiveListVC> self();

  const std::int32_t hot_;
  std::unique_ptr<PagedList> pages_;
};
