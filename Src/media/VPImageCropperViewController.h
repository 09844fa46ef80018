#pragma once
// VPImageCropperViewController: a full-screen, portrait-only screen on
// which the user moves and scales a picture under a fixed crop frame and
// then confirms or cancels. Outside the frame the screen is darkened; the
// frame is a rectangle or a circle, and in ratio mode a button steps it
// through 1:1, 3:4, 4:3 and 16:9. The result, handed to the delegate, is the
// part of the picture under the frame; a circle crop always gives a square
// picture (parts of the square beyond the picture are black, as shown).
// The cropper never dismisses itself: its presenter does, on either
// delegate call. A picture that cannot be read shows "图片数据出错" and
// cancels itself 1 s later.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class VPImageCropperViewController;

// Both events are optional; a delegate that leaves one out ignores it.
class VPImageCropperDelegate {
 public:
  virtual ~VPImageCropperDelegate() = default;
  virtual void imageCropper(VPImageCropperViewController& /*cropper*/, const uikit::UIImagePtr& /*editedImage*/) {}
  virtual void imageCropperDidCancel(VPImageCropperViewController& /*cropper*/) {}
};

class VPImageCropperViewController : public uikit::UIViewController {
 public:
  static constexpr const char* kBadPictureMessage = "图片数据出错";
  static constexpr const char* kButtonsNibName = "VPImageBtnXib";
  static constexpr double kButtonBarHeight = 68;
  static constexpr double kButtonMargin = 10;
  static constexpr double kBadPictureCancelDelay = 1.0;
  static constexpr double kSpringBackDuration = 0.3;
  static constexpr double kRatioStepDuration = 0.2;
  static constexpr double kOverlayOpacity = 0.8;
  static constexpr double kThreeFourOffset = 40;
  static constexpr double kSmallScreenShrink = 0.9;
  static constexpr std::int64_t kDefaultLimitRatio = 4;

  // initWithImage:cropFrame:limitScaleRatio:andIsNeedCircle:
  static std::shared_ptr<VPImageCropperViewController> initWithImage(const uikit::UIImagePtr& originalImage,
                                                                     const uikit::CGRect& cropFrame,
                                                                     std::int64_t limitRatio, bool isNeedCircle);
  // initWithImage:limitScaleRatio: (ratio mode)
  static std::shared_ptr<VPImageCropperViewController> initWithImageLimitScaleRatio(
      const uikit::UIImagePtr& originalImage, std::int64_t limitRatio);
  // initWithImage:andIsNeedCareLandScape:
  static std::shared_ptr<VPImageCropperViewController> initWithImageAndIsNeedCareLandScape(
      const uikit::UIImagePtr& originalImage, bool isNeedCareLandScape);
  // initWithImage:andIsNeedCareLandScape:andIsHor:
  static std::shared_ptr<VPImageCropperViewController> initWithImageAndIsNeedCareLandScapeAndIsHor(
      const uikit::UIImagePtr& originalImage, bool isNeedCareLandScape, bool isHor);

  // The frame of the care-landscape forms on the current screen.
  static uikit::CGRect careLandScapeFrame(const uikit::UIImagePtr& image, bool isNeedCareLandScape, bool isHor);
  // The picture redrawn upright; nil for no picture or an empty one.
  static uikit::UIImagePtr fixOrientation(const uikit::UIImagePtr& image);

  std::shared_ptr<VPImageCropperDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<VPImageCropperDelegate>& delegate) { delegate_ = delegate; }

  std::int64_t tag = 0;
  uikit::UIImagePtr originalImage;
  std::shared_ptr<uikit::UIImageView> showImgView;
  uikit::UIViewPtr ratioView;
  uikit::UIViewPtr maskView;  // the darkening overlay with its hole
  uikit::CGRect cropFrame;
  uikit::CGRect oldFrame;
  uikit::CGRect largeFrame;
  uikit::CGRect latestFrame;
  double limitRatio = kDefaultLimitRatio;
  float radius = 0;
  bool isNeedCircle = false;
  bool isNeedChageScale = false;
  float scaleState = 0;
  float offsetWhenThreeFour = 0;
  bool isNeedBtnsInTop = false;
  uikit::UIViewPtr btnsContainer;
  std::shared_ptr<uikit::UIButton> cancelBtn;
  std::shared_ptr<uikit::UIButton> chooseBtn;
  std::shared_ptr<uikit::UIButton> changeScaleBtn;

  void viewDidLoad() override;
  unsigned long supportedInterfaceOrientations() const override { return uikit::UIInterfaceOrientationMaskPortrait; }
  bool shouldAutorotate() const override { return false; }
  bool prefersStatusBarHidden() const override { return true; }

  // Button actions.
  void cancel();
  void confirm();
  void changeScale();

  // The part of the picture under the frame at the last settled position.
  uikit::UIImagePtr getSubImage() const;
  // The frame rules applied when a gesture ends.
  uikit::CGRect handleScaleOverflow(const uikit::CGRect& frame) const;
  uikit::CGRect handleBorderOverflow(const uikit::CGRect& frame) const;

 protected:
  // Gone with the screen that presented it: the delegate hears a cancel, as
  // from the cancel button.
  void presentationWasCancelled() override { cancel(); }

 private:
  VPImageCropperViewController() = default;
  void initCropper(const uikit::UIImagePtr& image, std::int64_t limit);
  void loadButtons();
  void handleChangeScale();
  void handleTheSomeFrameWithAnimation(bool animated);
  void overlayClipping();
  void pinchView(uikit::UIPinchGestureRecognizer& pinch);
  void panView(uikit::UIPanGestureRecognizer& pan);
  // Moves the picture to `frame` in the spring-back animation; it becomes
  // the settled frame.
  void settle(const uikit::CGRect& frame);
  static bool isSmallScreenMode();

  std::weak_ptr<VPImageCropperDelegate> delegate_;
};
