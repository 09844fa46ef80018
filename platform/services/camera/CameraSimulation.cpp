#include "platform/services/camera/CameraSimulation.h"

#include "platform/foundation/SingleInstances.h"
#include "platform/services/camera/AssetsLibrary.h"

namespace services {

CameraSimulation& CameraSimulation::shared() {
  static CameraSimulation simulation;
  [[maybe_unused]] static const bool joined =
      foundation::SingleInstances::join(foundation::SingleInstances::Layer::Services, [] { simulation.reset(); });
  return simulation;
}

CameraSimulation::CameraSimulation() = default;

void CameraSimulation::reset() {
  std::lock_guard lock(mutex_);
  rear_ = Camera{};
  front_ = Camera{};
  photosTaken_ = 0;
  libraryPresent_ = true;
}

CameraSimulation::Camera& CameraSimulation::camera(UIImagePickerControllerCameraDevice device) {
  return device == UIImagePickerControllerCameraDevice::Front ? front_ : rear_;
}

const CameraSimulation::Camera& CameraSimulation::camera(UIImagePickerControllerCameraDevice device) const {
  return device == UIImagePickerControllerCameraDevice::Front ? front_ : rear_;
}

void CameraSimulation::setCameraPresent(UIImagePickerControllerCameraDevice device, bool present) {
  std::lock_guard lock(mutex_);
  camera(device).present = present;
}

bool CameraSimulation::isCameraPresent(UIImagePickerControllerCameraDevice device) const {
  std::lock_guard lock(mutex_);
  return camera(device).present;
}

bool CameraSimulation::hasAnyCamera() const {
  std::lock_guard lock(mutex_);
  return rear_.present || front_.present;
}

void CameraSimulation::setScene(UIImagePickerControllerCameraDevice device, std::string imageFile) {
  std::lock_guard lock(mutex_);
  camera(device).scene = std::move(imageFile);
}

std::string CameraSimulation::sceneOf(UIImagePickerControllerCameraDevice device) const {
  std::lock_guard lock(mutex_);
  return camera(device).scene;
}

CameraSimulation::Still CameraSimulation::takeStill(UIImagePickerControllerCameraDevice device) {
  std::string scene;
  Still still;
  {
    std::lock_guard lock(mutex_);
    if (!camera(device).present) return still;
    scene = camera(device).scene;
    still.photoNumber = ++photosTaken_;
  }
  if (!scene.empty()) still.image = uikit::UIImage::imageWithContentsOfFile(scene);
  return still;
}

std::uint64_t CameraSimulation::photosTaken() const {
  std::lock_guard lock(mutex_);
  return photosTaken_;
}

void CameraSimulation::setPhotoLibraryPresent(bool present) {
  std::lock_guard lock(mutex_);
  libraryPresent_ = present;
}

bool CameraSimulation::isPhotoLibraryPresent() const {
  std::lock_guard lock(mutex_);
  return libraryPresent_;
}

std::vector<std::string> CameraSimulation::libraryImageFiles() {
  // The picker runs outside the app: it shows the camera roll whatever the
  // app's own access to the library.
  ALAssetsGroup roll(PhotoLibraryDevice::shared().rootFolder() + "/" + PhotoLibraryDevice::kCameraRollFolderName,
                     PhotoLibraryDevice::kCameraRollFolderName, ALAssetsGroupSavedPhotos);
  roll.setAssetsFilter(ALAssetsFilter::AllPhotos);
  std::vector<std::string> files;
  roll.enumerateAssetsUsingBlock([&files](const ALAssetPtr& asset, std::size_t) {
    if (asset) files.push_back(asset->defaultRepresentation().filePath());
  });
  return files;
}

}  // namespace services
