#pragma once
// HomeViewController: the home tab container, the screen "Home" of the
// storyboard "Main" at the bottom of the root stack. It shows the selected
// tab's screen — the live-list tab (IndexVC) or the own-profile tab (MeVC) —
// above a bottom tab bar that carries the go-live button, a third of the
// screen wide. Right after it loads it asks whether the user's last
// broadcast is still running and offers to continue it.
//
// Going live (and continuing) needs the camera, the microphone and
// location; when one is missing the permission prompt asks for it, and a
// broadcast left running without them is ended on the server.
//
// The core knows the home screen only as the HomeScreen contract.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "Src/core/HomeScreen.h"
#include "Src/media/AuthorizationView.h"
#include "Src/ui/CustomSegmentedControl.h"
#include "platform/foundation/Value.h"

class HomeViewController : public HomeScreen, public CustomSegmentedControlDelegate {
 public:
  static constexpr const char* kTabBarNib = "rootTabBar";
  static constexpr double kTabBarHeight = 49;
  static constexpr double kLineHeight = 0.5;
  static constexpr double kResetTabDelay = 0.3;
  static constexpr int kLiveListTab = 0;
  static constexpr int kProfileTab = 1;
  static constexpr const char* kLiveModule = "Live";
  static constexpr const char* kLiveStatusAction = "liveStatus";
  static constexpr const char* kCloseLiveAction = "closeLive";
  static constexpr const char* kIsLiveKey = "is_live";
  static constexpr const char* kResumeTitle = "是否继续上次直播";
  static constexpr const char* kResumeNo = "否";
  static constexpr const char* kResumeYes = "是";

  // (all granted, camera, microphone, location)
  using AuthorizationBlock = std::function<void(bool all, bool camera, bool audio, bool location)>;

  void loadView() override;
  void viewDidLoad() override;
  // The shown tab appears and disappears with the container.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  unsigned long supportedInterfaceOrientations() const override;

  void checkLiveStatus();
  // The go-live button.
  void startLive();
  void checkTheAuthorization(AuthorizationBlock completion);
  void delayToResetTabBarToIndexZero();
  void autoClickedTheTabWithIndex(std::int32_t index) override;

  void customSegmentedControlAndSelectedIndexAndIsAutoClicked(CustomSegmentedControl&, int index,
                                                              bool isAutoClicked) override;
  void customSegmentedControlAndRepeatSelectedIndex(CustomSegmentedControl&, int index) override;

  // Outlets of the "Home" scene.
  std::shared_ptr<CustomSegmentedControl> tabBar;
  uikit::UIViewPtr containerView;
  uikit::UIViewPtr blurView;
  uikit::UIViewPtr lineView;
  std::shared_ptr<uikit::UIButton> liveBtn;
  std::shared_ptr<AuthorizationView> authorizationView;

 private:
  void showTab(int index);
  // Tells the shown tab of the container's appearance change.
  void forwardAppearance(bool appearing, bool begin, bool animated);
  void resumeOrClose(const foundation::Value& reply);
  static void closeLiveOnServer();
};
