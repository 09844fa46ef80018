#pragma once
// The two item types of the picture subsystem: one photo (from the library
// or from the camera) and one album of the photo library.
//
// Thread safety: plain data; the picker and the uploads hand items between
// the main thread and background queues one step at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/camera/AssetsLibrary.h"
#include "platform/uikit/UIImage.h"

struct MultiPhotoObj {
  // The index of the camera tile in the picker's grid.
  static constexpr std::int32_t kCameraTileIndex = -1;

  services::ALAssetPtr myALAssetObj;  // empty for a camera photo
  uikit::UIImagePtr thumbImage;
  bool isSelected = false;
  std::int32_t index = 0;
  uikit::UIImagePtr displayLargeImage;  // prepared for display and upload
  std::string uploadSuccessSrc;         // the result source after an upload
  std::int64_t originalImageSize = 0;   // bytes as estimated for upload; 0: not known
  std::string cameraTakeURL;            // identity of a camera photo
  uikit::UIImagePtr cameTakeImage;      // picture of a camera photo
};

using MultiPhotoObjPtr = std::shared_ptr<MultiPhotoObj>;

struct AssetsAlbumObj {
  services::ALAssetsGroupPtr group;  // filtered to photos
  bool isDefaultAlbum = false;
  std::size_t assetNums = 0;
  uikit::UIImagePtr coverImage;
  std::string albumName;
  std::vector<MultiPhotoObjPtr> multiPhotoObjsArray;
};

using AssetsAlbumObjPtr = std::shared_ptr<AssetsAlbumObj>;
