/*
 * Loads photo albums from the assets library into plain objects, picks a picture for a photo, and
 * adds up estimated upload sizes. A load checks access, enumerates the groups, fills one album
 * object per group through createThePhotoObjsWithAlbumObj, and reports the list when the library
 * signals its end with an empty group. The size estimate takes its own copy of the selection to a
 * serial queue and sends only the finished text back to the main queue.
 */
#include "Src/media/AssetsLibraryManager.h"

#include <cstdio>

// A serial queue runs the estimates one after another, so two requests that share photos do not
// write originalImageSize at the same time.
AssetsLibraryManager::AssetsLibraryManager()
    : getSizeQueue_(foundation::DispatchQueue::createSerial(kSizeQueueLabel)) {}

void AssetsLibraryManager::getAssetThumbImagesInDiffentAlbum(bool inDifferentAlbums, const AlbumsBlock& complete) {
  const auto status = services::ALAssetsLibrary::authorizationStatus();
  if (status == services::ALAuthorizationStatus::Restricted || status == services::ALAuthorizationStatus::Denied) {
    complete({}, false);
    return;
  }
  // Assets and groups of an ALAssetsLibrary are valid only as long as the library that made them,
  // so it is held in a member and replaced at the next load.
  library_ = std::make_shared<services::ALAssetsLibrary>();
  assetArray_.clear();
  library_->enumerateGroupsWithTypes(
      inDifferentAlbums ? services::ALAssetsGroupAll : services::ALAssetsGroupSavedPhotos,
      [&](const services::ALAssetsGroupPtr& group) {
        if (!group) {
          complete(assetArray_, true);
          return;
        }
        // The filter has to be set before the album is filled, because the group's count and
        // enumeration follow it; otherwise videos would be counted too.
        group->setAssetsFilter(services::ALAssetsFilter::AllPhotos);
        auto album = std::make_shared<AssetsAlbumObj>();
        album->group = group;
        album->isDefaultAlbum = !inDifferentAlbums || group->type() == services::ALAssetsGroupSavedPhotos;
        createThePhotoObjsWithAlbumObj(*album);
        // Inserting at the front turns groups delivered as A, B, C into C, B, A.
        if (album->assetNums > 0) assetArray_.insert(assetArray_.begin(), album);
      },
      [&](const std::string&) { complete({}, false); });
}

// Collects the photos in a local list and moves it in at the end, so filling the same album twice
// replaces its photos and does not append to them.
void AssetsLibraryManager::createThePhotoObjsWithAlbumObj(AssetsAlbumObj& album) {
  if (!album.group) return;
  album.coverImage = album.group->posterImage();
  album.assetNums = album.group->numberOfAssets();
  album.albumName = album.group->name();
  std::vector<MultiPhotoObjPtr> photos;
  album.group->enumerateAssetsUsingBlock([&](const services::ALAssetPtr& asset, std::size_t) {
    // The enumeration marks its end with an empty asset, which must not become a photo.
    if (!asset) return;
    auto photo = std::make_shared<MultiPhotoObj>();
    photo->myALAssetObj = asset;
    photo->thumbImage = asset->thumbnail();
    photos.insert(photos.begin(), photo);
  });
  album.multiPhotoObjsArray = std::move(photos);
}

uikit::UIImagePtr AssetsLibraryManager::getTrueImageWIthAsset(const services::ALAssetPtr& asset, bool isNeedGetOrigin) {
  if (!asset) return nullptr;
  const services::ALAssetRepresentation representation = asset->defaultRepresentation();
  if (isNeedGetOrigin) return representation.fullResolutionImage();
  uikit::UIImagePtr screen = representation.fullScreenImage();
  // A screen picture 599 wide, or none at all, falls through to the full resolution; one exactly
  // 600 wide is returned.
  if (screen && screen->size().width >= kMinimumScreenPictureWidth) return screen;
  return representation.fullResolutionImage();
}

uikit::UIImagePtr AssetsLibraryManager::getTrueImageWithIndex(std::int32_t index,
                                                              const std::vector<services::ALAssetPtr>& assets) {
  if (index < 0 || static_cast<std::size_t>(index) >= assets.size()) return nullptr;
  return getTrueImageWIthAsset(assets[static_cast<std::size_t>(index)], false);
}

std::string AssetsLibraryManager::sizeText(double totalBytes) {
  char text[64];
  // The comparison is strict: 1048576 bytes give "1024.0K", while 1572864 give "1.5M".
  if (totalBytes > kBytesPerKilobyte * kBytesPerKilobyte) {
    std::snprintf(text, sizeof text, "%.1fM", totalBytes / kBytesPerKilobyte / kBytesPerKilobyte);
  } else {
    std::snprintf(text, sizeof text, "%.1fK", totalBytes / kBytesPerKilobyte);
  }
  return text;
}

void AssetsLibraryManager::getOriginSizeWithWithMultiObjArray(std::vector<MultiPhotoObjPtr> items, SizeBlock success) {
  // The job owns the list and the callback and captures nothing of the manager.
  getSizeQueue_->async([items = std::move(items), success = std::move(success)] {
    double total = 0;
    for (const MultiPhotoObjPtr& item : items) {
      if (!item) continue;
      if (item->myALAssetObj) {
        const services::ALAssetRepresentation representation = item->myALAssetObj->defaultRepresentation();
        float bytes = static_cast<float>(representation.size());
        const float pixelWidth = representation.metadata()["PixelWidth"].floatValue();
        // Scales the bytes linearly with the width: 8000000 bytes at 4000 pixels wide count as
        // 4000000, which alone reads "3.8M". Pictures 2000 pixels wide or less count in full.
        if (pixelWidth > kEstimateMaxPixelWidth) bytes *= static_cast<float>(kEstimateMaxPixelWidth) / pixelWidth;
        item->originalImageSize = static_cast<std::int64_t>(bytes);
        total += bytes;
      } else if (item->cameTakeImage) {
        // A picture taken with the camera has no library asset, so the size already stored in the
        // item is used unchanged.
        total += static_cast<double>(item->originalImageSize);
      }
    }
    // Posted after the loop, so every library photo's estimate is already stored when the callback
    // runs.
    foundation::DispatchQueue::main()->async([success, text = sizeText(total)] {
      if (success) success(text);
    });
  });
}
