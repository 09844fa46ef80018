#pragma once
// PhotoAlbum: saving pictures to the device's saved-photos album: the
// photo library's camera roll folder (PhotoLibraryDevice), so saved pictures
// show up in the library. Saving writes the picture as a PNG file with a new
// name and reports on the main queue: an empty error text on success, else
// why it failed.
//
// Thread safety: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace services {

class PhotoAlbum {
 public:
  using Completion = std::function<void(const std::string& error)>;

  static PhotoAlbum& sharedAlbum();

  // The camera roll folder of the photo library.
  std::string folder() const;

  void saveImage(const uikit::UIImagePtr& image, Completion completion);
  // The files saved so far, by name.
  std::vector<std::string> savedFiles() const;

 private:
  unsigned long saved_ = 0;
};

// The platform's call for saving a picture to the album.
void UIImageWriteToSavedPhotosAlbum(const uikit::UIImagePtr& image, PhotoAlbum::Completion completion);

}  // namespace services
