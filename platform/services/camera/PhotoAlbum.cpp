/*
 * Writes pictures as numbered PNG files into the camera roll folder and lists what that folder
 * holds. Every outcome of a save, good or bad, reaches the caller through the same completion call
 * at the end.
 */
#include "platform/services/camera/PhotoAlbum.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/services/camera/AssetsLibrary.h"

namespace services {

using foundation::FileManager;

PhotoAlbum& PhotoAlbum::sharedAlbum() {
  static PhotoAlbum album;
  return album;
}

std::string PhotoAlbum::folder() const {
  return FileManager::appendingPathComponent(PhotoLibraryDevice::shared().rootFolder(),
                                             PhotoLibraryDevice::kCameraRollFolderName);
}

void PhotoAlbum::saveImage(const uikit::UIImagePtr& image, Completion completion) {
  std::string error;
  const std::string where = folder();
  if (!image || image->pixelWidth() == 0 || image->pixelHeight() == 0) {
    error = "no picture to save";
  } else if (!FileManager::createDirectoryAtPath(where)) {
    error = "the album cannot be opened";
  } else {
    std::string path;
    // The counter starts at 0 in each run while the files stay on disk, so names already taken are
    // skipped. With IMG_1.png and IMG_2.png present, the first save goes to IMG_3.png.
    do {
      path = FileManager::appendingPathComponent(where, "IMG_" + std::to_string(++saved_) + ".png");
    } while (FileManager::fileExistsAtPath(path));
    if (!FileManager::writeAtomically(path, uikit::UIImagePNGRepresentation(*image), 0644)) {
      error = "the picture cannot be written";
    }
  }
  // Queued even for early failures, so a caller on the main thread gets its answer only after
  // saveImage has returned.
  if (completion) foundation::DispatchQueue::main()->async([completion, error] { completion(error); });
}

std::vector<std::string> PhotoAlbum::savedFiles() const {
  auto files = FileManager::contentsOfDirectoryAtPath(folder());
  // Sorted as text, so IMG_10.png comes before IMG_2.png.
  std::sort(files.begin(), files.end());
  return files;
}

void UIImageWriteToSavedPhotosAlbum(const uikit::UIImagePtr& image, PhotoAlbum::Completion completion) {
  PhotoAlbum::sharedAlbum().saveImage(image, std::move(completion));
}

}  // namespace services
