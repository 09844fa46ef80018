/*
 * Keeps the state of the simulated cameras and the photo-library switch behind one mutex, and
 * turns that state into pictures on request. A picture comes either from an image file set as the
 * camera's scene or, when no file is set, from a generated scene picked by the clock. Taking a
 * still adds a number to what the live view returns. The list of library files is read from the
 * camera roll folder and uses none of the guarded state.
 */
#include "platform/services/camera/CameraSimulation.h"

#include "platform/av/MediaTunables.h"
#include "platform/av/SyntheticSources.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/services/camera/AssetsLibrary.h"

namespace services {
namespace {

// The scene moves on at the publishing camera's frame rate.
const int kScenePicturesPerSecond = av::VideoCaptureConfiguration{}.videoFrameRate;

// The stand-in scene the camera films now, as the live camera would show it.
uikit::UIImagePtr filmedScene(UIImagePickerControllerCameraDevice device) {
  // The cast drops the fraction, so calls within one picture's interval share a slot. At 30
  // pictures a second, clock times 2.50 and 2.52 both give slot 75, and 2.54 gives 76.
  const auto slot = static_cast<std::int64_t>(foundation::Clock::current() * kScenePicturesPerSecond);
  const av::CaptureDevicePosition position = device == UIImagePickerControllerCameraDevice::Front
                                                 ? av::CaptureDevicePosition::Front
                                                 : av::CaptureDevicePosition::Back;
  return av::cameraImage(position, slot, av::kCameraWidth, av::kCameraHeight, av::FrameNumbers::Hidden);
}

}  // namespace

CameraSimulation& CameraSimulation::shared() {
  static CameraSimulation simulation;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { simulation.reset(); });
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

// Takes no lock itself: callers hold mutex_ already and must not keep the reference after
// releasing it. Any value other than Front gets the rear camera.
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
  // Both flags are read under one lock, so the answer describes a single moment.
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

uikit::UIImagePtr CameraSimulation::view(UIImagePickerControllerCameraDevice device) const {
  std::string scene;
  {
    std::lock_guard lock(mutex_);
    if (!camera(device).present) return nullptr;
    // The scene path is copied so that decoding or drawing can run after the lock is released and
    // other threads need not wait for it.
    scene = camera(device).scene;
  }
  return scene.empty() ? filmedScene(device) : uikit::UIImage::imageWithContentsOfFile(scene);
}

CameraSimulation::Still CameraSimulation::takeStill(UIImagePickerControllerCameraDevice device) {
  Still still;
  {
    std::lock_guard lock(mutex_);
    if (!camera(device).present) return still;
    // The number is taken before the picture is made, so a scene file that cannot be decoded still
    // uses one up. An absent camera returns above with number 0 and leaves the count alone.
    still.photoNumber = ++photosTaken_;
  }
  // This must stay outside the locked block: view() locks mutex_ itself, and std::mutex cannot be
  // locked twice by one thread.
  still.image = view(device);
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
  // A new group lets every asset through, so the filter has to be set before enumerating to keep
  // videos out.
  roll.setAssetsFilter(ALAssetsFilter::AllPhotos);
  std::vector<std::string> files;
  roll.enumerateAssetsUsingBlock([&files](const ALAssetPtr& asset, std::size_t) {
    // The enumeration ends with one nil call, which must not be dereferenced.
    if (asset) files.push_back(asset->defaultRepresentation().filePath());
  });
  return files;
}

}  // namespace services
