#pragma once
// PicViewController: the picture viewer. A full-screen, black, horizontally
// paged screen showing one set of pictures (web addresses, local paths
// inside the app's folders, or images) at their best fit: a single tap
// closes it, a double tap zooms the page a step, the save control writes the
// current picture to the photo album, a picture with a full-size version
// offers it, and after its first second on screen it turns to landscape (at
// once if the phone is already held so). Turning rebuilds its pages at the
// new size; a single tap still closes it. It can page on into neighbouring sets that the caller loads through
// getPicArrayBlock. Its opening and closing grow the picture out of, and
// shrink it back into, the caller's thumbnail (PicViewerAnimating).
//
// Closing cancels no server request of the app: the viewer starts none.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/media/MultiPhotoObj.h"
#include "Src/media/PicViewerCell.h"
#include "Src/media/PictureViewerObject.h"
#include "Src/ui/PicViewerAnimation.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class PicViewController : public uikit::UIViewController,
                          public PicViewerAnimating,
                          public uikit::UICollectionViewDataSource,
                          public uikit::UICollectionViewDelegate {
 public:
  static constexpr const char* kNibName = "PicViewController";
  static constexpr const char* kSaveFailedMessage = "保存失败";
  static constexpr const char* kSavedMessage = "保存成功";
  static constexpr const char* kNotLoadedMessage = "图片还未加载完成";
  static constexpr double kPageGap = PicViewerCell::kPageGap;
  static constexpr double kNeighbourRequestDelay = 0.3;
  static constexpr double kRotationUnlockDelay = 1.0;
  static constexpr double kFailedCloseDelay = 1.0;
  static constexpr double kGrowDuration = 0.3;
  static constexpr double kOfferMinimumKilobytes = 10;
  static constexpr unsigned long kUnlockedOrientations = 26;

  using GetPicArrayBlock = std::function<void(const PictureViewerObjectPtr& set, bool isPre, bool isInit)>;

  // Made from the interface file "PicViewController".
  static std::shared_ptr<PicViewController> create();

  PictureViewerObjectPtr curPicObj;
  int32_t startIndex = 0;
  bool canDownload = false;
  std::vector<PicViewerAnimationObjPtr> startImageViewsArray;
  std::vector<PictureViewerObjectPtr> allDataArray;
  std::vector<PictureViewerObjectPtr> originAllDataArray;
  GetPicArrayBlock getPicArrayBlock;
  std::function<void()> goBackBlock;
  int32_t pageIndexCurrent = 0;
  int32_t pageIndexLast = 0;
  std::optional<uikit::NSIndexPath> currentIndexPath;
  bool leftRightSlider = true;
  bool stateBarDisplay = true;
  bool autoRotate = false;
  unsigned long supportedInterfaceOri = uikit::UIInterfaceOrientationMaskPortrait;

  float nowWidth() const { return nowWidth_; }
  // Stores the width plus the gap between pages.
  void setNowWidth(float width) { nowWidth_ = width + static_cast<float>(kPageGap); }
  float nowHeight = 0;

  // Views of the interface file.
  std::shared_ptr<uikit::UICollectionView> collectionView;
  std::shared_ptr<uikit::UILabel> indexLabel;
  std::shared_ptr<uikit::UILabel> allLabel;
  uikit::UIViewPtr originalBgView;
  std::shared_ptr<uikit::UILabel> originalLabel;
  uikit::UIViewPtr downloadBgView;

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotate() const override { return autoRotate; }
  unsigned long supportedInterfaceOrientations() const override { return supportedInterfaceOri; }
  // The platform turns the viewer: its pages take the new size.
  void willAnimateRotationToInterfaceOrientation(uikit::UIInterfaceOrientation orientation, double duration) override;
  bool prefersStatusBarHidden() const override { return !stateBarDisplay; }
  uikit::UIStatusBarStyle preferredStatusBarStyle() const override;

  void handleTheViewAfterGetPicArrayDataFromServerWithObj(const PictureViewerObjectPtr& set,
                                                          const std::vector<std::string>& picArray, bool isPre,
                                                          bool isInit);
  int32_t getCurrentPageIndex() const;
  std::shared_ptr<PicViewerCell> getCurrentCell() const;
  // Closes the viewer, animated.
  virtual void handleWhenGoBack();
  // A single tap on a page: the viewer closes.
  virtual void singleClicked() { handleWhenGoBack(); }
  void delayShowFailedWithText(const std::string& text);
  // The frame at which a big picture first rests on the screen.
  static uikit::CGRect getBigImageLastFrameWithImage(const uikit::UIImagePtr& image);
  void goToDownload();
  // The phone turned: landscape left and right count as landscape.
  void handleViewSizeIsLandscape(bool isLandscape);
  void handleTheStateBarAnimationDur(float duration, bool display);

  // PicViewerAnimating.
  void startShowWithAnimationInContainerView(const uikit::UIViewPtr& containerView) override;
  void endShowWithAnimationInContainerView(const uikit::UIViewPtr& containerView) override;

  // Collection data source and delegate.
  long numberOfSectionsInCollectionView(uikit::UICollectionView&) override;
  long collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long section) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView&,
                                                                      const uikit::NSIndexPath& indexPath) override;
  void scrollViewDidScroll(uikit::UIScrollView&) override;
  void scrollViewDidEndDecelerating(uikit::UIScrollView&) override;

  // The full-size offer of the page (tapping it chooses the full size).
  void chooseOriginalImage();

 protected:
  PicViewController() = default;
  // After the pages are (re)built: a subclass brings its own bars in front.
  virtual void didInitCollectView() {}
  // The page changed: the viewer shows its number and full-size offer.
  virtual void handleWhenScrollViewDidEndDecelerating();

 private:
  void initCollectView();
  // The counter, the full-size offer and the save control stand at the
  // bottom of the screen as it now stands.
  void placeFixedViews();
  void initGestures();
  void initDownloadView();
  void initOriginalInfoArray();
  void handleTheDataAndViewWithObj(const PictureViewerObjectPtr& set, bool isInit);
  void handleTheOriginalViewWhenTurnPage();
  void handleTheNextOrPreObjToDisplayWithCurrentObj(const PictureViewerObjectPtr& set, bool isPre);
  PictureViewerObjectPtr neighbourOf(const PictureViewerObjectPtr& set, bool isPre) const;
  std::string getURLWithIndex(long row, const PictureViewerObjectPtr& set) const;
  int32_t pageIndexOf(double offset) const;
  void showToast(const std::string& text);
  void growFromThumbnail(const PicViewerAnimationObjPtr& start, const uikit::UIImagePtr& image);

  float nowWidth_ = 0;
  // Closes the viewer; it stays on the collection view as that is rebuilt.
  std::shared_ptr<uikit::UITapGestureRecognizer> singleTap_;
};

// Opens the picture viewer over the screen that asks for it.
class PicViewerFun {
 public:
  // watchPictureWithTitle:andDataArray:andStartIndex:andIsLocalImage:
  // andOriginalInfoArray:andStartImageViewsArray:andCanDownload:. Pictures
  // are addresses; nothing opens for none. `presenter`, the screen that asks
  // (on screen), presents the viewer, so it goes with that screen; its
  // transition grows the picture when the screen offers one.
  static std::shared_ptr<PicViewController> watchPictureWithTitle(
      const std::string& title, const std::vector<std::string>& dataArray, int32_t startIndex, bool isLocalImage,
      const foundation::Value& originalInfoArray, const std::vector<PicViewerAnimationObjPtr>& startImageViewsArray,
      bool canDownload, const uikit::UIViewControllerPtr& presenter);

  // (marks: one per picture in order, index = its position, isSelected =
  // kept; submitted)
  using LocalGoBackBlock = std::function<void(const std::vector<MultiPhotoObjPtr>& marks, bool submitted)>;
  // watchLocalPictureWithTitle:andDataArray:andStartIndex:andDissMissWithAnimation:andParentVC:andIsLocalImage:
  // andGoBackBlock: the selection preview of the pictures, presented by the
  // parent, animated; nothing opens for none. The dismissal switch is not
  // used.
  static void watchLocalPictureWithTitle(const std::string& title, const std::vector<uikit::UIImagePtr>& dataArray,
                                         int32_t startIndex, bool isDissMissWithAnimation,
                                         const uikit::UIViewControllerPtr& parentVC, bool isLocalImage,
                                         LocalGoBackBlock goBackBlock);
};
