#pragma once
// The device: its system name and version, its interface idiom (the phone
// app's interface also on a tablet, unless a test models a tablet build), and
// its physical orientation.
// While orientation notifications are being generated, turning the device
// (setOrientation, as a test or the demo turns it) posts
// UIDeviceOrientationDidChangeNotification with the device as object.
// Either way the application turns its interface when the screen on top
// agrees (UIApplication::deviceDidTurn).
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

enum class UIUserInterfaceIdiom {
  Phone = 0,
  Pad = 1,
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

  UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }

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
  UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
  UIDeviceOrientation orientation_ = UIDeviceOrientation::Portrait;
  int generating_ = 0;  // begin calls not yet ended
};

}  // namespace uikit
