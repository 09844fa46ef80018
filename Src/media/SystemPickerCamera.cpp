/*
 * Wraps one system picker and turns its delegate calls into the two handlers given to setHandlers.
 * Each handler is used up by its call, so a further photo or cancel needs setHandlers again.
 */
#include "Src/media/SystemPickerCamera.h"

std::shared_ptr<PickerCamera> SystemPickerCamera::rearCamera() {
  using services::UIImagePickerController;
  using services::UIImagePickerControllerSourceType;
  // Both checks are needed, since a device can have a camera source with just a front camera.
  if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera) ||
      !UIImagePickerController::isCameraDeviceAvailable(services::UIImagePickerControllerCameraDevice::Rear)) {
    return nullptr;
  }
  auto camera = std::make_shared<SystemPickerCamera>();
  camera->picker_->sourceType = UIImagePickerControllerSourceType::Camera;
  camera->picker_->cameraDevice = services::UIImagePickerControllerCameraDevice::Rear;
  camera->picker_->mediaTypes = {services::kUTTypeImage};
  camera->picker_->delegate = camera;
  return camera;
}

void SystemPickerCamera::setHandlers(PhotoHandler photoTaken, CancelHandler cancelled) {
  photoTaken_ = std::move(photoTaken);
  cancelled_ = std::move(cancelled);
}

void SystemPickerCamera::imagePickerControllerDidFinishPickingMediaWithInfo(
    services::UIImagePickerController&, const services::UIImagePickerMediaInfo& info) {
  // The handler leaves the member before it runs, so it can install new handlers without having
  // them cleared afterwards.
  PhotoHandler handler = std::move(photoTaken_);
  photoTaken_ = nullptr;
  if (handler) handler(info.imageForKey(services::UIImagePickerControllerOriginalImage));
}

void SystemPickerCamera::imagePickerControllerDidCancel(services::UIImagePickerController&) {
  CancelHandler handler = std::move(cancelled_);
  cancelled_ = nullptr;
  if (handler) handler();
}
