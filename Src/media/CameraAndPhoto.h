#pragma once
// CameraAndPhoto: taking and choosing pictures. The photo-then-crop sheet
// (take a photo or pick one from the album, crop it, hand back the cropped
// image); the camera and photo-library pickers with their availability and
// permission checks, and the alert that sends the user to the system
// settings when a permission is refused; and image operations (scaling to a
// maximum width, aspect fill with a centred crop, an orientation-correcting
// resize, a sub-image, masking, solid-colour images, a snapshot of a view,
// angle conversions and a line layer).
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <functional>

#include "platform/services/camera/UIImagePickerController.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class CameraAndPhoto {
 public:
  static constexpr int kAlertSystem = 8;
  static constexpr long kGoToSettingsIndex = 1;
  static constexpr const char* kTitle = "提示";
  static constexpr const char* kCancel = "取消";
  static constexpr const char* kGoToSettings = "去设置";
  static constexpr const char* kNoCameraAlert = "获取相机失败,是否去设置允许我们使用您的相机?";
  static constexpr const char* kNoAlbumAlert = "获取相册失败,是否去设置允许我们使用您的相册?";
  static constexpr const char* kNoCameraToast = "获取相机失败,请去‘设置>隐私>相机’允许我们使用您的相机";
  static constexpr const char* kNoAlbumToast = "获取相册失败,请去‘设置>隐私>照片’允许我们使用您的相册";
  static constexpr const char* kTakePhoto = "拍照";
  static constexpr const char* kChooseFromAlbum = "从相册中选取";
  // Crop types of the sheet: a screen-wide square with a circle (avatars),
  // the cropper's own portrait frame, its own landscape frame.
  static constexpr int kCropCircle = 1;
  static constexpr int kCropPortrait = 2;
  static constexpr int kCropLandscape = 3;
  static constexpr std::int64_t kCircleCropScaleLimit = 4;

  // The photo-then-crop sheet over the root navigation controller's top
  // screen: "拍照" (rear camera) or "从相册中选取", then the cropper of the
  // crop type; the block gets the cropped image once the cropper has gone.
  // Cancelling the sheet, the picker or the cropper, a refused permission or
  // another crop type ends the flow without calling the block.
  using CropBlock = std::function<void(const uikit::UIImagePtr& image)>;
  static void selectAndCropImageWithCropType(int cropType, CropBlock completeBlock);

  // Pickers: nil when the source is missing or its permission refused (the
  // refusal shows the settings alert).
  static std::shared_ptr<services::UIImagePickerController> getCameraPickerControllerAndIsFront(bool isFront);
  static std::shared_ptr<services::UIImagePickerController> getPhotoLibarayPickerController();

  // NO without a camera; NO with the alert when the capture permission is
  // denied; YES otherwise (also while undecided or restricted).
  static bool isCameraAvailable();
  // NO without the library; NO with the alert when its permission is
  // restricted or denied.
  static bool isPhotoLibraryAvailable();
  static bool isRearCameraAvailable();
  static bool isFrontCameraAvailable();
  static bool doesCameraSupportTakingPhotos();
  static bool canUserPickPhotosFromPhotoLibrary();
  static bool canUserPickVideosFromPhotoLibrary();
  static bool cameraSupportsMedia(const std::string& paramMediaType, services::UIImagePickerControllerSourceType sourceType);
  // The settings alert (toast on systems before 8) for the camera or, with
  // NO, the photo album; "去设置" opens the app's settings page.
  static void handleWhenNoAuthorizationWithIsCamera(bool isCamera, const uikit::UIViewPtr& over);

  // The view's layer at the screen's scale (full size) or at scale 1.
  static uikit::UIImagePtr screenShotWithView(uikit::UIView& view, bool isFullSize);
  // The same image when narrower than maxWidth; else scaled to that width.
  static uikit::UIImagePtr imageByScalingToMaxSize(const uikit::UIImagePtr& sourceImage, float maxWidth);
  static uikit::UIImagePtr imageByScalingAndCroppingForSourceImage(const uikit::UIImagePtr& sourceImage,
                                                                   uikit::CGSize targetSize);
  // Redrawn upright at `size` (scale 1).
  static uikit::UIImagePtr resize(uikit::CGSize size, const uikit::UIImagePtr& image);
  // The part of the bitmap inside `rect` (pixels); the size is not used.
  static uikit::UIImagePtr getImageFromImage(const uikit::UIImagePtr& image, uikit::CGSize subImageSize,
                                             uikit::CGRect subImageRect);
  // The image with the mask laid over it, stretched to its size: the
  // mask's grey level is an inverse alpha (black shows the image, white
  // hides it). Nil when either is missing.
  static uikit::UIImagePtr maskImage(const uikit::UIImagePtr& image, const uikit::UIImagePtr& maskImage);
  static uikit::UIImagePtr createImageWithColor(const uikit::UIColorPtr& color);
  static uikit::UIImagePtr createImageWithColor(const uikit::UIColorPtr& color, uikit::CGSize size);
  static double degreesToRadians(double degrees);
  static double radiansToDegrees(double radians);
  // Adds a plain layer of that frame filled with the colour to `layer`.
  static void drawALineWithFrame(const uikit::CGRect& frame, const uikit::UIColorPtr& color, uikit::CALayer& layer);
};
