#pragma once
// PickerCamera: the rear camera screen the multi-photo picker opens inside
// its grid, as the picker needs it: a screen to present that reports one
// taken picture or a cancel. The camera service supplies it; none means no
// usable camera (the camera tile then does nothing).
//
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

class PickerCamera {
 public:
  using PhotoHandler = std::function<void(const uikit::UIImagePtr& original)>;
  using CancelHandler = std::function<void()>;

  virtual ~PickerCamera() = default;
  virtual uikit::UIViewControllerPtr controller() = 0;
  // The handlers are called at most once, on the main thread.
  virtual void setHandlers(PhotoHandler photoTaken, CancelHandler cancelled) = 0;
};

// A rear camera when one can be used, else nothing.
using PickerCameraSource = std::function<std::shared_ptr<PickerCamera>()>;
