#pragma once
// The first-run guide: four full-screen picture pages swiped through over a
// background three screens wide that moves two screens across the whole
// swipe, a page indicator, and a button shown only on the last page that
// closes the guide (dismissed without animation) and records it as seen
// ("101" under "guideShowKeyNew" in the key-value store).
//
// The guide is presented modally, full screen, by whoever wants it shown;
// nothing presents it or reads the key yet. Its view and outlets come from
// the nib "GuideVC". It lives with the screen kit until the app's top layer
// (home screens) exists; it needs nothing above the key-value store.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class GuideVC : public uikit::UIViewController, public uikit::UIScrollViewDelegate {
 public:
  static constexpr int kPageCount = 4;
  static constexpr const char* kNibName = "GuideVC";
  static constexpr const char* kPageImageFormat = "guide_%d";
  static constexpr const char* kShownKey = "guideShowKeyNew";
  static constexpr const char* kShownValue = "101";
  static constexpr double kButtonCornerRadius = 8;
  static constexpr double kButtonBorderWidth = 1.5;

  void loadView() override;
  void viewDidLoad() override;
  unsigned long supportedInterfaceOrientations() const override { return uikit::UIInterfaceOrientationMaskPortrait; }
  bool prefersStatusBarHidden() const override { return true; }
  bool shouldAutorotate() const override { return false; }

  void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(uikit::UIScrollView& scrollView) override;
  // The button's action.
  void go();
  void remove();

  // Outlets of the nib. btnBottomSpace is the button's distance from the
  // bottom edge (the constant of its layout constraint).
  std::shared_ptr<uikit::UIScrollView> myScrollView;
  std::shared_ptr<uikit::UIButton> clickBtn;
  std::shared_ptr<uikit::UIPageControl> pageControl;
  double btnBottomSpace = 0;
  uikit::UIViewPtr bgView;

 private:
  // The button's distance from the bottom for the screen's pixel size;
  // unchanged for sizes without their own.
  void adjustButtonBottomSpace();
};
