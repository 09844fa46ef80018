#pragma once
// MultiPhotoChooseVC: the picker's photo grid for one album: the camera
// tile, the photos taken in this picker, then the album's photos, each with
// its selection badge. A tap selects or deselects a photo (the maximum
// toast when full) or opens the camera; the bottom bar previews and submits
// the selection and switches original quality, whose size estimate it
// shows.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/media/MultiPhotoObj.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class MultiPhotoVCManager;

class MultiPhotoChooseVC : public uikit::UIViewController,
                           public uikit::UICollectionViewDataSource,
                           public uikit::UICollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kPreviewTitle = "预览";
  static constexpr const char* kSubmitTitle = "确定";
  static constexpr const char* kSubmitCountTitle = "确定(%d)";
  static constexpr const char* kBackTitle = "返回";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kOriginTitle = "原图";
  static constexpr double kLineHeight = 0.5;
  static constexpr double kItemSpacing = 2;
  // The layout's own item side, kept on screens the table below does not name.
  static constexpr double kLayoutItemSide = 75;
  static constexpr double kCancelRightSpaceWithoutAlbums = 60;

  // The item side for a screen of that many pixels; 0 keeps the layout's.
  static double itemSideForScreenPixels(double width, double height);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void showBig();
  void submit();
  void goBack();
  void doDisappear();
  void doChangeNeedOrigin();
  void reloadGrid();
  void updateButtons();
  void updateOriginView();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView&,
                                                                     const uikit::NSIndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&, const uikit::NSIndexPath&) override;

  // The grid's items in order: camera tile, camera photos, album photos.
  std::vector<MultiPhotoObjPtr> gridItems() const;

  std::weak_ptr<AssetsAlbumObj> myAssetAlbumObj;
  std::weak_ptr<MultiPhotoVCManager> multiPhotoVCManager;
  std::shared_ptr<uikit::UICollectionView> myCollectView;
  std::shared_ptr<uikit::UICollectionViewFlowLayout> myCollectionFlowLayout;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<uikit::UIButton> showBigBtn;
  std::shared_ptr<uikit::UIButton> submitBtn;
  std::shared_ptr<uikit::UIButton> goBackBtn;
  std::shared_ptr<uikit::UIButton> cancelBtn;
  uikit::UIViewPtr originView;
  std::shared_ptr<uikit::UIButton> originBtn;
  std::shared_ptr<uikit::UILabel> originSize;
  std::shared_ptr<uikit::UIActivityIndicatorView> originLoadingView;
  double cancelBtnRightSpace = 0;
  double lineHeightConstant = kLineHeight;
  bool isFromUploadVC = false;
};
