#pragma once
// LaunchADView: the full-screen launch advert. It shows the launch picture
// of the screen's size with the advert's picture for that size over it
// (pic5S when the size's own address is missing or too short), counts down
// from kCountdownStart once a second and leaves by itself after the count
// reaches 0 (about 5 s), by the close button, or by a tap, which opens the
// advert's target and reports the click. Being shown records the showing
// for the advert's place. No status bar; portrait only.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/core/data/ADObj.h"
#include "Src/ui/Ticker.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class LaunchADView : public uikit::UIViewController {
 public:
  static constexpr int kCountdownStart = 4;
  static constexpr double kTickSeconds = 1.0;
  static constexpr double kCornerRadius = 5;
  // Advert addresses this long or shorter count as missing.
  static constexpr std::size_t kShortestUsableURL = 9;

  void loadView() override;
  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return true; }
  bool shouldAutorotate() const override { return true; }
  unsigned long supportedInterfaceOrientations() const override { return uikit::UIInterfaceOrientationMaskPortrait; }

  void setUp();
  void refreshTheLabel();
  void removeLaunchView();
  void removeLaunchViewWithAnimation(bool animated);
  void launchTapToDoSomething();
  void close();

  // The launch picture's file name and the advert picture's address for the
  // main screen's size in pixels.
  struct Pictures {
    std::string launchPicture;
    std::string advertURL;
  };
  static Pictures picturesForScreen(const ADObj& obj);

  std::shared_ptr<ADObj> obj;
  std::shared_ptr<uikit::UIImageView> launchBgView;
  std::shared_ptr<uikit::UIImageView> launchTrueImageView;
  std::shared_ptr<uikit::UILabel> timeLabel;
  std::shared_ptr<uikit::UIView> timeLabelBgView;
  std::shared_ptr<uikit::UIView> deleteBtnBgView;
  std::shared_ptr<uikit::UIButton> deleteBtn;
  travel::Ticker myTimer;
  int leftTime = kCountdownStart;

 protected:
  // Ended by a route from outside: the countdown stops.
  void presentationWasCancelled() override { removeLaunchViewWithAnimation(false); }
};
