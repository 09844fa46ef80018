#pragma once
// CameraSimulation: the phone's cameras and picture sources as the image
// picker sees them. Each camera (rear, front) is present or not and films
// the stand-in camera's scene (platform/av's CameraScene: the lake from the
// rear, the canal street from the front) as it looks at this moment of the
// clock, or, when a test points it at one, a real image file. Taking a
// photo takes what the camera sees. The photo-library source is present or
// not; its pictures are the camera roll's (PhotoLibraryDevice). Tests
// script all of it; a new device has both cameras filming their scenes.
//
// Every still taken gets the next photo number (1, 2, ...), so two photos of
// the same scene are still told apart.
//
// Thread safety: every member may be called from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace services {

enum class UIImagePickerControllerCameraDevice { Rear = 0, Front = 1 };

class CameraSimulation {
 public:
  struct Still {
    uikit::UIImagePtr image;  // nil when the scene file cannot be decoded
    std::uint64_t photoNumber = 0;
  };

  // The device's one camera set.
  static CameraSimulation& shared();
  // Back to a new device: both cameras present filming their scenes, the
  // photo library source present, no photo taken.
  void reset();

  void setCameraPresent(UIImagePickerControllerCameraDevice camera, bool present);
  bool isCameraPresent(UIImagePickerControllerCameraDevice camera) const;
  bool hasAnyCamera() const;
  // The image file the camera points at; empty: its stand-in scene.
  void setScene(UIImagePickerControllerCameraDevice camera, std::string imageFile);
  std::string sceneOf(UIImagePickerControllerCameraDevice camera) const;
  // What the camera sees now; nil when it is absent or its file cannot be
  // decoded.
  uikit::UIImagePtr view(UIImagePickerControllerCameraDevice camera) const;
  // Takes a still of what the camera sees; no image when it sees nothing.
  Still takeStill(UIImagePickerControllerCameraDevice camera);
  std::uint64_t photosTaken() const;

  void setPhotoLibraryPresent(bool present);
  bool isPhotoLibraryPresent() const;
  // The camera roll's image files, in the library's order.
  static std::vector<std::string> libraryImageFiles();

 private:
  CameraSimulation();
  struct Camera {
    bool present = true;
    std::string scene;
  };
  Camera& camera(UIImagePickerControllerCameraDevice device);
  const Camera& camera(UIImagePickerControllerCameraDevice device) const;

  mutable std::mutex mutex_;
  Camera rear_;
  Camera front_;
  std::uint64_t photosTaken_ = 0;
  bool libraryPresent_ = true;
};

}  // namespace services
