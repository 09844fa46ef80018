#pragma once
// SystemPickerCamera: the rear camera of the system picture picker as the
// multi-photo picker's camera: a picker with the camera as source, the rear
// camera and still pictures only; none when the device has no rear camera.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/media/PickerCamera.h"
#include "platform/services/camera/UIImagePickerController.h"

class SystemPickerCamera : public PickerCamera, public services::UIImagePickerControllerDelegate {
 public:
  // The rear camera, or nothing when it cannot take pictures.
  static std::shared_ptr<PickerCamera> rearCamera();

  uikit::UIViewControllerPtr controller() override { return picker_; }
  void setHandlers(PhotoHandler photoTaken, CancelHandler cancelled) override;

  void imagePickerControllerDidFinishPickingMediaWithInfo(services::UIImagePickerController&,
                                                          const services::UIImagePickerMediaInfo& info) override;
  void imagePickerControllerDidCancel(services::UIImagePickerController&) override;

 private:
  std::shared_ptr<services::UIImagePickerController> picker_ = std::make_shared<services::UIImagePickerController>();
  PhotoHandler photoTaken_;
  CancelHandler cancelled_;
};
