#pragma once
// HasLiveCountryVC: the countries the logged-in user has broadcast from, as
// a grid of large round flags with their names, on the base screen. The list is handed over
// before the screen shows; the screen asks the server for nothing, and
// whether the grid or the empty notice shows is decided once, at load.
//
// Thread safety: main thread only.

#include <memory>
#include <vector>

#include "Src/core/data/CountryObj.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/CommonEmptyView.h"
#include "platform/uikit/UICollectionView.h"

class HasLiveCountryVC : public BaseViewController, public uikit::UICollectionViewDataSource {
 public:
  static constexpr const char* kEmptyText = "这里空荡荡的";
  static constexpr const char* kTitle = "去过的国家";

  void setDataArray(std::vector<std::shared_ptr<CountryObj>> countries) { dataArray = std::move(countries); }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void goBack();
  void initCollectionView();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView& view,
                                                                      const uikit::NSIndexPath& path) override;

  std::vector<std::shared_ptr<CountryObj>> dataArray;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UICollectionView> myCollectionView;
  std::shared_ptr<uikit::UICollectionViewFlowLayout> myFlowLayout;
  std::shared_ptr<CommonEmptyView> emptyView;
};
