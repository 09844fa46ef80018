#pragma once
// UIImagePickerController: the system's picture picker over the simulated
// cameras and photo library (CameraSimulation). It shows the camera's
// viewfinder (what it sees, with a shutter and a cancel button) or the
// library's pictures (with a cancel button); a tap or a test drives it as
// the user would: takePicture(), pickImageAtIndex(), cancel(). The
// delegate gets the chosen picture in the picker's result dictionary or the
// cancellation; the picker never dismisses itself.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/services/camera/CameraSimulation.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

namespace services {

enum class UIImagePickerControllerSourceType : long { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// Uniform type identifiers of pictures and films.
inline constexpr const char* kUTTypeImage = "public.image";
inline constexpr const char* kUTTypeMovie = "public.movie";

// Keys of the picker's result dictionary.
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";

// The result dictionary of one pick.
struct UIImagePickerMediaInfo {
  std::string mediaType;
  uikit::UIImagePtr originalImage;
  std::uint64_t photoNumber = 0;  // camera stills only: CameraSimulation's number
  // The picture stored under `key` (nil for any other key).
  uikit::UIImagePtr imageForKey(const std::string& key) const;
};

class UIImagePickerController;

class UIImagePickerControllerDelegate {
 public:
  virtual ~UIImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                                  const UIImagePickerMediaInfo&) {}
  virtual void imagePickerControllerDidCancel(UIImagePickerController&) {}
};

class UIImagePickerController : public uikit::UIViewController {
 public:
  // What the library's bar shows.
  static constexpr const char* kLibraryTitle = "照片";
  static constexpr const char* kCancelTitle = "取消";
  // The camera's shutter, as a screen reader names it.
  static constexpr const char* kShutterTitle = "拍照";

  static bool isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType);
  // Empty when the source is not available.
  static std::vector<std::string> availableMediaTypesForSourceType(UIImagePickerControllerSourceType sourceType);
  static bool isCameraDeviceAvailable(UIImagePickerControllerCameraDevice cameraDevice);

  UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
  UIImagePickerControllerCameraDevice cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  std::vector<std::string> mediaTypes{kUTTypeImage};
  std::weak_ptr<UIImagePickerControllerDelegate> delegate;

  // The camera's viewfinder: what the camera sees over a strip with the
  // cancel button and the shutter; or the library: a bar with its title and
  // a cancel button over a grid of its pictures, each picked by a tap.
  void loadView() override;

  // The user's actions. takePicture works for the camera source and
  // pickImageAtIndex for the library; each answers whether a picture went to
  // the delegate.
  bool takePicture();
  bool pickImageAtIndex(std::size_t index);
  void cancel();

 protected:
  // Gone with the screen that presented it: the delegate hears a cancel, as
  // when the user taps 取消.
  void presentationWasCancelled() override { cancel(); }

 private:
  void showViewfinder(uikit::UIView& view);
  void showLibrary(uikit::UIView& view);
  bool deliver(UIImagePickerMediaInfo info);
};

}  // namespace services
