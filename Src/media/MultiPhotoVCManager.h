#pragma once
// MultiPhotoVCManager: runs the multi-photo picker, a modal flow of the
// album list and a photo grid in a navigation controller of its own. The
// user picks up to maxNum photos from the albums or takes them with the
// camera from inside the grid; the chosen photos come back as a list of
// items, prepared after the picker's kind:
//
//   type 1: the items as they are; a later show starts from that choice;
//   type 2: each with a display picture at most 414 points wide;
//   type 3: as type 2, at most 1000 points wide, without original quality.
//
// A photo is known by its identity: a library photo by its asset URL, a
// camera photo by "MultiPhotoCameraTakePrefix_" and a number counted by the
// picker. The selection is the list of chosen identities in order.
//
// The camera is the system picker's rear camera unless another is given.
// The preview of the selection opens through `previewOpener` (by default
// the selection preview, PreviewChoosePhotoVC); the marks it reports back drop exactly the photos the
// user dropped, also when some items had no picture to show.
//
// Thread safety: main thread, except the picture preparation, which runs on
// the global queue and reports on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/media/AssetsLibraryManager.h"
#include "Src/media/MultiPhotoObj.h"
#include "Src/media/PickerCamera.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UINavigationController.h"

class MultiPhotoRootVC;
class MultiPhotoChooseVC;

class MultiPhotoVCManager : public std::enable_shared_from_this<MultiPhotoVCManager> {
 public:
  static constexpr const char* kCameraTakePrefix = "MultiPhotoCameraTakePrefix_";
  static constexpr const char* kCameraTileImage = "uploadImageCamera.png";
  static constexpr const char* kMaximumToast = "最多只能选择%d张图片";
  static constexpr int kToastLocation = 2;
  static constexpr double kNoAccessCloseDelaySeconds = 0.6;
  static constexpr double kType2DisplayWidth = 414;
  static constexpr double kType3DisplayWidth = 1000;
  static constexpr double kCameraPictureMaxWidth = 2000;
  static constexpr double kCameraThumbMaxWidth = 75;
  static constexpr double kCameraJpegQuality = 0.9;
  static constexpr double kUploadPictureWidth = 600;
  static constexpr double kOriginalPictureMaxWidth = 2000;
  static constexpr double kCameraTileSide = 75;

  using CompleteBlock = std::function<void(const std::vector<MultiPhotoObjPtr>& photos)>;
  // (marks: one per previewed picture, index = its position, isSelected =
  // kept; submitted)
  using PreviewBack = std::function<void(const std::vector<MultiPhotoObjPtr>& marks, bool submitted)>;
  using PreviewOpener = std::function<void(const std::string& title, const std::vector<uikit::UIImagePtr>& pictures,
                                           std::int32_t startIndex, const uikit::UIViewControllerPtr& parent,
                                           PreviewBack back)>;
  // Which list a preview shows.
  enum class PreviewList { Selection, LastResult };

  static std::shared_ptr<MultiPhotoVCManager> initWithType(std::int32_t type, std::int32_t maxNum, bool isAutoGoToAllPic,
                                                           CompleteBlock completeBlock,
                                                           PickerCameraSource camera = nullptr,
                                                           PreviewOpener previewOpener = nullptr);
  ~MultiPhotoVCManager();
  MultiPhotoVCManager(const MultiPhotoVCManager&) = delete;
  MultiPhotoVCManager& operator=(const MultiPhotoVCManager&) = delete;

  void startShow();
  void showChooseVCWithAssetsAlbumObj(const AssetsAlbumObjPtr& album, bool isNeedAnimation);
  void photoHasChooseComplete();
  void doDissmissMultiPhotoChooseNav();
  void showBigWithMultiPhotoObjsArray(PreviewList list, std::int32_t startIndex, const uikit::UIViewControllerPtr& parentVC,
                                      std::function<void()> dissMissBlock);
  void startUploadAndGetTrueMultiPhotoObjs(std::vector<MultiPhotoObjPtr> photos, bool isNeedShowWaitView,
                                           CompleteBlock getCompleteBlock);
  // The selected items still known, in selection order; with refresh set the
  // selection itself is cleaned of identities no longer known.
  std::vector<MultiPhotoObjPtr> convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(bool refresh);
  std::vector<std::string> covertMultiPhotoObjsArrayToHasSelectedArray() const;
  std::int32_t findIndexWithAssetURL(const std::string& identity) const;
  void removeTheImageFromLastUploadImageWithIndex(std::int32_t index);
  void doDeallocAndClear();
  void setUpToHandleInsideCamera();
  void showInsideCamera();
  void setUpToHandleOutsideCamera();

  // The identity of an item ("" for an item with neither photo).
  static std::string identityOf(const MultiPhotoObj& item);
  // A tap on a photo of the grid: selects or deselects it; the maximum toast
  // on `toastView` when full. True when the selection changed.
  bool toggleSelection(const MultiPhotoObjPtr& item, const uikit::UIViewPtr& toastView);
  bool selectionIsFull() const { return static_cast<std::int32_t>(hasSelectedArray.size()) >= maxNum; }
  void showMaximumToast(const uikit::UIViewPtr& toastView) const;
  // `image` upright and no wider than `maxWidth` points.
  static uikit::UIImagePtr scaledToMaxWidth(const uikit::UIImagePtr& image, double maxWidth);

  std::int32_t type = 0;
  std::int32_t maxNum = 0;
  bool isAutoGo = false;
  CompleteBlock completeBlock;
  std::vector<std::string> hasSelectedArray;
  std::vector<MultiPhotoObjPtr> lastUploadImageArray;
  std::shared_ptr<AssetsLibraryManager> assetsLibraryManager;
  std::shared_ptr<uikit::UINavigationController> multiPhotoChooseNav;
  std::shared_ptr<MultiPhotoRootVC> rootVC;
  std::shared_ptr<MultiPhotoChooseVC> multiPhotoChooseVC;
  bool isNeedOriginImage = false;
  bool isNeedInDiffentAlbum = false;
  std::vector<MultiPhotoObjPtr> cameraTakeArray;
  MultiPhotoObjPtr cameraObj;

  explicit MultiPhotoVCManager(PickerCameraSource camera, PreviewOpener previewOpener);

 private:
  void handleAlbumsLoaded(bool success);
  void handleCameraPhoto(const uikit::UIImagePtr& original);
  void refreshAfterReturn();
  const MultiPhotoObjPtr* findKnownItem(const std::string& identity) const;

  PickerCameraSource camera_;
  PreviewOpener previewOpener_;
  std::shared_ptr<PickerCamera> runningCamera_;
  std::uint64_t cameraPhotoCounter_ = 0;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> activeObserver_;
  foundation::Lifeline lifeline_;  // the albums' and camera's answers and the delayed close
};
