#include "platform/services/camera/UIImagePickerController.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"

namespace services {

uikit::UIImagePtr UIImagePickerMediaInfo::imageForKey(const std::string& key) const {
  return key == UIImagePickerControllerOriginalImage ? originalImage : nullptr;
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) {
  const CameraSimulation& device = CameraSimulation::shared();
  return sourceType == UIImagePickerControllerSourceType::Camera ? device.hasAnyCamera()
                                                                : device.isPhotoLibraryPresent();
}

std::vector<std::string> UIImagePickerController::availableMediaTypesForSourceType(
    UIImagePickerControllerSourceType sourceType) {
  if (!isSourceTypeAvailable(sourceType)) return {};
  return {kUTTypeImage, kUTTypeMovie};
}

bool UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice cameraDevice) {
  return CameraSimulation::shared().isCameraPresent(cameraDevice);
}

void UIImagePickerController::loadView() {
  auto view = std::make_shared<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
  view->setBackgroundColor(uikit::UIColor::blackColor());
  // The viewfinder shows the scene the camera sees; the library shows its
  // first picture.
  std::string shown;
  if (sourceType == UIImagePickerControllerSourceType::Camera) {
    shown = CameraSimulation::shared().sceneOf(cameraDevice);
  } else if (const auto files = CameraSimulation::shared().libraryImageFiles(); !files.empty()) {
    shown = files.front();
  }
  if (!shown.empty()) {
    auto preview = std::make_shared<uikit::UIImageView>(view->bounds());
    preview->setImage(uikit::UIImage::imageWithContentsOfFile(shown));
    preview->setContentMode(uikit::UIViewContentMode::ScaleAspectFit);
    view->addSubview(preview);
  }
  setView(view);
}

bool UIImagePickerController::takePicture() {
  if (sourceType != UIImagePickerControllerSourceType::Camera) return false;
  const CameraSimulation::Still still = CameraSimulation::shared().takeStill(cameraDevice);
  if (!still.image) return false;
  return deliver({kUTTypeImage, still.image, still.photoNumber});
}

bool UIImagePickerController::pickImageAtIndex(std::size_t index) {
  if (sourceType == UIImagePickerControllerSourceType::Camera) return false;
  const std::vector<std::string> files = CameraSimulation::shared().libraryImageFiles();
  if (index >= files.size()) return false;
  auto image = uikit::UIImage::imageWithContentsOfFile(files[index]);
  if (!image) return false;
  return deliver({kUTTypeImage, std::move(image), 0});
}

void UIImagePickerController::cancel() {
  if (auto target = delegate.lock()) target->imagePickerControllerDidCancel(*this);
}

bool UIImagePickerController::deliver(UIImagePickerMediaInfo info) {
  auto target = delegate.lock();
  if (!target) return false;
  target->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
  return true;
}

}  // namespace services
