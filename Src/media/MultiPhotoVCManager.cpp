/*
 * Runs one photo picker from opening to result: it loads the albums, presents the album list and
 * grids, tracks the selection and prepares the chosen pictures. initWithType builds the screens
 * and startShow presents them. The selection is a list of identity strings in the order of choice,
 * and photoHasChooseComplete resolves it into the items of lastUploadImageArray for completeBlock.
 * Strings outlast a rebuild of the album items, which pointers to those items would not. Pictures
 * are fetched and scaled on the global queue, and results, callbacks and screen changes come back
 * to the main queue.
 */
#include "Src/media/MultiPhotoVCManager.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Src/core/AppDelegate.h"
#include "Src/media/MultiPhotoChooseVC.h"
#include "Src/media/MultiPhotoRootVC.h"
#include "Src/media/PicViewController.h"
#include "Src/media/SystemPickerCamera.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/WaitSign.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"

namespace {

constexpr const char* kNoAccessTitle = "提示";
constexpr const char* kNoAccessMessage = "获取相册失败,是否去设置允许我们使用您的相册?";
constexpr const char* kNoAccessCancel = "取消";
constexpr const char* kNoAccessSettings = "去设置";

// Falls back to the navigation controller itself when it has no screen yet, so that startShow
// still has something to present from. Null only when there is no root navigation.
uikit::UIViewControllerPtr rootNavTopScreen() {
  const auto nav = AppDelegate::currentRootNav();
  if (!nav) return nullptr;
  uikit::UIViewControllerPtr top = nav->topViewController();
  return top ? top : nav;
}

// The camera tile's picture: the asset when the bundle has it, else a drawn
// camera outline on grey.
uikit::UIImagePtr cameraTileImage() {
  if (auto image = uikit::UIImage::imageNamed(MultiPhotoVCManager::kCameraTileImage)) return image;
  const double side = MultiPhotoVCManager::kCameraTileSide;
  uikit::UIGraphicsBeginImageContextWithOptions({side, side}, true, 2);
  uikit::UIImage::imageWithColor(200, 200, 200, 255, {side, side})->drawInRect({{0, 0}, {side, side}});
  // The drawing is laid out in fractions of the side. For a side of 100 the body is 50 by 34 at
  // (25, 36). The finder above it ends at 29 + 8 = 37, one point inside the body, so no gap shows,
  // and the lens is centred at (50, 53), the middle of the body.
  uikit::UIImage::imageWithColor(90, 90, 90, 255, {side * 0.5, side * 0.34})
      ->drawInRect({{side * 0.25, side * 0.36}, {side * 0.5, side * 0.34}});
  uikit::UIImage::imageWithColor(90, 90, 90, 255, {side * 0.16, side * 0.08})
      ->drawInRect({{side * 0.42, side * 0.29}, {side * 0.16, side * 0.08}});
  uikit::UIImage::imageWithColor(235, 235, 235, 255, {side * 0.16, side * 0.16})
      ->drawInRect({{side * 0.42, side * 0.45}, {side * 0.16, side * 0.16}});
  auto image = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return image;
}

// The default preview: the selection preview presented by the parent.
void openSelectionPreview(const std::string& title, const std::vector<uikit::UIImagePtr>& pictures,
                          std::int32_t startIndex, const uikit::UIViewControllerPtr& parent,
                          MultiPhotoVCManager::PreviewBack back) {
  PicViewerFun::watchLocalPictureWithTitle(title, pictures, startIndex, true, parent, true, std::move(back));
}

}  // namespace

MultiPhotoVCManager::MultiPhotoVCManager(PickerCameraSource camera, PreviewOpener previewOpener)
    : camera_(std::move(camera)), previewOpener_(std::move(previewOpener)) {}

// The observer registered by setUpToHandleOutsideCamera must not outlive the manager. There is
// none if that method never ran.
MultiPhotoVCManager::~MultiPhotoVCManager() {
  if (activeObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(activeObserver_);
}

std::shared_ptr<MultiPhotoVCManager> MultiPhotoVCManager::initWithType(std::int32_t type, std::int32_t maxNum,
                                                                       bool isAutoGoToAllPic, CompleteBlock completeBlock,
                                                                       PickerCameraSource camera,
                                                                       PreviewOpener previewOpener) {
  // Empty arguments select the device camera and the standard preview; a caller can pass its own
  // to replace either.
  if (!camera) camera = SystemPickerCamera::rearCamera;
  if (!previewOpener) previewOpener = openSelectionPreview;
  auto manager = std::make_shared<MultiPhotoVCManager>(std::move(camera), std::move(previewOpener));
  manager->isNeedInDiffentAlbum = true;
  manager->type = type;
  manager->maxNum = maxNum;
  manager->isAutoGo = isAutoGoToAllPic;
  manager->completeBlock = std::move(completeBlock);
  manager->rootVC = std::make_shared<MultiPhotoRootVC>();
  // The manager owns the list screen and the screen points back weakly; two strong references
  // would keep both alive forever.
  manager->rootVC->multiPhotoVCManager = manager;
  manager->multiPhotoChooseNav = std::make_shared<uikit::UINavigationController>(manager->rootVC);
  manager->multiPhotoChooseNav->setNavigationBarHidden(true, false);
  manager->setUpToHandleInsideCamera();
  manager->setUpToHandleOutsideCamera();
  return manager;
}

// The string that stands for an item in the selection: the camera identity if there is one, else
// the asset's URL. The camera tile has neither and yields an empty string, which toggleSelection
// refuses.
std::string MultiPhotoVCManager::identityOf(const MultiPhotoObj& item) {
  if (!item.cameraTakeURL.empty()) return item.cameraTakeURL;
  if (item.myALAssetObj) return item.myALAssetObj->assetURL();
  return "";
}

void MultiPhotoVCManager::startShow() {
  // Type 1 resumes: the selection is rebuilt from the last result, so a photo taken out by
  // removeTheImageFromLastUploadImageWithIndex is no longer selected. Types 2 and 3 start empty.
  if (type == 1) {
    hasSelectedArray = covertMultiPhotoObjsArrayToHasSelectedArray();
  } else if (type == 2 || type == 3) {
    lastUploadImageArray.clear();
    hasSelectedArray.clear();
  }
  // Albums already loaded are reused. A load that failed or found nothing leaves the array empty,
  // so the next start tries again.
  if (!assetsLibraryManager || assetsLibraryManager->assetArray().empty()) {
    assetsLibraryManager = std::make_shared<AssetsLibraryManager>();
    assetsLibraryManager->getAssetThumbImagesInDiffentAlbum(
        isNeedInDiffentAlbum, lifeline_.bind(this, [this](const std::vector<AssetsAlbumObjPtr>&, bool success) {
          handleAlbumsLoaded(success);
        }));
  }
  if (auto top = rootNavTopScreen()) top->presentViewController(multiPhotoChooseNav, true);
}

void MultiPhotoVCManager::handleAlbumsLoaded(bool success) {
  if (!success) {
    // The picker closes; the prompt then asks over the screen that opened it,
    // which the picker covered, and goes with that screen. Nothing once the
    // picker went with that screen meanwhile.
    lifeline_.after(this, kNoAccessCloseDelaySeconds, [this] {
      // Read before the dismissal, since afterwards the navigation has no presenting screen to ask
      // over.
      const auto asking = multiPhotoChooseNav->presentingViewController();
      if (!asking) return;
      doDissmissMultiPhotoChooseNav();
      std::make_shared<uikit::UIAlertView>(kNoAccessTitle, kNoAccessMessage, nullptr, kNoAccessCancel,
                                           std::vector<std::string>{kNoAccessSettings})
          ->showOverView(asking->view());
    });
    return;
  }
  // The automatic step into the default album happens only while the list is still on top, so it
  // does not cover a grid the user opened during the load.
  if (!isAutoGo || multiPhotoChooseNav->topViewController() != rootVC) return;
  for (const auto& album : assetsLibraryManager->assetArray()) {
    if (album->isDefaultAlbum) {
      showChooseVCWithAssetsAlbumObj(album, false);
      return;
    }
  }
}

void MultiPhotoVCManager::showChooseVCWithAssetsAlbumObj(const AssetsAlbumObjPtr& album, bool isNeedAnimation) {
  auto grid = std::make_shared<MultiPhotoChooseVC>();
  // Album and manager are set before the push, so they are in place when the grid's view loads.
  // multiPhotoChooseVC keeps the latest grid for refreshAfterReturn to reload.
  grid->myAssetAlbumObj = album;
  grid->multiPhotoVCManager = weak_from_this();
  multiPhotoChooseVC = grid;
  multiPhotoChooseNav->pushViewController(grid, isNeedAnimation);
}

void MultiPhotoVCManager::doDissmissMultiPhotoChooseNav() {
  // A picker that is not presented is left alone, so a repeated call does nothing.
  if (multiPhotoChooseNav && multiPhotoChooseNav->presentingViewController()) {
    multiPhotoChooseNav->dismissViewControllerAnimated(true);
  }
}

// Returns the position from 0, or -1 when the photo is not selected. Cells take the same
// convention and show the position plus 1.
std::int32_t MultiPhotoVCManager::findIndexWithAssetURL(const std::string& identity) const {
  auto found = std::find(hasSelectedArray.begin(), hasSelectedArray.end(), identity);
  return found == hasSelectedArray.end() ? -1 : static_cast<std::int32_t>(found - hasSelectedArray.begin());
}

void MultiPhotoVCManager::showMaximumToast(const uikit::UIViewPtr& toastView) const {
  char text[128];
  std::snprintf(text, sizeof text, kMaximumToast, maxNum);
  PopManager::sharedInstance().showMessage(text, kToastLocation, toastView);
}

// Returns true only if the selection changed. An item without identity and a full selection both
// give false, but only the full one shows the toast. Deselecting is tried first, so it still works
// at the maximum.
bool MultiPhotoVCManager::toggleSelection(const MultiPhotoObjPtr& item, const uikit::UIViewPtr& toastView) {
  const std::string identity = item ? identityOf(*item) : "";
  if (identity.empty()) return false;
  const std::int32_t position = findIndexWithAssetURL(identity);
  if (position >= 0) {
    // Later photos move up one place. With a, b, c selected, removing b turns c's badge from 3 to
    // 2, so other cells need new numbers too.
    hasSelectedArray.erase(hasSelectedArray.begin() + position);
    return true;
  }
  if (selectionIsFull()) {
    showMaximumToast(toastView);
    return false;
  }
  hasSelectedArray.push_back(identity);
  return true;
}

// The result points into the camera or album array and holds only until that array changes, so
// callers copy the item at once. Null means that no loaded item has this identity.
const MultiPhotoObjPtr* MultiPhotoVCManager::findKnownItem(const std::string& identity) const {
  // True when the identity starts with the camera prefix. Such photos exist only in
  // cameraTakeArray, so the albums need not be searched.
  if (identity.rfind(kCameraTakePrefix, 0) == 0) {
    for (const auto& item : cameraTakeArray) {
      if (item->cameraTakeURL == identity) return &item;
    }
    return nullptr;
  }
  if (!assetsLibraryManager) return nullptr;
  for (const auto& album : assetsLibraryManager->assetArray()) {
    for (const auto& item : album->multiPhotoObjsArray) {
      // A photo can be in several albums; the first album that contains it supplies the item.
      if (item->myALAssetObj && item->myALAssetObj->assetURL() == identity) return &item;
    }
  }
  return nullptr;
}

std::vector<MultiPhotoObjPtr> MultiPhotoVCManager::convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(
    bool refresh) {
  std::vector<MultiPhotoObjPtr> items;
  std::vector<std::string> known;
  // Selection order is kept and unknown identities are skipped. If b is gone from a, b, c, the
  // items are a and c. With refresh, hasSelectedArray itself also becomes a, c; without it the
  // selection stays untouched.
  for (const std::string& identity : hasSelectedArray) {
    if (const MultiPhotoObjPtr* item = findKnownItem(identity)) {
      items.push_back(*item);
      known.push_back(identity);
    }
  }
  if (refresh) hasSelectedArray = std::move(known);
  return items;
}

// The reverse of the conversion above: items back to identities in the same order, leaving out
// null items and those without an identity.
std::vector<std::string> MultiPhotoVCManager::covertMultiPhotoObjsArrayToHasSelectedArray() const {
  std::vector<std::string> identities;
  for (const auto& item : lastUploadImageArray) {
    if (!item) continue;
    const std::string identity = identityOf(*item);
    if (!identity.empty()) identities.push_back(identity);
  }
  return identities;
}

void MultiPhotoVCManager::removeTheImageFromLastUploadImageWithIndex(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lastUploadImageArray.size()) return;
  lastUploadImageArray.erase(lastUploadImageArray.begin() + index);
}

// Keeps the proportions and never enlarges. With a limit of 1000, a 4000 by 3000 picture becomes
// 1000 by 750. The height is held to at least 1, so a very wide strip of 4000 by 2 does not end up
// at 0.5.
uikit::UIImagePtr MultiPhotoVCManager::scaledToMaxWidth(const uikit::UIImagePtr& image, double maxWidth) {
  auto upright = services::uprightImage(image);
  if (!upright) return nullptr;
  const uikit::CGSize size = upright->size();
  if (size.width <= maxWidth) return upright;
  return upright->scaledToSize({maxWidth, std::max(1.0, size.height * maxWidth / size.width)});
}

void MultiPhotoVCManager::photoHasChooseComplete() {
  // Passing false leaves hasSelectedArray as it is: submitting only reads the selection.
  lastUploadImageArray = convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(false);
  // Type 1 hands the items over at once without preparing large pictures; its caller can get them
  // through startUploadAndGetTrueMultiPhotoObjs. Types 2 and 3 prepare them here, each at its own
  // width, before the picker closes.
  if (type == 1) {
    doDissmissMultiPhotoChooseNav();
    if (completeBlock) completeBlock(lastUploadImageArray);
    return;
  }
  if (type != 2 && type != 3) return;
  const uikit::UIViewControllerPtr top = multiPhotoChooseNav->topViewController();
  // Blocks taps while the items are being filled in the background. The same screen is captured
  // below, so exactly the one that was disabled is enabled again.
  if (top) top->view()->setUserInteractionEnabled(false);
  const auto wait = WaitSign::held();
  const double width = type == 2 ? kType2DisplayWidth : kType3DisplayWidth;
  // The strong reference keeps the manager alive until the last block has closed the picker and
  // called completeBlock.
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async([self, top, width, wait, items = lastUploadImageArray] {
    for (const auto& item : items) {
      auto picture = item->cameTakeImage ? item->cameTakeImage
                                         : AssetsLibraryManager::getTrueImageWIthAsset(item->myALAssetObj, false);
      item->displayLargeImage = scaledToMaxWidth(picture, width);
    }
    foundation::DispatchQueue::main()->async([self, top, wait] {
      if (top) top->view()->setUserInteractionEnabled(true);
      wait->giveBack();
      self->doDissmissMultiPhotoChooseNav();
      if (self->completeBlock) self->completeBlock(self->lastUploadImageArray);
    });
  });
}

void MultiPhotoVCManager::startUploadAndGetTrueMultiPhotoObjs(std::vector<MultiPhotoObjPtr> photos,
                                                              bool isNeedShowWaitView, CompleteBlock getCompleteBlock) {
  // The wait view stays until the caller has taken the pictures (and
  // started what shows it next).
  const auto wait = isNeedShowWaitView ? WaitSign::held(true) : nullptr;
  // Copied before the background work starts, so switching original quality midway cannot mix two
  // qualities in one batch. The work needs nothing else from the manager, which may be gone before
  // it ends.
  const bool original = isNeedOriginImage;
  foundation::DispatchQueue::global()->async([photos = std::move(photos), original, wait,
                                              block = std::move(getCompleteBlock)] {
    std::vector<MultiPhotoObjPtr> result;
    for (const auto& item : photos) {
      if (!item) continue;
      uikit::UIImagePtr picture =
          item->cameTakeImage ? item->cameTakeImage : AssetsLibraryManager::getTrueImageWIthAsset(item->myALAssetObj, original);
      // Turned upright before its width is measured, because the limits apply to the picture as it
      // is seen. A photo without a picture is left out, so the result can be shorter than the
      // input.
      picture = services::uprightImage(picture);
      if (!picture) continue;
      // Reduced pictures drop the estimate for the original, since 0 means not known.
      if (!original) {
        picture = scaledToMaxWidth(picture, kUploadPictureWidth);
        item->originalImageSize = 0;
      } else if (picture->size().width > kOriginalPictureMaxWidth) {
        // A size already known is kept. Otherwise the file size is reduced in proportion to the
        // width: a file of 4,000,000 bytes whose picture is twice the allowed width counts as
        // 2,000,000.
        if (item->originalImageSize == 0 && item->myALAssetObj) {
          const double bytes = static_cast<double>(item->myALAssetObj->defaultRepresentation().size());
          item->originalImageSize =
              static_cast<std::int64_t>(bytes * kOriginalPictureMaxWidth / picture->size().width);
        }
        picture = scaledToMaxWidth(picture, kOriginalPictureMaxWidth);
      }
      item->displayLargeImage = picture;
      result.push_back(item);
    }
    foundation::DispatchQueue::main()->async([block, result, wait] {
      if (block) block(result);
      if (wait) wait->giveBack();
    });
  });
}

void MultiPhotoVCManager::showBigWithMultiPhotoObjsArray(PreviewList list, std::int32_t startIndex,
                                                         const uikit::UIViewControllerPtr& parentVC,
                                                         std::function<void()> dissMissBlock) {
  if (!previewOpener_) {
    // Even with no preview to show, the caller's block runs, so whatever waits for the preview to
    // close goes on.
    if (dissMissBlock) dissMissBlock();
    return;
  }
  const auto wait = WaitSign::held();
  std::vector<MultiPhotoObjPtr> items =
      list == PreviewList::Selection ? convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(false)
                                     : lastUploadImageArray;
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async([self, list, startIndex, parentVC, wait, items = std::move(items),
                                              dissMissBlock = std::move(dissMissBlock)] {
    // The pictures to show and, for each, its item's position in the
    // previewed list (items without a picture are not shown).
    std::vector<uikit::UIImagePtr> pictures;
    // If the second of three items has no picture, positions is 0, 2. Picture 1 in the preview
    // then leads back to item 2, not to the item without a picture.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto picture = items[i]->cameTakeImage ? items[i]->cameTakeImage
                                             : AssetsLibraryManager::getTrueImageWIthAsset(items[i]->myALAssetObj, false);
      if (!picture) continue;
      pictures.push_back(picture);
      positions.push_back(i);
    }
    foundation::DispatchQueue::main()->async([self, list, startIndex, parentVC, wait, items, pictures, positions,
                                              dissMissBlock] {
      wait->giveBack();
      self->previewOpener_(
          "", pictures, startIndex, parentVC,
          [self, list, items, positions, dissMissBlock](const std::vector<MultiPhotoObjPtr>& marks, bool) {
            std::set<std::string> dropped;
            for (const auto& mark : marks) {
              // Only marks that ended up unselected count as dropped; null marks and negative
              // indexes are ignored.
              if (!mark || mark->isSelected || mark->index < 0) continue;
              const auto shown = static_cast<std::size_t>(mark->index);
              if (shown < positions.size()) dropped.insert(identityOf(*items[positions[shown]]));
            }
            // Removal goes by identity, not by position, so several drops cannot shift one
            // another, and a list that changed while the preview was open still loses the right
            // photos. Only the list that was previewed is changed.
            if (list == PreviewList::Selection) {
              std::erase_if(self->hasSelectedArray, [&](const std::string& id) { return dropped.count(id) > 0; });
            } else {
              std::erase_if(self->lastUploadImageArray,
                            [&](const MultiPhotoObjPtr& item) { return item && dropped.count(identityOf(*item)) > 0; });
            }
            if (dissMissBlock) dissMissBlock();
          });
    });
  });
}

void MultiPhotoVCManager::setUpToHandleInsideCamera() {
  cameraTakeArray.clear();
  cameraObj = std::make_shared<MultiPhotoObj>();
  // The index -1 is how a cell recognises the tile and hides its delete button.
  cameraObj->index = MultiPhotoObj::kCameraTileIndex;
  cameraObj->thumbImage = cameraTileImage();
}

void MultiPhotoVCManager::showInsideCamera() {
  // Kept in a member so that the camera lives while its controller is on screen. If the source
  // gives none, the tap has no effect.
  runningCamera_ = camera_ ? camera_() : nullptr;
  if (!runningCamera_) return;
  runningCamera_->setHandlers(
      lifeline_.bind(this, [this](const uikit::UIImagePtr& original) { handleCameraPhoto(original); }),
      lifeline_.bind(this, [this] {
        if (!runningCamera_) return;
        runningCamera_->controller()->dismissViewControllerAnimated(true);
        runningCamera_.reset();
      }));
  multiPhotoChooseNav->presentViewController(runningCamera_->controller(), true);
}

void MultiPhotoVCManager::handleCameraPhoto(const uikit::UIImagePtr& original) {
  auto item = std::make_shared<MultiPhotoObj>();
  item->cameTakeImage = scaledToMaxWidth(original, kCameraPictureMaxWidth);
  // Made from the picture already reduced, not from the full camera original.
  item->thumbImage = scaledToMaxWidth(item->cameTakeImage, kCameraThumbMaxWidth);
  // The counter goes up before use, so each photo of this manager gets an identity of its own,
  // starting with 1.
  item->cameraTakeURL = kCameraTakePrefix + std::to_string(++cameraPhotoCounter_);
  // Newest first in the grid, but last in the selection. Both entries must exist before
  // photoHasChooseComplete, which looks the photo up by its identity. Taking a photo thus submits
  // the whole selection at once.
  cameraTakeArray.insert(cameraTakeArray.begin(), item);
  hasSelectedArray.push_back(item->cameraTakeURL);
  if (runningCamera_) runningCamera_->controller()->dismissViewControllerAnimated(false);
  runningCamera_.reset();
  photoHasChooseComplete();
  // Encoded on the global queue; the item itself is only changed on the
  // main thread, where its users read it.
  foundation::DispatchQueue::global()->async([item, picture = item->cameTakeImage] {
    if (!picture) return;
    const auto bytes = static_cast<std::int64_t>(uikit::UIImageJPEGRepresentation(*picture, kCameraJpegQuality).size());
    foundation::DispatchQueue::main()->async([item, bytes] { item->originalImageSize = bytes; });
  });
}

// Photos may be added or deleted while another app is in front, so the albums are compared again
// whenever this app becomes active.
void MultiPhotoVCManager::setUpToHandleOutsideCamera() {
  activeObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
      lifeline_.bind(this, [this](const foundation::Notification&) { refreshAfterReturn(); }));
}

void MultiPhotoVCManager::refreshAfterReturn() {
  if (!assetsLibraryManager || assetsLibraryManager->assetArray().empty()) return;
  for (const auto& album : assetsLibraryManager->assetArray()) {
    // Only albums whose stored count differs from the library's present count are rebuilt; the
    // others keep their items.
    if (album->group && album->assetNums != album->group->numberOfAssets()) {
      assetsLibraryManager->createThePhotoObjsWithAlbumObj(*album);
    }
  }
  // Runs after the rebuild, so photos that disappeared are found missing and leave the selection,
  // and before the reload, so the badges show the new numbers.
  convertHasSelectedArrayToMultiPhotoObjsArrayOrRefreshHasSelectedArray(true);
  if (multiPhotoChooseNav->topViewController() == rootVC) {
    rootVC->reloadAlbums();
  } else if (multiPhotoChooseVC) {
    multiPhotoChooseVC->reloadGrid();
  }
}

// Lets go of the screens and all lists. The observer stays until the destructor, but with the
// library gone refreshAfterReturn returns before it touches the released navigation. Only
// initWithType makes the screens, so showing a picker again takes a new manager.
void MultiPhotoVCManager::doDeallocAndClear() {
  assetsLibraryManager.reset();
  hasSelectedArray.clear();
  lastUploadImageArray.clear();
  multiPhotoChooseVC.reset();
  cameraTakeArray.clear();
  multiPhotoChooseNav.reset();
  rootVC.reset();
  cameraObj.reset();
}
