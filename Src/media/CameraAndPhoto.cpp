#include "Src/media/CameraAndPhoto.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Src/media/AuthorizationFun.h"
#include "Src/media/RootNavToast.h"
#include "Src/ui/BlockAlertView.h"
#include "platform/services/AssetsLibrary.h"
#include "platform/services/DevicePermissions.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

using services::UIImagePickerController;
using services::UIImagePickerControllerCameraDevice;
using services::UIImagePickerControllerSourceType;

std::uint8_t channel(double component) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

std::shared_ptr<UIImagePickerController> pickerFor(UIImagePickerControllerSourceType source) {
  auto picker = std::make_shared<UIImagePickerController>();
  picker->sourceType = source;
  picker->mediaTypes = {services::kUTTypeImage};
  return picker;
}

}  // namespace

std::shared_ptr<UIImagePickerController> CameraAndPhoto::getCameraPickerControllerAndIsFront(bool isFront) {
  if (!isCameraAvailable() || !doesCameraSupportTakingPhotos()) return nullptr;
  auto picker = pickerFor(UIImagePickerControllerSourceType::Camera);
  if (isFront && isFrontCameraAvailable()) {
    picker->cameraDevice = UIImagePickerControllerCameraDevice::Front;
  } else if (!isFront && isRearCameraAvailable()) {
    picker->cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  }
  return picker;
}

std::shared_ptr<UIImagePickerController> CameraAndPhoto::getPhotoLibarayPickerController() {
  if (!isPhotoLibraryAvailable()) return nullptr;
  return pickerFor(UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::isCameraAvailable() {
  if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera)) return false;
  if (services::DevicePermissions::shared().cameraStatus() != services::AVAuthorizationStatus::Denied) return true;
  handleWhenNoAuthorizationWithIsCamera(true);
  return false;
}

bool CameraAndPhoto::isPhotoLibraryAvailable() {
  if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary)) return false;
  const services::ALAuthorizationStatus status = services::PhotoLibraryDevice::shared().authorizationStatus();
  if (status != services::ALAuthorizationStatus::Restricted && status != services::ALAuthorizationStatus::Denied) {
    return true;
  }
  handleWhenNoAuthorizationWithIsCamera(false);
  return false;
}

bool CameraAndPhoto::isRearCameraAvailable() {
  return UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice::Rear);
}

bool CameraAndPhoto::isFrontCameraAvailable() {
  return UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice::Front);
}

bool CameraAndPhoto::doesCameraSupportTakingPhotos() {
  return cameraSupportsMedia(services::kUTTypeImage, UIImagePickerControllerSourceType::Camera);
}

bool CameraAndPhoto::canUserPickPhotosFromPhotoLibrary() {
  return cameraSupportsMedia(services::kUTTypeImage, UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::canUserPickVideosFromPhotoLibrary() {
  return cameraSupportsMedia(services::kUTTypeMovie, UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::cameraSupportsMedia(const std::string& paramMediaType, UIImagePickerControllerSourceType sourceType) {
  if (paramMediaType.empty()) return false;
  const std::vector<std::string> types = UIImagePickerController::availableMediaTypesForSourceType(sourceType);
  return std::find(types.begin(), types.end(), paramMediaType) != types.end();
}

void CameraAndPhoto::handleWhenNoAuthorizationWithIsCamera(bool isCamera) {
  if (AuthorizationFun::systemMajorVersion() < kAlertSystem) {
    return RootNavToast::show(isCamera ? kNoCameraToast : kNoAlbumToast);
  }
  BlockAlertView::show(kTitle, isCamera ? kNoCameraAlert : kNoAlbumAlert, kCancel, {kGoToSettings}, [](long index) {
    if (index == kGoToSettingsIndex) AuthorizationFun::openSettings();
  });
}

uikit::UIImagePtr CameraAndPhoto::screenShotWithView(uikit::UIView& view, bool isFullSize) {
  return uikit::renderToImage(view, isFullSize ? uikit::UIScreen::mainScreen().scale() : 1);
}

uikit::UIImagePtr CameraAndPhoto::imageByScalingToMaxSize(const uikit::UIImagePtr& sourceImage, float maxWidth) {
  if (!sourceImage || sourceImage->size().width < maxWidth) return sourceImage;
  const uikit::CGSize size = sourceImage->size();
  const double targetWidth = std::trunc(maxWidth);
  const double targetHeight = std::trunc(size.height * targetWidth / size.width);
  return imageByScalingAndCroppingForSourceImage(sourceImage, {targetWidth, targetHeight});
}

uikit::UIImagePtr CameraAndPhoto::imageByScalingAndCroppingForSourceImage(const uikit::UIImagePtr& sourceImage,
                                                                          uikit::CGSize targetSize) {
  if (!sourceImage || targetSize.width <= 0 || targetSize.height <= 0) return nullptr;
  const uikit::CGSize source = sourceImage->size();
  uikit::CGRect drawn{{0, 0}, targetSize};
  if (source.width != targetSize.width || source.height != targetSize.height) {
    const double widthFactor = targetSize.width / source.width;
    const double heightFactor = targetSize.height / source.height;
    const double factor = std::max(widthFactor, heightFactor);
    drawn.size = {source.width * factor, source.height * factor};
    if (widthFactor < heightFactor) drawn.origin.x = (targetSize.width - drawn.size.width) / 2;
    if (widthFactor > heightFactor) drawn.origin.y = (targetSize.height - drawn.size.height) / 2;
  }
  uikit::UIGraphicsBeginImageContextWithOptions(targetSize, false, 1);
  sourceImage->drawInRect(drawn);
  uikit::UIImagePtr result = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return result;
}

uikit::UIImagePtr CameraAndPhoto::resize(uikit::CGSize size, const uikit::UIImagePtr& image) {
  const uikit::CGSize target{std::trunc(size.width), std::trunc(size.height)};
  if (!image || target.width <= 0 || target.height <= 0) return nullptr;
  // Drawing the image upright into the target turns the stored pixels by
  // its orientation, which is what the rotations of a bitmap context do.
  uikit::UIGraphicsBeginImageContextWithOptions(target, false, 1);
  image->drawInRect({{0, 0}, target});
  uikit::UIImagePtr result = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return result;
}

uikit::UIImagePtr CameraAndPhoto::getImageFromImage(const uikit::UIImagePtr& image, uikit::CGSize,
                                                    uikit::CGRect subImageRect) {
  return image ? image->croppedToRect(subImageRect) : nullptr;
}

uikit::UIImagePtr CameraAndPhoto::createImageWithColor(const uikit::UIColorPtr& color) {
  return createImageWithColor(color, {1, 1});
}

uikit::UIImagePtr CameraAndPhoto::createImageWithColor(const uikit::UIColorPtr& color, uikit::CGSize size) {
  if (!color) return nullptr;
  return uikit::UIImage::imageWithColor(channel(color->red()), channel(color->green()), channel(color->blue()),
                                        channel(color->alpha()), size);
}

double CameraAndPhoto::degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180; }

double CameraAndPhoto::radiansToDegrees(double radians) { return radians * 180 / std::numbers::pi; }
