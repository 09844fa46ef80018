/*
 * Presents a folder tree as a photo library: each folder under the root is an album, and the files
 * in it with known extensions are its photos and videos. Enumerating the library first settles
 * access with the shared device, then hands out groups, which read their folder anew whenever they
 * are asked for assets. Assets and representations decode their file on demand, turning pictures
 * upright before they are cut or scaled. Enumerations end with a null item, which tells the caller
 * that nothing more follows.
 */
#include "platform/services/camera/AssetsLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PictureDecoder.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIScreen.h"

namespace services {
namespace fs = std::filesystem;
namespace {

// The result keeps its dot, so IMG_1.JPG gives .jpg, and a name without an extension gives an
// empty string. The unsigned char parameter matters because tolower is undefined for negative
// values.
std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool isPhotoFile(const std::string& path) {
  static const char* const kPhotoExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp"};
  std::string ext = lowerExtension(path);
  return std::any_of(std::begin(kPhotoExtensions), std::end(kPhotoExtensions), [&](const char* e) { return ext == e; });
}

bool isVideoFile(const std::string& path) {
  static const char* const kVideoExtensions[] = {".mov", ".mp4", ".m4v"};
  std::string ext = lowerExtension(path);
  return std::any_of(std::begin(kVideoExtensions), std::end(kVideoExtensions), [&](const char* e) { return ext == e; });
}

// The regular files of a folder in name order.
std::vector<std::string> filesInOrder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // The error code forms keep a missing or unreadable folder from throwing; the list is then empty
  // or ends early.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path().string());
  }
  // Directory iteration has no set order, so sorting makes indexes repeatable. The order is by
  // character, which puts IMG_10 before IMG_2.
  std::sort(files.begin(), files.end());
  return files;
}

uikit::UIImagePtr decodeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  foundation::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return uikit::UIImage::imageWithData(bytes);
}

// `image` scaled by `factor` (pixels), at least one pixel each way.
uikit::UIImagePtr scaledPixels(const uikit::UIImage& image, double factor) {
  // Works in pixels and divides by the scale because scaledToSize takes points. A 3000 x 10
  // picture at factor 0.05 becomes 150 x 1, as the height of 0.5 would otherwise round down to
  // nothing.
  return image.scaledToSize({std::max(1.0, std::floor(image.pixelWidth() * factor)) / image.scale(),
                             std::max(1.0, std::floor(image.pixelHeight() * factor)) / image.scale()});
}

}  // namespace

PhotoLibraryDevice& PhotoLibraryDevice::shared() {
  static PhotoLibraryDevice device;
  // A fresh process: the default root, nothing decided, the user allows.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] {
    device.setRootFolder("");
    device.setAuthorizationStatus(ALAuthorizationStatus::NotDetermined);
    device.setPromptAnswer(true);
  });
  return device;
}

std::string PhotoLibraryDevice::rootFolder() const {
  std::lock_guard lock(mutex_);
  // An empty root stands for the default, which is worked out from the home directory at each
  // call.
  if (!root_.empty()) return root_;
  return (fs::path(foundation::FileManager::homeDirectory()) / kDefaultRootRelativePath).string();
}

void PhotoLibraryDevice::setRootFolder(std::string path) {
  std::lock_guard lock(mutex_);
  root_ = std::move(path);
}

ALAuthorizationStatus PhotoLibraryDevice::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void PhotoLibraryDevice::setAuthorizationStatus(ALAuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void PhotoLibraryDevice::setPromptAnswer(bool allow) {
  std::lock_guard lock(mutex_);
  promptAnswer_ = allow;
}

bool PhotoLibraryDevice::requestAccess() {
  std::lock_guard lock(mutex_);
  // The prompt answer counts only while nothing is decided. After that the status stands until
  // setAuthorizationStatus changes it, whatever setPromptAnswer is given.
  if (status_ == ALAuthorizationStatus::NotDetermined) {
    status_ = promptAnswer_ ? ALAuthorizationStatus::Authorized : ALAuthorizationStatus::Denied;
  }
  return status_ == ALAuthorizationStatus::Authorized;
}

// Copies each stored pixel to its place in the upright picture. A null or already upright image is
// returned as the same pointer, so callers may share it with the source.
uikit::UIImagePtr uprightImage(const uikit::UIImagePtr& image) {
  if (!image || image->imageOrientation() == uikit::UIImageOrientation::Up) return image;
  const uikit::CGAffineTransform t = image->orientationTransform();
  const uikit::CGSize upright = image->orientedPixelSize();
  const int width = static_cast<int>(upright.width), height = static_cast<int>(upright.height);
  const auto& source = image->rgba();
  // Turning or mirroring moves pixels without changing their number, so the buffer size stays the
  // same even when width and height swap.
  std::vector<uint8_t> out(source.size());
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      // The stored pixel's centre lands inside exactly one upright pixel.
      const double cx = x + 0.5, cy = y + 0.5;
      // Centres are used because a corner can land on the far edge. For a turn with a = 0, c = -1
      // and tx = 4, row 0 gives floor(-0.5 + 4) = 3, the last column, while its corner would give
      // 4. The clamp catches rounding at the borders.
      const int u = std::clamp(static_cast<int>(std::floor(t.a * cx + t.c * cy + t.tx)), 0, width - 1);
      const int v = std::clamp(static_cast<int>(std::floor(t.b * cx + t.d * cy + t.ty)), 0, height - 1);
      std::copy_n(source.begin() + (static_cast<long>(y) * image->pixelWidth() + x) * uikit::UIImage::kChannels,
                  uikit::UIImage::kChannels,
                  out.begin() + (static_cast<long>(v) * width + u) * uikit::UIImage::kChannels);
    }
  }
  return std::make_shared<uikit::UIImage>(width, height, std::move(out), image->scale());
}

std::int64_t ALAssetRepresentation::size() const {
  std::error_code error;
  auto bytes = fs::file_size(path_, error);
  // A file whose size cannot be read counts as 0 bytes.
  return error ? 0 : static_cast<std::int64_t>(bytes);
}

foundation::Value ALAssetRepresentation::metadata() const {
  foundation::Value metadata = foundation::Value::makeDictionary();
  // The stored size, from the file's header alone; a file that is no
  // picture the decoder takes has none.
  const auto bytes = foundation::FileManager::contentsAtPath(path_);
  const auto header = bytes ? foundation::decodePicture(*bytes, foundation::PictureFrames::None) : std::nullopt;
  if (!header) return metadata;
  metadata.setObject(header->width, "PixelWidth");
  metadata.setObject(header->height, "PixelHeight");
  return metadata;
}

uikit::UIImagePtr ALAssetRepresentation::fullResolutionImage() const { return decodeFile(path_); }

uikit::UIImageOrientation ALAssetRepresentation::orientation() const {
  // Decodes the whole picture at each call, as nothing is kept; a file that cannot be decoded
  // counts as Up.
  auto image = fullResolutionImage();
  return image ? image->imageOrientation() : uikit::UIImageOrientation::Up;
}

uikit::UIImagePtr ALAssetRepresentation::fullScreenImage() const {
  auto upright = uprightImage(fullResolutionImage());
  if (!upright) return nullptr;
  const auto& screen = uikit::UIScreen::mainScreen();
  const double maxWidth = screen.bounds().size.width * screen.scale();
  const double maxHeight = screen.bounds().size.height * screen.scale();
  // The tighter side decides, and 1.0 keeps small pictures from being enlarged. On a 750 x 1334
  // pixel screen a 3000 x 4000 picture has ratios 0.25 and 0.3335, so it becomes 750 x 1000.
  const double factor = std::min({1.0, maxWidth / upright->pixelWidth(), maxHeight / upright->pixelHeight()});
  return factor < 1.0 ? scaledPixels(*upright, factor) : upright;
}

ALAsset::ALAsset(std::string path, std::string relativePath) : path_(std::move(path)) {
  std::string ext = lowerExtension(path_);
  // Drops the dot. The empty case is kept apart because substr(1) on an empty string throws.
  std::string upperExt = ext.empty() ? "" : ext.substr(1);
  std::transform(upperExt.begin(), upperExt.end(), upperExt.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The id is a digest of the path relative to the library root, so moving the whole root leaves
  // the URL unchanged, while renaming the file or its album changes it.
  url_ = "assets-library://asset/asset." + upperExt + "?id=" + foundation::Digest::md5(relativePath) +
         "&ext=" + upperExt;
}

bool ALAsset::isPhoto() const { return isPhotoFile(path_); }

uikit::UIImagePtr ALAsset::thumbnail() {
  std::lock_guard lock(mutex_);
  if (thumbnailMade_) return thumbnail_;
  // Set before decoding, so a file that fails is not tried again and later calls return null at
  // once. The lock is held throughout, so a second caller waits and gets the same picture.
  thumbnailMade_ = true;
  auto upright = uprightImage(decodeFile(path_));
  if (!upright) return nullptr;
  // The centred square of the picture, scaled to the thumbnail's size.
  const int side = std::min(upright->pixelWidth(), upright->pixelHeight());
  // Integer division keeps the cut on whole pixels: a 400 x 301 picture has side 301 and starts at
  // x = 49, y = 0.
  auto square = upright->croppedToRect(
      {{static_cast<double>((upright->pixelWidth() - side) / 2), static_cast<double>((upright->pixelHeight() - side) / 2)},
       {static_cast<double>(side), static_cast<double>(side)}});
  if (!square) return nullptr;
  const double screenScale = uikit::UIScreen::mainScreen().scale();
  // Converts the wanted pixels to points at the square's own scale, since scaledToSize multiplies
  // by that scale again.
  const double squarePoints = AssetPictureSizes::kThumbnailPixels / square->scale();
  auto scaled = square->scaledToSize({squarePoints, squarePoints});
  // The same pixels are wrapped again with the screen's scale, which changes the size in points
  // alone: 150 pixels at scale 2 measure 75 points.
  thumbnail_ = std::make_shared<uikit::UIImage>(scaled->pixelWidth(), scaled->pixelHeight(), scaled->rgba(), screenScale);
  return thumbnail_;
}

ALAssetsGroup::ALAssetsGroup(std::string folder, std::string name, ALAssetsGroupType type)
    : folder_(std::move(folder)), name_(std::move(name)), type_(type) {}

std::vector<ALAssetPtr> ALAssetsGroup::currentAssets() {
  std::vector<ALAssetPtr> assets;
  const std::string root = PhotoLibraryDevice::shared().rootFolder();
  for (const std::string& path : filesInOrder(folder_)) {
    const bool photo = isPhotoFile(path);
    // Photos pass under either filter; videos are left out under AllPhotos, and files of other
    // kinds are always skipped.
    if (!photo && (filter_ == ALAssetsFilter::AllPhotos || !isVideoFile(path))) continue;
    // A reference into the map, so filling it below also stores the asset. Later calls then return
    // the same object for a path, with its thumbnail already made.
    ALAssetPtr& asset = known_[path];
    if (!asset) asset = std::make_shared<ALAsset>(path, fs::path(path).lexically_relative(root).string());
    assets.push_back(asset);
  }
  return assets;
}

std::size_t ALAssetsGroup::numberOfAssets() const {
  std::size_t count = 0;
  for (const std::string& path : filesInOrder(folder_)) {
    // Counts from the file names without creating assets. The test must stay in step with
    // currentAssets, or the count would differ from what an enumeration delivers.
    if (isPhotoFile(path) || (filter_ == ALAssetsFilter::AllAssets && isVideoFile(path))) ++count;
  }
  return count;
}

uikit::UIImagePtr ALAssetsGroup::posterImage() {
  auto assets = currentAssets();
  // Walks backwards, so the poster is the last photo in name order, with videos passed over. If
  // that photo cannot be decoded the poster is null, and no earlier one is tried.
  for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
    if ((*it)->isPhoto()) return (*it)->thumbnail();
  }
  return nullptr;
}

void ALAssetsGroup::enumerateAssetsUsingBlock(
    const std::function<void(const ALAssetPtr& asset, std::size_t index)>& block) {
  // The list is taken once, so files added or removed by the block do not disturb the running
  // enumeration.
  auto assets = currentAssets();
  for (std::size_t i = 0; i < assets.size(); ++i) block(assets[i], i);
  // The closing call carries the number of assets as its index; for an empty group it is the only
  // call, with index 0.
  block(nullptr, assets.size());
}

void ALAssetsLibrary::enumerateGroupsWithTypes(ALAssetsGroupType types,
                                               const std::function<void(const ALAssetsGroupPtr&)>& block,
                                               const std::function<void(const std::string& error)>& failure) {
  // On refusal the block is never called, not even with the closing null, so a caller must finish
  // its work in the failure callback.
  if (!PhotoLibraryDevice::shared().requestAccess()) {
    if (failure) failure("User denied access");
    return;
  }
  const fs::path root = PhotoLibraryDevice::shared().rootFolder();
  std::vector<std::string> albums;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The camera roll is left out here because it gets its own group below, ahead of the albums;
    // otherwise it would appear twice.
    if (it->is_directory(error) && name != PhotoLibraryDevice::kCameraRollFolderName) albums.push_back(name);
  }
  std::sort(albums.begin(), albums.end());
  if ((types & ALAssetsGroupSavedPhotos) != 0) {
    // Handed out without checking that the folder exists; a missing one simply shows no assets.
    // Groups are new at each enumeration, so the assets they remember last as long as the caller
    // keeps the group.
    block(std::make_shared<ALAssetsGroup>((root / PhotoLibraryDevice::kCameraRollFolderName).string(),
                                          PhotoLibraryDevice::kCameraRollFolderName, ALAssetsGroupSavedPhotos));
  }
  if ((types & ALAssetsGroupAlbum) != 0) {
    for (const std::string& name : albums) {
      block(std::make_shared<ALAssetsGroup>((root / name).string(), name, ALAssetsGroupAlbum));
    }
  }
  block(nullptr);
}

}  // namespace services
