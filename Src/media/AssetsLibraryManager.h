#pragma once
// AssetsLibraryManager: the app's access to the photo library. It loads the
// albums with their covers, counts and photos, gives a photo's picture in
// screen or full size, and estimates how many bytes a selection will take
// to upload.
//
// Thread safety: loads and album reads on the main thread; pictures from any
// thread; size estimates run on the manager's own serial queue and report on
// the main queue.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/media/MultiPhotoObj.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/services/camera/AssetsLibrary.h"

class AssetsLibraryManager {
 public:
  // A screen picture narrower than this (points) gives way to the full one.
  static constexpr double kMinimumScreenPictureWidth = 600;
  // Upload estimates count pictures at most this wide (pixels).
  static constexpr double kEstimateMaxPixelWidth = 2000;
  static constexpr double kBytesPerKilobyte = 1024;
  static constexpr const char* kSizeQueueLabel = "AssetsLibraryManager.getSizeQueue";

  using AlbumsBlock = std::function<void(const std::vector<AssetsAlbumObjPtr>& albums, bool success)>;
  using SizeBlock = std::function<void(const std::string& sizeText)>;

  AssetsLibraryManager();

  // Loads the albums (all, or the camera roll alone) and calls `complete`
  // once: (the albums, true), or (no albums, false) when access is refused.
  // Albums without photos are left out; the list stands in the reverse of
  // the library's order.
  void getAssetThumbImagesInDiffentAlbum(bool inDifferentAlbums, const AlbumsBlock& complete);
  // Reads the album's cover, count, name and photos (newest first) anew.
  void createThePhotoObjsWithAlbumObj(AssetsAlbumObj& album);

  static uikit::UIImagePtr getTrueImageWIthAsset(const services::ALAssetPtr& asset, bool isNeedGetOrigin);
  // Stores each library photo's estimate in its originalImageSize and
  // reports the total as "%.1fK" or "%.1fM" on the main queue.
  void getOriginSizeWithWithMultiObjArray(std::vector<MultiPhotoObjPtr> items, SizeBlock success);
  static uikit::UIImagePtr getTrueImageWithIndex(std::int32_t index, const std::vector<services::ALAssetPtr>& assets);

  // The total's text: megabytes above 1048576 bytes, else kilobytes.
  static std::string sizeText(double totalBytes);

  const std::vector<AssetsAlbumObjPtr>& assetArray() const { return assetArray_; }

 private:
  std::shared_ptr<services::ALAssetsLibrary> library_;
  std::vector<AssetsAlbumObjPtr> assetArray_;
  std::shared_ptr<foundation::DispatchQueue> getSizeQueue_;
};
