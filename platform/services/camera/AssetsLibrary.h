#pragma once
// The phone's photo library, stood in by folders of real image files.
//
// The library's root folder holds one folder per album. The folder named
// kCameraRollFolderName is the camera roll (the saved-photos group); every
// other folder is an album. An album's assets are its files in name order
// (the library's order); image files (".jpg", ".jpeg", ".png", ".gif",
// ".bmp") are photos, video files (".mov", ".mp4", ".m4v") are assets the
// photo filter leaves out, anything else is not an asset. Pictures are
// decoded with stb when asked for; a JPEG's EXIF orientation is kept on the
// full-resolution picture and applied to the thumbnail and the full-screen
// picture, which stand upright.
//
// Access follows the authorisation status: restricted or denied fails every
// enumeration; not determined asks the user (PhotoLibraryDevice::
// setPromptAnswer) at the first enumeration and keeps the answer.
//
// Thread safety: PhotoLibraryDevice members from any thread. A library,
// group or asset may be used from one thread at a time; pictures may be
// asked for from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

namespace services {

enum class ALAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Group type bits.
using ALAssetsGroupType = std::uint32_t;
constexpr ALAssetsGroupType ALAssetsGroupAlbum = 1u << 1;
constexpr ALAssetsGroupType ALAssetsGroupSavedPhotos = 1u << 4;
constexpr ALAssetsGroupType ALAssetsGroupAll = 0xFFFFFFFFu;

enum class ALAssetsFilter { AllAssets, AllPhotos };

// The device side of the library: where its folders are and what the user
// allowed.
class PhotoLibraryDevice {
 public:
  static constexpr const char* kCameraRollFolderName = "Camera Roll";
  // Below the app's home folder unless a root is set.
  static constexpr const char* kDefaultRootRelativePath = "Media/PhotoLibrary";

  static PhotoLibraryDevice& shared();

  std::string rootFolder() const;
  void setRootFolder(std::string path);  // empty: the default below the home

  ALAuthorizationStatus authorizationStatus() const;
  void setAuthorizationStatus(ALAuthorizationStatus status);
  // What the user answers when asked for access (default: allow).
  void setPromptAnswer(bool allow);

  // Asks the user when the status is not determined; true when access is
  // allowed.
  bool requestAccess();

 private:
  mutable std::mutex mutex_;
  std::string root_;
  ALAuthorizationStatus status_ = ALAuthorizationStatus::NotDetermined;
  bool promptAnswer_ = true;
};

// Sizes of the pictures the library makes.
struct AssetPictureSizes {
  // The square thumbnail, in pixels (shown at the screen's scale).
  static constexpr int kThumbnailPixels = 150;
};

class ALAssetRepresentation {
 public:
  explicit ALAssetRepresentation(std::string path) : path_(std::move(path)) {}

  // The file's size in bytes.
  std::int64_t size() const;
  // "PixelWidth" and "PixelHeight" as stored (read from the file's header,
  // nothing decoded); empty when the header cannot be read.
  foundation::Value metadata() const;
  // The stored pixels with their EXIF orientation; nil when undecodable.
  uikit::UIImagePtr fullResolutionImage() const;
  // The picture upright, fitted inside the main screen's size in pixels
  // (never enlarged); nil when undecodable.
  uikit::UIImagePtr fullScreenImage() const;
  double scale() const { return 1; }
  uikit::UIImageOrientation orientation() const;
  const std::string& filePath() const { return path_; }

 private:
  std::string path_;
};

class ALAsset {
 public:
  ALAsset(std::string path, std::string relativePath);

  // "assets-library://asset/asset.<EXT>?id=<id>&ext=<EXT>": stable for the
  // file at its place in the library.
  const std::string& assetURL() const { return url_; }
  bool isPhoto() const;
  // The square upright thumbnail (cached after the first call); nil for an
  // undecodable file.
  uikit::UIImagePtr thumbnail();
  ALAssetRepresentation defaultRepresentation() const { return ALAssetRepresentation(path_); }

 private:
  std::string path_;
  std::string url_;
  std::mutex mutex_;
  bool thumbnailMade_ = false;
  uikit::UIImagePtr thumbnail_;
};

using ALAssetPtr = std::shared_ptr<ALAsset>;

class ALAssetsGroup {
 public:
  ALAssetsGroup(std::string folder, std::string name, ALAssetsGroupType type);

  const std::string& name() const { return name_; }  // ALAssetsGroupPropertyName
  ALAssetsGroupType type() const { return type_; }   // ALAssetsGroupPropertyType
  void setAssetsFilter(ALAssetsFilter filter) { filter_ = filter; }

  // Reads the folder anew each time: the current count under the filter.
  std::size_t numberOfAssets() const;
  // The thumbnail of the newest asset (the last in library order); nil for
  // an empty group.
  uikit::UIImagePtr posterImage();
  // Calls `block` with each asset in library order, then once with nil.
  void enumerateAssetsUsingBlock(const std::function<void(const ALAssetPtr& asset, std::size_t index)>& block);

 private:
  std::vector<ALAssetPtr> currentAssets();

  std::string folder_;
  std::string name_;
  ALAssetsGroupType type_;
  ALAssetsFilter filter_ = ALAssetsFilter::AllAssets;
  // Assets already handed out, by file, so a file keeps one asset object.
  std::map<std::string, ALAssetPtr> known_;
};

using ALAssetsGroupPtr = std::shared_ptr<ALAssetsGroup>;

class ALAssetsLibrary {
 public:
  static ALAuthorizationStatus authorizationStatus() { return PhotoLibraryDevice::shared().authorizationStatus(); }

  // Reports each group of the given types (camera roll first, then the
  // albums in name order), then nil; or calls `failure` with an error text
  // when access is refused. Runs on the calling thread.
  void enumerateGroupsWithTypes(ALAssetsGroupType types, const std::function<void(const ALAssetsGroupPtr&)>& block,
                                const std::function<void(const std::string& error)>& failure);
};

// The picture turned so that its pixels stand upright (orientation Up).
uikit::UIImagePtr uprightImage(const uikit::UIImagePtr& image);

}  // namespace services
