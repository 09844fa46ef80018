/*
 * Lets the user take or choose a picture and crop it, builds the pickers behind that, and offers
 * helpers that scale, crop, mask and colour images. A selection runs as one PhotoCropFlow: action
 * sheet, picker, cropper, then the caller's block with the edited image. The pickers come from
 * getters that check the device and the permission first and return null when one is missing. The
 * image helpers keep no state; those that draw open an image context, take the result and close
 * the context again.
 */
#include "Src/media/CameraAndPhoto.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Src/core/AppDelegate.h"
#include "Src/media/AuthorizationFun.h"
#include "Src/media/RootNavToast.h"
#include "Src/media/VPImageCropperViewController.h"
#include "Src/ui/BlockAlertView.h"
#include "platform/services/camera/AssetsLibrary.h"
#include "platform/services/device/DevicePermissions.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

using services::UIImagePickerController;
using services::UIImagePickerControllerCameraDevice;
using services::UIImagePickerControllerSourceType;

// Turns a colour component into a byte with rounding: 0.5 gives 127.5 and so 128. Clamping first
// keeps a value such as 1.2 at 255, where the bare conversion would not fit a byte.
std::uint8_t channel(double component) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

std::shared_ptr<UIImagePickerController> pickerFor(UIImagePickerControllerSourceType source) {
  auto picker = std::make_shared<UIImagePickerController>();
  picker->sourceType = source;
  // Limits the picker to still images, as the flow reads only the original image from the result.
  picker->mediaTypes = {services::kUTTypeImage};
  return picker;
}

std::shared_ptr<uikit::UIViewController> rootNavTopScreen() {
  const auto nav = AppDelegate::currentRootNav();
  return nav ? nav->topViewController() : nullptr;
}

// One run of the photo-then-crop sheet. It answers the sheet, the picker and
// the cropper (each holds it weakly) and keeps itself alive from the sheet
// until the flow ends, so nothing of it remains afterwards. The flow ends
// whenever none of its screens is left to answer it: the sheet gone without
// a picker on screen (cancelled, or a choice made while the screen that
// asked is covered by another, over which no picker opens), or a cropper
// that could not be shown.
class PhotoCropFlow : public uikit::UIActionSheetDelegate,
                      public services::UIImagePickerControllerDelegate,
                      public VPImageCropperDelegate {
 public:
  static void start(int cropType, CameraAndPhoto::CropBlock block) {
    const auto presenting = rootNavTopScreen();
    // Without a screen to show the sheet over, nothing starts and the block is not called.
    if (!presenting) return;
    auto flow = std::make_shared<PhotoCropFlow>(cropType, std::move(block), presenting);
    // A deliberate ownership cycle: from here the flow lives until end() clears self_. Each new
    // way out of the flow must reach end(), or the object stays in memory.
    flow->self_ = flow;
    auto sheet = std::make_shared<uikit::UIActionSheet>(
        "", flow, CameraAndPhoto::kCancel, "",
        std::vector<std::string>{CameraAndPhoto::kTakePhoto, CameraAndPhoto::kChooseFromAlbum});
    sheet->showInView(presenting->view());
  }

  PhotoCropFlow(int cropType, CameraAndPhoto::CropBlock block, const std::shared_ptr<uikit::UIViewController>& presenting)
      : cropType_(cropType), block_(std::move(block)), presenting_(presenting) {}

  // The sheet lists "take photo" first and "choose from album" second, so the two indexes follow
  // the order of the titles given in start. Another index leaves picker null, and the dismissal
  // callback then ends the flow.
  void actionSheetClickedButtonAtIndex(uikit::UIActionSheet& sheet, long index) override {
    std::shared_ptr<UIImagePickerController> picker;
    if (index == sheet.firstOtherButtonIndex()) {
      picker = CameraAndPhoto::getCameraPickerControllerAndIsFront(false);
    } else if (index == sheet.firstOtherButtonIndex() + 1) {
      picker = CameraAndPhoto::getPhotoLibarayPickerController();
    }
    const auto presenting = presenting_.lock();
    // A null picker means the source is missing or access was refused; the getters have already
    // shown any notice that is due.
    if (!picker || !presenting) return;
    picker->delegate = std::static_pointer_cast<services::UIImagePickerControllerDelegate>(self_);
    // A screen out of the window presents nothing.
    presenting->presentViewController(picker, true);
    // Only a weak reference: if the presentation did not take hold of the picker, the local
    // pointer is its last owner and picker_ expires when this method returns.
    picker_ = picker;
  }

  void actionSheetDidDismissWithButtonIndex(uikit::UIActionSheet&, long) override {
    // Relies on the sheet reporting the click before the dismissal. With a picker on screen the
    // flow goes on and the picker's callbacks end it.
    if (picker_.expired()) end();
  }

  void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                          const services::UIImagePickerMediaInfo& info) override {
    const uikit::UIImagePtr picture = info.imageForKey(services::UIImagePickerControllerOriginalImage);
    const auto self = self_;
    // The cropper waits until the picker is fully gone, because the screen beneath cannot present
    // another while it still shows one. The captured copy keeps the flow alive until then.
    picker.dismissViewControllerAnimated(true, [self, picture] { self->showCropper(picture); });
  }

  void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
    picker.dismissViewControllerAnimated(true);
    // A cancelled picker ends the flow without calling the block.
    end();
  }

  void imageCropper(VPImageCropperViewController& cropper, const uikit::UIImagePtr& editedImage) override {
    // Answers from a cropper other than the one this flow presented are ignored.
    if (&cropper != cropper_.lock().get()) return;
    const auto self = self_;
    cropper.dismissViewControllerAnimated(true, [self, editedImage] {
      // The block runs after the cropper has left the screen, so it may present something itself.
      // The flow is released only afterwards, since block_ is a member of it.
      if (self->block_) self->block_(editedImage);
      self->end();
    });
  }

  void imageCropperDidCancel(VPImageCropperViewController& cropper) override {
    if (&cropper != cropper_.lock().get()) return;
    cropper.dismissViewControllerAnimated(true);
    // The block is not called on a cancel, so a caller gets no sign that the user gave up.
    end();
  }

 private:
  // Chooses the cropper for the requested shape. An unknown crop type gives null, on which
  // showCropper ends the flow without calling the block.
  std::shared_ptr<VPImageCropperViewController> makeCropper(const uikit::UIImagePtr& picture) const {
    switch (cropType_) {
      case CameraAndPhoto::kCropCircle: {
        const uikit::CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
        // The crop area is a square as wide as the screen and centred vertically: on a 375 by 667
        // screen it starts at y = (667 - 375) / 2 = 146 and is 375 on each side.
        return VPImageCropperViewController::initWithImage(
            picture, uikit::CGRectMake(0, (screen.height - screen.width) / 2, screen.width, screen.width),
            CameraAndPhoto::kCircleCropScaleLimit, true);
      }
      case CameraAndPhoto::kCropPortrait:
        return VPImageCropperViewController::initWithImageAndIsNeedCareLandScape(picture, false);
      case CameraAndPhoto::kCropLandscape:
        return VPImageCropperViewController::initWithImageAndIsNeedCareLandScapeAndIsHor(picture, true, true);
      default:
        return nullptr;
    }
  }

  void showCropper(const uikit::UIImagePtr& picture) {
    const auto cropper = picture ? makeCropper(picture) : nullptr;
    // Looks the top screen up again, since it may have changed while the picker was open.
    const auto top = rootNavTopScreen();
    if (!cropper || !top) return end();
    // Stored before the cropper is presented, because both cropper callbacks compare their sender
    // with it.
    cropper_ = cropper;
    cropper->setDelegate(std::static_pointer_cast<VPImageCropperDelegate>(self_));
    top->presentViewController(cropper, true);
    // With no presenting screen the cropper did not appear, so neither of its callbacks would come
    // to end the flow.
    if (!cropper->presentingViewController()) end();
  }

  // May release the last reference to the flow, so callers do this as their final step and touch
  // no member afterwards.
  void end() { self_.reset(); }

  const int cropType_;
  const CameraAndPhoto::CropBlock block_;
  // Weak, so that an open sheet does not keep a closed screen alive; the click handler checks that
  // it still exists.
  const std::weak_ptr<uikit::UIViewController> presenting_;
  // The picker on screen; expired when none could be shown.
  std::weak_ptr<UIImagePickerController> picker_;
  std::weak_ptr<VPImageCropperViewController> cropper_;
  std::shared_ptr<PhotoCropFlow> self_;
};

}  // namespace

void CameraAndPhoto::selectAndCropImageWithCropType(int cropType, CropBlock completeBlock) {
  PhotoCropFlow::start(cropType, std::move(completeBlock));
}

std::shared_ptr<UIImagePickerController> CameraAndPhoto::getCameraPickerControllerAndIsFront(bool isFront) {
  // isCameraAvailable can show the refusal notice, so calling this getter may have a visible
  // effect even when it returns null.
  if (!isCameraAvailable() || !doesCameraSupportTakingPhotos()) return nullptr;
  auto picker = pickerFor(UIImagePickerControllerSourceType::Camera);
  // If the wanted camera is missing, cameraDevice is left at the picker's default and the picker
  // is still returned.
  if (isFront && isFrontCameraAvailable()) {
    picker->cameraDevice = UIImagePickerControllerCameraDevice::Front;
  } else if (!isFront && isRearCameraAvailable()) {
    picker->cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  }
  return picker;
}

std::shared_ptr<UIImagePickerController> CameraAndPhoto::getPhotoLibarayPickerController() {
  if (!isPhotoLibraryAvailable()) return nullptr;
  return pickerFor(UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::isCameraAvailable() {
  // The hardware is checked before the permission, so a device without a camera gets a plain false
  // and no notice about settings.
  if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera)) return false;
  if (services::DevicePermissions::shared().cameraStatus() != services::AVAuthorizationStatus::Denied) return true;
  handleWhenNoAuthorizationWithIsCamera(true, AppDelegate::currentScreenView());
  return false;
}

bool CameraAndPhoto::isPhotoLibraryAvailable() {
  if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary)) return false;
  const services::ALAuthorizationStatus status = services::PhotoLibraryDevice::shared().authorizationStatus();
  // An undecided status passes as available, which leaves the question to the system when the
  // library is opened.
  if (status != services::ALAuthorizationStatus::Restricted && status != services::ALAuthorizationStatus::Denied) {
    return true;
  }
  handleWhenNoAuthorizationWithIsCamera(false, AppDelegate::currentScreenView());
  return false;
}

bool CameraAndPhoto::isRearCameraAvailable() {
  return UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice::Rear);
}

bool CameraAndPhoto::isFrontCameraAvailable() {
  return UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice::Front);
}

bool CameraAndPhoto::doesCameraSupportTakingPhotos() {
  return cameraSupportsMedia(services::kUTTypeImage, UIImagePickerControllerSourceType::Camera);
}

bool CameraAndPhoto::canUserPickPhotosFromPhotoLibrary() {
  return cameraSupportsMedia(services::kUTTypeImage, UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::canUserPickVideosFromPhotoLibrary() {
  return cameraSupportsMedia(services::kUTTypeMovie, UIImagePickerControllerSourceType::PhotoLibrary);
}

bool CameraAndPhoto::cameraSupportsMedia(const std::string& paramMediaType, UIImagePickerControllerSourceType sourceType) {
  // An empty type can match nothing, so the list of types is not fetched for it.
  if (paramMediaType.empty()) return false;
  const std::vector<std::string> types = UIImagePickerController::availableMediaTypesForSourceType(sourceType);
  return std::find(types.begin(), types.end(), paramMediaType) != types.end();
}

void CameraAndPhoto::handleWhenNoAuthorizationWithIsCamera(bool isCamera, const uikit::UIViewPtr& over) {
  // Same split as in AuthorizationFun: a toast below version 8, from there on an alert that can
  // open the settings.
  if (AuthorizationFun::systemMajorVersion() < kAlertSystem) {
    return travel::RootNavToast::show(isCamera ? kNoCameraToast : kNoAlbumToast);
  }
  BlockAlertView::show(over, kTitle, isCamera ? kNoCameraAlert : kNoAlbumAlert, kCancel, {kGoToSettings}, [](long index) {
    if (index == kGoToSettingsIndex) AuthorizationFun::openSettings();
  });
}

uikit::UIImagePtr CameraAndPhoto::screenShotWithView(uikit::UIView& view, bool isFullSize) {
  // Full size renders at the screen's scale and stays sharp on dense displays; otherwise scale 1
  // gives a smaller image.
  return uikit::renderToImage(view, isFullSize ? uikit::UIScreen::mainScreen().scale() : 1);
}

uikit::UIImagePtr CameraAndPhoto::imageByScalingToMaxSize(const uikit::UIImagePtr& sourceImage, float maxWidth) {
  // A narrower image comes back as the same object and is not enlarged. One exactly maxWidth wide
  // goes on and is redrawn.
  if (!sourceImage || sourceImage->size().width < maxWidth) return sourceImage;
  const uikit::CGSize size = sourceImage->size();
  const double targetWidth = std::trunc(maxWidth);
  // Keeps the proportions and cuts off the fraction: 2000 by 1501 with maxWidth 640 gives 480.32
  // and so 640 by 480. For a very flat image the height can become 0, and the result is then null.
  const double targetHeight = std::trunc(size.height * targetWidth / size.width);
  return imageByScalingAndCroppingForSourceImage(sourceImage, {targetWidth, targetHeight});
}

uikit::UIImagePtr CameraAndPhoto::imageByScalingAndCroppingForSourceImage(const uikit::UIImagePtr& sourceImage,
                                                                          uikit::CGSize targetSize) {
  if (!sourceImage || targetSize.width <= 0 || targetSize.height <= 0) return nullptr;
  const uikit::CGSize source = sourceImage->size();
  uikit::CGRect drawn{{0, 0}, targetSize};
  if (source.width != targetSize.width || source.height != targetSize.height) {
    const double widthFactor = targetSize.width / source.width;
    const double heightFactor = targetSize.height / source.height;
    // The larger factor makes the image cover the whole target, and the excess is cut off evenly.
    // From 400 by 200 to 100 by 100 the factors are 0.25 and 0.5, so it is drawn 200 by 100 at x =
    // (100 - 200) / 2 = -50. The smaller factor would leave empty bands.
    const double factor = std::max(widthFactor, heightFactor);
    drawn.size = {source.width * factor, source.height * factor};
    if (widthFactor < heightFactor) drawn.origin.x = (targetSize.width - drawn.size.width) / 2;
    if (widthFactor > heightFactor) drawn.origin.y = (targetSize.height - drawn.size.height) / 2;
  }
  // Scale 1 makes the result's pixel size equal targetSize on every screen. The context must be
  // closed again after the image has been taken from it.
  uikit::UIGraphicsBeginImageContextWithOptions(targetSize, false, 1);
  sourceImage->drawInRect(drawn);
  uikit::UIImagePtr result = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return result;
}

uikit::UIImagePtr CameraAndPhoto::resize(uikit::CGSize size, const uikit::UIImagePtr& image) {
  // Fractions are cut off, so 99.9 becomes 99 and a side below 1 gives null. The image is
  // stretched to the exact target; its proportions are not kept.
  const uikit::CGSize target{std::trunc(size.width), std::trunc(size.height)};
  if (!image || target.width <= 0 || target.height <= 0) return nullptr;
  // Drawing the image upright into the target turns the stored pixels by
  // its orientation, which is what the rotations of a bitmap context do.
  uikit::UIGraphicsBeginImageContextWithOptions(target, false, 1);
  image->drawInRect({{0, 0}, target});
  uikit::UIImagePtr result = uikit::UIGraphicsGetImageFromCurrentImageContext();
  uikit::UIGraphicsEndImageContext();
  return result;
}

uikit::UIImagePtr CameraAndPhoto::getImageFromImage(const uikit::UIImagePtr& image, uikit::CGSize,
                                                    uikit::CGRect subImageRect) {
  return image ? image->croppedToRect(subImageRect) : nullptr;
}

uikit::UIImagePtr CameraAndPhoto::createImageWithColor(const uikit::UIColorPtr& color) {
  // One pixel is enough where the image is stretched afterwards, as a layer does with its
  // contents.
  return createImageWithColor(color, {1, 1});
}

uikit::UIImagePtr CameraAndPhoto::createImageWithColor(const uikit::UIColorPtr& color, uikit::CGSize size) {
  if (!color) return nullptr;
  return uikit::UIImage::imageWithColor(channel(color->red()), channel(color->green()), channel(color->blue()),
                                        channel(color->alpha()), size);
}

// Makes the image transparent where the mask is white and leaves it as it was where the mask is
// black. The colour samples stay untouched, only alpha changes, and the result keeps the image's
// scale.
uikit::UIImagePtr CameraAndPhoto::maskImage(const uikit::UIImagePtr& image, const uikit::UIImagePtr& mask) {
  if (!image || !mask || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return nullptr;
  const int width = image->pixelWidth();
  const int height = image->pixelHeight();
  // Sizes are given in points, so the pixel counts are divided by the mask's scale: 300 pixels at
  // scale 2 are asked for as 150 points.
  const auto stretched = mask->pixelWidth() == width && mask->pixelHeight() == height
                             ? mask
                             : mask->scaledToSize({width / mask->scale(), height / mask->scale()});
  // The loop uses one offset for both buffers, so their pixel sizes must be equal; a stretch that
  // came out a pixel off would otherwise read past the mask's end.
  if (!stretched || stretched->pixelWidth() != width || stretched->pixelHeight() != height) return nullptr;
  std::vector<std::uint8_t> rgba = image->rgba();
  const std::vector<std::uint8_t>& cover = stretched->rgba();
  for (std::size_t at = 0; at + 3 < rgba.size(); at += uikit::UIImage::kChannels) {
    // The mask's grey level (its first sample) hides as much as it is white.
    const unsigned shown = 255u - cover[at];
    // Adding 127 rounds the division to the nearest value. Alpha 200 under grey 128 has shown =
    // 127, and (25400 + 127) / 255 gives 100; black keeps 200 and white gives 0.
    rgba[at + 3] = static_cast<std::uint8_t>((rgba[at + 3] * shown + 127) / 255);
  }
  return std::make_shared<uikit::UIImage>(width, height, std::move(rgba), image->scale());
}

void CameraAndPhoto::drawALineWithFrame(const uikit::CGRect& frame, const uikit::UIColorPtr& color,
                                        uikit::CALayer& layer) {
  auto line = std::make_shared<uikit::CALayer>();
  line->setFrame(frame);
  // The single-pixel image fills the frame because a layer stretches its contents by default, so
  // the frame alone sets the line's length and thickness.
  line->setContents(createImageWithColor(color));
  layer.addSublayer(line);
}

// For example, 90 degrees give about 1.5708; radiansToDegrees is the inverse.
double CameraAndPhoto::degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180; }

double CameraAndPhoto::radiansToDegrees(double radians) { return radians * 180 / std::numbers::pi; }
