#pragma once
// AuthorizationView: the full-screen prompt shown when going live lacks a
// permission. A panel (the nib "AuthorizationView") holds one button per
// permission — camera, microphone, location — each showing whether it is
// granted; tapping a missing one asks for it, and once all three are
// granted the prompt opens the broadcast preview and hides itself. Shown
// states are only ever raised while the prompt is up.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

class AuthorizationView : public uikit::UIView {
 public:
  static constexpr const char* kNibName = "AuthorizationView";
  static constexpr double kPanelCornerRadius = 10;
  static constexpr double kButtonCornerRadius = 20;
  static constexpr double kButtonBorderWidth = 1;
  static constexpr double kShowSeconds = 0.45;
  static constexpr double kShowDamping = 0.8;
  static constexpr double kShowVelocity = 5;
  static constexpr double kHideSeconds = 0.25;
  static constexpr double kDimmingAlpha = 0.3;
  static constexpr const char* kTickImage = "point_icon_tick.png";
  static constexpr const char* kCameraImage = "point_icon_camera.png";
  static constexpr const char* kAudioImage = "point_icon_microdhone.png";
  static constexpr const char* kLocationImage = "point_icon_position.png";

  // initWithFrame: the frame is ignored; the view covers the main screen.
  static std::shared_ptr<AuthorizationView> create();
  AuthorizationView();

  // Slides up over `over`, the view of the screen that asks: the panel is
  // that screen's, and leaves the screen with it (a push covers it).
  void showWithCameraIs(const uikit::UIViewPtr& over, bool camera, bool audio, bool location);
  // Stores the state of the permission the button stands for and styles it.
  void handleWithBtn(const std::shared_ptr<uikit::UIButton>& btn, bool isAuthorization);
  void handleCamera();
  void handleAudio();
  void handleLocation();
  // Opens the preview and hides when all three are granted.
  void handleTheAllAuthorization();
  void close() { hide(); }
  void hide();

  uikit::UIViewPtr customView;
  std::weak_ptr<uikit::UIButton> cameraBtn;
  std::weak_ptr<uikit::UIButton> audioBtn;
  std::weak_ptr<uikit::UIButton> locationBtn;
  std::weak_ptr<uikit::UIButton> closeBtn;
  bool isCameraAuthorization = false;
  bool isAudioAuthorization = false;
  bool isLocationAuthorization = false;

 private:
  void setUp();
};
