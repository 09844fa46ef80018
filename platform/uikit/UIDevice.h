#pragma once
// The device: its system name and version, and its physical orientation.
// While orientation notifications are being generated, turning the device
// (setOrientation, as a test or the demo turns it) posts
// UIDeviceOrientationDidChangeNotification with the device as object.
//
// Thread safety: main thread only.

#include <string>

namespace uikit {

inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

enum class UIDeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

class UIDevice {
 public:
  static constexpr const char* kSystemName = "iOS";
  // The system version the stand-in reports until a test models another.
  static constexpr const char* kDefaultSystemVersion = "10.3.3";

  static UIDevice& currentDevice();

  std::string systemName() const { return kSystemName; }
  const std::string& systemVersion() const { return systemVersion_; }
  void setSystemVersion(const std::string& version) { systemVersion_ = version; }

  UIDeviceOrientation orientation() const { return orientation_; }
  // Turns the device; posts the change (once per change) while generating.
  void setOrientation(UIDeviceOrientation orientation);
  void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
  void endGeneratingDeviceOrientationNotifications();
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

  // Back to the default device (a fresh process, for tests).
  void reset();

 private:
  UIDevice() { reset(); }

  std::string systemVersion_;
  UIDeviceOrientation orientation_ = UIDeviceOrientation::Portrait;
  int generating_ = 0;  // begin calls not yet ended
};

}  // namespace uikit
