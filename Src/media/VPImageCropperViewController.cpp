/*
 * Fits a picture behind a crop frame, lets the user drag and pinch it, and cuts out what lies
 * under the frame. The factories store an upright picture and the frame or ratio mode; viewDidLoad
 * then builds the picture, border, gestures, buttons and overlay. Gestures move the picture view,
 * and their end runs the overflow rules and settle, which records latestFrame. getSubImage maps
 * the screen back to the picture from cropFrame and latestFrame, so a change to one must keep the
 * other in step. In ratio mode handleChangeScale replaces cropFrame and refits the picture once
 * the frame has moved.
 */
#include "Src/media/VPImageCropperViewController.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Src/ui/PopManager.h"
#include "Src/ui/SysFun.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

using uikit::CGRect;
using uikit::CGSize;
using uikit::UIColor;
using uikit::UIView;

namespace {

constexpr double kSmallScreenPixelWidth = 640;
constexpr double kSmallScreenPixelHeight = 960;
constexpr double kLandscapeWidthShare = 0.9;
constexpr double kPortraitWidthShare = 0.9;
constexpr double kSmallPortraitWidthShare = 0.8;
constexpr double kButtonWidth = 60;
constexpr double kButtonHeight = 44;
constexpr double kFrameBorderWidth = 1;
constexpr double kButtonBarWhite = 0.2;
constexpr int kToastTop = 2;

// The frame shape (width over height) of each ratio step, 1 to 4.
struct RatioStep {
  // Both factors multiply the screen width, so a 3:4 step on a 320-point screen is 320 wide and
  // about 426.7 high.
  double widthFactor;
  double heightFactor;
  const char* title;
};
constexpr RatioStep kRatioSteps[] = {{1, 1, "1:1"}, {1, 4.0 / 3.0, "3:4"}, {1, 3.0 / 4.0, "4:3"}, {1, 9.0 / 16.0, "16:9"}};

// The darkened screen outside the crop frame: black at `opacity` with a
// clear hole (a rounded rectangle) drawn pixel by pixel, since the overlay
// is filled by the even-odd rule.
uikit::UIImagePtr overlayImage(CGSize size, const CGRect& hole, double radius, double opacity) {
  // The bitmap is sized in pixels while the hole is given in points, so sizes are multiplied by
  // the scale here and pixel positions divided by it below.
  const double scale = uikit::UIScreen::mainScreen().scale();
  const int width = static_cast<int>(std::ceil(size.width * scale));
  const int height = static_cast<int>(std::ceil(size.height * scale));
  const auto alpha = static_cast<uint8_t>(std::lround(opacity * 255));
  // Zero-filled pixels are transparent black, so writing the alpha byte alone is enough to darken
  // one.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * uikit::UIImage::kChannels, 0);
  // Capping the radius at half of each side keeps the lower bound of both clamps below at or under
  // the upper one, which std::clamp requires.
  const double r = std::min({radius, hole.size.width / 2, hole.size.height / 2});
  auto inHole = [&](double x, double y) {
    if (x < hole.minX() || x >= hole.maxX() || y < hole.minY() || y >= hole.maxY()) return false;
    // Clamping to the rectangle inset by r finds the nearest corner centre, and a point further
    // than r from it is cut off. With r of 0 the distance is 0 and the whole rectangle is clear;
    // with r of half a square's side the inset shrinks to the centre and the hole is a circle.
    const double cx = std::clamp(x, hole.minX() + r, hole.maxX() - r);
    const double cy = std::clamp(y, hole.minY() + r, hole.maxY() - r);
    return std::hypot(x - cx, y - cy) <= r;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding 0.5 tests the middle of the pixel rather than its corner, which keeps the hole
      // symmetrical.
      if (!inHole((x + 0.5) / scale, (y + 0.5) / scale)) {
        pixels[(static_cast<size_t>(y) * width + x) * uikit::UIImage::kChannels + 3] = alpha;
      }
    }
  }
  return std::make_shared<uikit::UIImage>(width, height, std::move(pixels), scale);
}

std::shared_ptr<uikit::UIButton> makeButton(const std::string& title) {
  auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  button->setFrame({{0, 0}, {kButtonWidth, kButtonHeight}});
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), uikit::UIControlStateNormal);
  return button;
}

// The once flag keeps a second cropper from registering the nib again. The loader stores the
// buttons in the owner, where loadButtons and handleChangeScale find them; the ratio button's
// title stays blank until the first ratio step.
void registerButtonsNib() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<VPImageCropperViewController>(
        VPImageCropperViewController::kButtonsNibName, [](VPImageCropperViewController& owner) {
          owner.cancelBtn = makeButton("取消");
          owner.chooseBtn = makeButton("确定");
          owner.changeScaleBtn = makeButton("");
          return std::vector<uikit::UIViewPtr>{owner.cancelBtn, owner.chooseBtn, owner.changeScaleBtn};
        });
  });
}

double centreX(const CGRect& r) { return r.origin.x + r.size.width / 2; }
double centreY(const CGRect& r) { return r.origin.y + r.size.height / 2; }

}  // namespace

std::shared_ptr<VPImageCropperViewController> VPImageCropperViewController::initWithImage(
    const uikit::UIImagePtr& originalImage, const CGRect& cropFrame, std::int64_t limitRatio, bool isNeedCircle) {
  std::shared_ptr<VPImageCropperViewController> cropper(new VPImageCropperViewController());
  cropper->cropFrame = cropFrame;
  cropper->isNeedCircle = isNeedCircle;
  // Half the frame's width gives a true circle for a square frame; the value is used only when
  // isNeedCircle is set.
  cropper->radius = static_cast<float>(cropFrame.size.width / 2);
  cropper->initCropper(originalImage, limitRatio);
  return cropper;
}

// cropFrame is left unset here because viewDidLoad calls handleChangeScale, which computes it for
// the first ratio.
std::shared_ptr<VPImageCropperViewController> VPImageCropperViewController::initWithImageLimitScaleRatio(
    const uikit::UIImagePtr& originalImage, std::int64_t limitRatio) {
  std::shared_ptr<VPImageCropperViewController> cropper(new VPImageCropperViewController());
  cropper->isNeedChageScale = true;
  cropper->initCropper(originalImage, limitRatio);
  return cropper;
}

std::shared_ptr<VPImageCropperViewController> VPImageCropperViewController::initWithImageAndIsNeedCareLandScape(
    const uikit::UIImagePtr& originalImage, bool isNeedCareLandScape) {
  return initWithImageAndIsNeedCareLandScapeAndIsHor(originalImage, isNeedCareLandScape, false);
}

std::shared_ptr<VPImageCropperViewController>
VPImageCropperViewController::initWithImageAndIsNeedCareLandScapeAndIsHor(const uikit::UIImagePtr& originalImage,
                                                                          bool isNeedCareLandScape, bool isHor) {
  return initWithImage(originalImage, careLandScapeFrame(originalImage, isNeedCareLandScape, isHor),
                       kDefaultLimitRatio, false);
}

void VPImageCropperViewController::initCropper(const uikit::UIImagePtr& image, std::int64_t limit) {
  limitRatio = static_cast<double>(limit);
  originalImage = fixOrientation(image);
}

// The test is an exact match in pixels with the width as the short side: 320 x 480 points at scale
// 2 passes, the same screen turned sideways does not.
bool VPImageCropperViewController::isSmallScreenMode() {
  const auto& screen = uikit::UIScreen::mainScreen();
  return screen.bounds().size.width * screen.scale() == kSmallScreenPixelWidth &&
         screen.bounds().size.height * screen.scale() == kSmallScreenPixelHeight;
}

CGRect VPImageCropperViewController::careLandScapeFrame(const uikit::UIImagePtr& image, bool isNeedCareLandScape,
                                                        bool isHor) {
  const CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
  const bool wide = image && image->size().width > image->size().height;
  float w = 0, h = 0;
  // isHor asks for the landscape shape whatever the picture's own shape, but has no effect unless
  // isNeedCareLandScape is set too.
  if (isNeedCareLandScape && (wide || isHor)) {
    w = static_cast<float>(kLandscapeWidthShare * screen.width);
    h = 2 * w / 3;
  } else {
    // The smaller share makes room for the button bar. On a 320 x 480 screen 0.9 would give a
    // height of 432 and a top of (480 - 432 - 68) / 2 = -10, off the screen; 0.8 gives 256 x 384
    // with a top of 14.
    const bool small = isSmallScreenMode() || SysFun::isPadRunWithJustIPhoneAPP();
    w = static_cast<float>((small ? kSmallPortraitWidthShare : kPortraitWidthShare) * screen.width);
    h = 1.5f * w;
  }
  // Centres the frame across the screen and, vertically, in the space above a bottom button bar. A
  // 288 x 192 frame on a 320 x 568 screen starts at (16, 154).
  return {{(screen.width - w) / 2, (screen.height - h - kButtonBarHeight) / 2}, {w, h}};
}

// Drawing applies the orientation, so the result's own axes match what is seen, as the crop
// arithmetic in getSubImage expects. Keeping the source's scale avoids losing pixels, and the
// non-opaque context keeps transparency. A null result is what viewDidLoad treats as a bad
// picture.
uikit::UIImagePtr VPImageCropperViewController::fixOrientation(const uikit::UIImagePtr& image) {
  if (!image || image->size().width <= 0 || image->size().height <= 0) return nullptr;
  if (image->imageOrientation() == uikit::UIImageOrientation::Up) return image;
  uikit::UIGraphicsBeginImageContextWithOptions(image->size(), false, image->scale());
  image->drawInRect({{0, 0}, {image->size().width, image->size().height}});
  auto upright = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return upright;
}

void VPImageCropperViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setFrame(uikit::UIScreen::mainScreen().bounds());
  // With no picture none of the views below is made. The delayed cancel leaves the message time to
  // be read before the delegate is told.
  if (!originalImage) {
    auto window = uikit::UIApplication::sharedApplication().keyWindow();
    PopManager::sharedInstance().showMessage(kBadPictureMessage, kToastTop, window);
    after(kBadPictureCancelDelay, [this] { cancel(); });
    return;
  }
  view()->setClipsToBounds(true);
  view()->setBackgroundColor(UIColor::blackColor());
  registerButtonsNib();
  // Must come before loadButtons, which places the buttons this call creates.
  uikit::UINib::loadNibNamed(kButtonsNibName, *this);

  showImgView = std::make_shared<uikit::UIImageView>(originalImage);
  showImgView->setUserInteractionEnabled(true);
  view()->addSubview(showImgView);

  ratioView = std::make_shared<UIView>(cropFrame);
  // The border view lies over the picture and only marks the frame, so it takes no touches.
  ratioView->setUserInteractionEnabled(false);
  ratioView->layer()->setBorderColor(UIColor::whiteColor());
  ratioView->layer()->setBorderWidth(kFrameBorderWidth);
  if (isNeedCircle) ratioView->layer()->setCornerRadius(radius);
  view()->addSubview(ratioView);

  auto pinch = std::make_shared<uikit::UIPinchGestureRecognizer>();
  // The recognizer is captured as a raw pointer because it holds this action itself; a shared
  // pointer would form a cycle and keep it alive. Attaching it to the whole view lets a gesture
  // start outside the picture.
  pinch->addTarget(this, whileAlive([this, pinch = pinch.get()](uikit::UIGestureRecognizer&) { pinchView(*pinch); }));
  view()->addGestureRecognizer(pinch);
  auto pan = std::make_shared<uikit::UIPanGestureRecognizer>();
  pan->addTarget(this, whileAlive([this, pan = pan.get()](uikit::UIGestureRecognizer&) { panView(*pan); }));
  view()->addGestureRecognizer(pan);

  loadButtons();
  // The first step takes scaleState from 0 to 1, so ratio mode opens at 1:1. In the other mode the
  // frame is already known and the picture is fitted at once, without animation.
  if (isNeedChageScale) {
    handleChangeScale();
  } else {
    handleTheSomeFrameWithAnimation(false);
  }
  overlayClipping();
}

void VPImageCropperViewController::loadButtons() {
  const CGRect bounds = view()->bounds();
  // isNeedBtnsInTop is read here, so setting it after the view has loaded does not move the bar.
  btnsContainer = std::make_shared<UIView>(
      CGRect{{0, isNeedBtnsInTop ? 0 : bounds.size.height - kButtonBarHeight}, {bounds.size.width, kButtonBarHeight}});
  btnsContainer->setBackgroundColor(UIColor::colorWithWhite(kButtonBarWhite, 0));
  view()->addSubview(btnsContainer);
  const double buttonTop = (kButtonBarHeight - kButtonHeight) / 2;
  if (cancelBtn) {
    cancelBtn->setFrame({{kButtonMargin, buttonTop}, {kButtonWidth, kButtonHeight}});
    cancelBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { cancel(); }), uikit::UIControlEventTouchUpInside);
    btnsContainer->addSubview(cancelBtn);
  }
  if (chooseBtn) {
    chooseBtn->setFrame({{bounds.size.width - kButtonMargin - kButtonWidth, buttonTop}, {kButtonWidth, kButtonHeight}});
    chooseBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { confirm(); }),
                         uikit::UIControlEventTouchUpInside);
    btnsContainer->addSubview(chooseBtn);
  }
  // The nib supplies the ratio button in both modes, but it is placed and wired only in ratio
  // mode.
  if (changeScaleBtn && isNeedChageScale) {
    changeScaleBtn->setFrame({{(bounds.size.width - kButtonWidth) / 2, 0}, {kButtonWidth, kButtonHeight}});
    changeScaleBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { changeScale(); }),
                              uikit::UIControlEventTouchUpInside);
    btnsContainer->addSubview(changeScaleBtn);
  }
}

// Serves the cancel button, the delayed end of a bad picture and a lost presentation. The delegate
// is held weakly, so if it is gone nothing happens.
void VPImageCropperViewController::cancel() {
  if (auto target = delegate()) target->imageCropperDidCancel(*this);
}

void VPImageCropperViewController::confirm() {
  // The delegate must be ready for a null picture, which getSubImage returns when there is nothing
  // to cut.
  if (auto target = delegate()) target->imageCropper(*this, getSubImage());
}

void VPImageCropperViewController::changeScale() { handleChangeScale(); }

void VPImageCropperViewController::handleChangeScale() {
  // Steps 1, 2, 3, 4 and back to 1; the state is therefore from 1 to 4 when it indexes the table
  // below.
  scaleState = scaleState >= 4 ? 1 : scaleState + 1;
  const RatioStep& step = kRatioSteps[static_cast<int>(scaleState) - 1];
  const double screenWidth = uikit::UIScreen::mainScreen().bounds().size.width;
  double w = screenWidth * step.widthFactor;
  double h = screenWidth * step.heightFactor;
  // Cleared on each step, so the lift of the 3:4 frame does not carry over to 4:3.
  offsetWhenThreeFour = 0;
  if (scaleState == 2) {
    offsetWhenThreeFour = static_cast<float>(kThreeFourOffset);
    // On a 320 x 480 screen the full 3:4 frame would be about 426.7 high and, lifted by 40, start
    // at about -13.3. Shrunk to 288 x 384 it starts at 8.
    if (isSmallScreenMode()) {
      w *= kSmallScreenShrink;
      h *= kSmallScreenShrink;
    }
  }
  const CGRect bounds = view()->bounds();
  cropFrame = {{(bounds.size.width - w) / 2, (bounds.size.height - h) / 2 - offsetWhenThreeFour}, {w, h}};
  if (changeScaleBtn) changeScaleBtn->setTitle(step.title, uikit::UIControlStateNormal);
  // The cropper may be closed before the step ends: the completion holds it weakly.
  UIView::animateWithDuration(
      kRatioStepDuration,
      [this] {
        ratioView->setFrame(cropFrame);
        overlayClipping();
      },
      whileAlive([this](bool) { handleTheSomeFrameWithAnimation(true); }));
}

// Makes the picture as wide as the frame and centres it vertically. For a 300 x 300 frame at (10,
// 100), a 600 x 1200 picture becomes 300 x 600 at (10, -50), while a 1200 x 600 one becomes 300 x
// 150 at (10, 175) with bands above and below. The division relies on fixOrientation having turned
// away empty pictures.
void VPImageCropperViewController::handleTheSomeFrameWithAnimation(bool animated) {
  const CGSize picture = originalImage->size();
  const double width = cropFrame.size.width;
  const double height = picture.height * width / picture.width;
  oldFrame = {{cropFrame.origin.x, cropFrame.origin.y + (cropFrame.size.height - height) / 2}, {width, height}};
  latestFrame = oldFrame;
  // Only the size of largeFrame matters: it is the zoom limit for handleScaleOverflow. With
  // limitRatio 4 a fitted width of 300 may grow to 1200.
  largeFrame = {{0, 0}, {limitRatio * width, limitRatio * height}};
  if (animated) {
    UIView::animateWithDuration(kSpringBackDuration, [this] { showImgView->setFrame(oldFrame); });
  } else {
    showImgView->setFrame(oldFrame);
  }
}

void VPImageCropperViewController::overlayClipping() {
  // The hole is part of the bitmap, so a moved frame needs a new overlay; leaving the old one in
  // place would darken the screen twice.
  if (maskView) maskView->removeFromSuperview();
  const CGRect bounds = view()->bounds();
  auto overlay = std::make_shared<uikit::UIImageView>(
      overlayImage(bounds.size, cropFrame, isNeedCircle ? radius : 0, kOverlayOpacity));
  overlay->setFrame(bounds);
  maskView = overlay;
  view()->addSubview(maskView);
  // The new overlay is added on top of everything, so the button bar has to be raised above it
  // again.
  if (btnsContainer) view()->bringSubviewToFront(btnsContainer);
}

void VPImageCropperViewController::pinchView(uikit::UIPinchGestureRecognizer& pinch) {
  const auto state = pinch.state();
  if (state == uikit::UIGestureRecognizerState::Began || state == uikit::UIGestureRecognizerState::Changed) {
    const double scale = pinch.scale();
    showImgView->setTransform(uikit::CGAffineTransform::makeScale(scale, scale).concat(showImgView->transform()));
    // Resetting the scale makes each event report just the change since the last one; otherwise
    // the whole pinch would be multiplied in again every time.
    pinch.setScale(1);
  } else if (state == uikit::UIGestureRecognizerState::Ended) {
    // Size is corrected before position, because the border rule places the edges from the final
    // size. Until this point the pinch may go past both limits.
    settle(handleBorderOverflow(handleScaleOverflow(showImgView->frame())));
  }
}

void VPImageCropperViewController::panView(uikit::UIPanGestureRecognizer& pan) {
  const auto state = pan.state();
  if (state == uikit::UIGestureRecognizerState::Began || state == uikit::UIGestureRecognizerState::Changed) {
    const UIView* superview = showImgView->superview().get();
    const double cx = centreX(cropFrame), cy = centreY(cropFrame);
    // k is the current zoom relative to the frame's width, and it weakens the drag resistance
    // below as the picture grows.
    const double k = showImgView->frame().size.width / cropFrame.size.width;
    const uikit::CGPoint t = pan.translationInView(superview);
    const uikit::CGPoint centre = showImgView->center();
    // The drag slows as the picture's centre leaves the frame's centre. With cx 160 and k 1, a
    // centre at 240 follows at 1 - 80 / 160 = 0.5 of the finger's movement; at k 2 it follows at
    // 0.75.
    showImgView->setCenter({centre.x + t.x * (1 - std::fabs(cx - centre.x) / (k * cx)),
                            centre.y + t.y * (1 - std::fabs(cy - centre.y) / (k * cy))});
    // Zeroed so the next event brings only new movement, which is added to the already moved
    // centre.
    pan.setTranslation({0, 0}, superview);
  } else if (state == uikit::UIGestureRecognizerState::Ended) {
    settle(handleBorderOverflow(showImgView->frame()));
  }
}

void VPImageCropperViewController::settle(const CGRect& frame) {
  UIView::animateWithDuration(kSpringBackDuration, [this, frame] {
    // The pinch lives in the transform, so it is reset before the frame is set; UIKit does not
    // define frame under a non-identity transform. The zoom is then carried by the frame's size
    // alone.
    showImgView->setTransform(uikit::CGAffineTransform{});
    showImgView->setFrame(frame);
  });
  // Recorded without waiting for the animation, so a confirm during the spring-back crops at the
  // final position.
  latestFrame = frame;
}

// Keeps the width between the fitted size and the zoom limit, holding the centre still. With a
// fitted 300 x 600 and a limit of 1200 x 2400, a frame pinched to 240 wide returns to 300 x 600.
// Comparing widths is enough because pinching keeps the proportions.
CGRect VPImageCropperViewController::handleScaleOverflow(const CGRect& frame) const {
  const uikit::CGPoint centre{centreX(frame), centreY(frame)};
  CGSize size = frame.size;
  if (size.width < oldFrame.size.width) size = oldFrame.size;
  if (size.width > largeFrame.size.width) size = largeFrame.size;
  return {{centre.x - size.width / 2, centre.y - size.height / 2}, {size.width, size.height}};
}

// Pulls the picture back so no gap opens between its edges and the frame. With the frame spanning
// x 10 to 310, a 600-wide picture dragged to x 30 returns to 10, and one dragged to -400 moves to
// -290 so its right edge meets 310.
CGRect VPImageCropperViewController::handleBorderOverflow(const CGRect& frame) const {
  CGRect result = frame;
  const CGRect& crop = cropFrame;
  if (result.origin.x > crop.origin.x) result.origin.x = crop.origin.x;
  if (result.origin.x + result.size.width < crop.origin.x + crop.size.width) {
    result.origin.x = crop.origin.x + crop.size.width - result.size.width;
  }
  if (result.origin.y > crop.origin.y) result.origin.y = crop.origin.y;
  if (result.origin.y + result.size.height < crop.origin.y + crop.size.height) {
    result.origin.y = crop.origin.y + crop.size.height - result.size.height;
  }
  const CGSize current = showImgView ? showImgView->frame().size : frame.size;
  // A wide picture no taller than the frame cannot cover it, and the steps above would leave it on
  // the frame's bottom edge. It is centred instead: 150 high in a frame spanning y 100 to 400
  // gives 175.
  if (current.width > current.height && result.size.height <= crop.size.height) {
    result.origin.y = crop.origin.y + (crop.size.height - result.size.height) / 2;
  }
  return result;
}

uikit::UIImagePtr VPImageCropperViewController::getSubImage() const {
  if (!originalImage || latestFrame.size.width <= 0) return nullptr;
  const CGSize picture = originalImage->size();
  // r is screen points per picture point. A 600 x 1200 picture settled at 300 x 600 from (10, -50)
  // has r 0.5, so a 300 x 300 frame at (10, 100) cuts 600 x 600 from (0, 300).
  const double r = latestFrame.size.width / picture.width;
  const CGRect cut{{(cropFrame.origin.x - latestFrame.origin.x) / r, (cropFrame.origin.y - latestFrame.origin.y) / r},
                   {cropFrame.size.width / r, cropFrame.size.height / r}};
  const double scale = originalImage->scale();
  if (!isNeedCircle) {
    // croppedToRect is given pixels, hence the multiplication by the picture's scale.
    return originalImage->croppedToRect(
        {{cut.origin.x * scale, cut.origin.y * scale}, {cut.size.width * scale, cut.size.height * scale}});
  }
  // The whole square under the circle, black where the picture does not
  // reach, so a head picture always comes out square.
  uikit::UIGraphicsBeginImageContextWithOptions(cut.size, true, scale);
  auto* context = uikit::UIGraphicsGetCurrentContext();
  context->setFillColor(UIColor::blackColor());
  context->fillRect({{0, 0}, {cut.size.width, cut.size.height}});
  // Shifting the whole picture by the cut's origin brings the wanted part to the context's corner.
  // No circular clip is applied, so the corners outside the circle keep their picture content.
  originalImage->drawInRect({{-cut.origin.x, -cut.origin.y}, {picture.width, picture.height}});
  auto square = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return square;
}
