/*
 * Shows a viewfinder or a grid of camera roll pictures, depending on sourceType when the view
 * loads, and hands the chosen picture to the delegate. Taps lead to takePicture, pickImageAtIndex
 * or cancel; the first two fetch an image and pass it on through deliver. Both sourceType and
 * cameraDevice are read again when a picture is taken, so they should be set before the view loads
 * and left alone for the screen and its actions to agree. The picker must be owned by a
 * shared_ptr, because the button handlers hold weak pointers to it.
 */
#include "platform/services/camera/UIImagePickerController.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace services {
namespace {

// The library's look: a bar under the status bar, then a grid of squares.
constexpr double kStatusBarHeight = 20;
constexpr double kBarHeight = 64;
constexpr double kBarWhite = 0.97;
constexpr double kHairline = 0.5;
constexpr double kHairlineWhite = 0.8;
constexpr double kCancelWidth = 64;
constexpr double kTitleFontSize = 17;
// Also the divisor for each cell's row and column, so it must stay above zero.
constexpr std::size_t kGridColumns = 4;
constexpr double kGridSpacing = 2;

// The camera's look: what it sees above a black strip of controls, the way
// out at its left, the shutter (a white disc in a white ring) in its middle.
constexpr double kControlsHeight = 110;
constexpr double kControlsInset = 16;
constexpr double kShutterSide = 70;
constexpr double kShutterRingWidth = 4;
constexpr double kShutterGap = 4;

// The shutter shows no text; a screen reader names it, as the console does.
class ShutterButton : public uikit::UIButton {
 public:
  explicit ShutterButton(const uikit::CGRect& frame) : UIButton(frame) {
    // Half the width as corner radius makes a circle only when the frame is square, as the one
    // passed by showViewfinder is.
    layer()->setCornerRadius(frame.size.width / 2);
    layer()->setBorderWidth(kShutterRingWidth);
    layer()->setBorderColor(uikit::UIColor::whiteColor());
    // The disc leaves room for the ring and a gap on both sides: with a 70 point frame the inset
    // is 4 + 4 = 8 and the disc is 70 - 16 = 54 across.
    const double inset = kShutterRingWidth + kShutterGap;
    const double side = frame.size.width - 2 * inset;
    auto disc = std::make_shared<uikit::UIView>(uikit::CGRect{{inset, inset}, {side, side}});
    disc->setBackgroundColor(uikit::UIColor::whiteColor());
    disc->layer()->setCornerRadius(side / 2);
    // Without this the disc, which covers most of the button, could take the touches meant for the
    // button beneath it.
    disc->setUserInteractionEnabled(false);
    addSubview(disc);
  }
  std::string describedText() const override { return UIImagePickerController::kShutterTitle; }
};

}  // namespace

uikit::UIImagePtr UIImagePickerMediaInfo::imageForKey(const std::string& key) const {
  // Only the original-image key is answered; any other key gives nil.
  return key == UIImagePickerControllerOriginalImage ? originalImage : nullptr;
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) {
  const CameraSimulation& device = CameraSimulation::shared();
  // Everything that is not the camera counts as the photo library, so both kinds of library source
  // share one switch.
  return sourceType == UIImagePickerControllerSourceType::Camera ? device.hasAnyCamera()
                                                                : device.isPhotoLibraryPresent();
}

std::vector<std::string> UIImagePickerController::availableMediaTypesForSourceType(
    UIImagePickerControllerSourceType sourceType) {
  if (!isSourceTypeAvailable(sourceType)) return {};
  return {kUTTypeImage, kUTTypeMovie};
}

bool UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice cameraDevice) {
  return CameraSimulation::shared().isCameraPresent(cameraDevice);
}

void UIImagePickerController::loadView() {
  auto view = std::make_shared<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
  // The view is set before it is filled; the helpers below add their subviews to this same object.
  setView(view);
  if (sourceType == UIImagePickerControllerSourceType::Camera) {
    showViewfinder(*view);
  } else {
    showLibrary(*view);
  }
}

void UIImagePickerController::showViewfinder(uikit::UIView& view) {
  view.setBackgroundColor(uikit::UIColor::blackColor());
  const double width = view.bounds().size.width;
  const double controlsTop = view.bounds().size.height - kControlsHeight;
  // What the camera sees, filling the screen above the controls.
  auto preview = std::make_shared<uikit::UIImageView>(uikit::CGRect{{0, 0}, {width, controlsTop}});
  // The preview holds the picture seen at load time, while takePicture asks the camera for its
  // own. An absent camera gives nil here and leaves the black background showing.
  preview->setImage(CameraSimulation::shared().view(cameraDevice));
  preview->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  // Aspect fill scales the picture until it covers the frame, so the part that sticks out has to
  // be cut off.
  preview->setClipsToBounds(true);
  view.addSubview(preview);

  // The picker holds its view, which holds the buttons and their handlers; a strong pointer in a
  // handler would close that loop and keep the picker alive for good. shared_from_this also needs
  // an existing shared_ptr owner, so the view cannot be loaded from a constructor.
  const std::weak_ptr<UIImagePickerController> weak =
      std::static_pointer_cast<UIImagePickerController>(shared_from_this());
  auto controls = std::make_shared<uikit::UIView>(uikit::CGRect{{0, controlsTop}, {width, kControlsHeight}});
  controls->setBackgroundColor(uikit::UIColor::blackColor());
  auto cancelButton = std::make_shared<uikit::UIButton>(
      uikit::CGRect{{kControlsInset, 0}, {kCancelWidth, kControlsHeight}});
  cancelButton->setTitle(kCancelTitle, uikit::UIControlStateNormal);
  cancelButton->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  cancelButton->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(kTitleFontSize));
  cancelButton->addTarget(nullptr, [weak](uikit::UIControl&) {
    if (const auto picker = weak.lock()) picker->cancel();
  }, uikit::UIControlEventTouchUpInside);
  controls->addSubview(cancelButton);
  // Centred in the strip: on a 320 point wide screen the shutter starts at x = (320 - 70) / 2 =
  // 125 and y = (110 - 70) / 2 = 20.
  auto shutter = std::make_shared<ShutterButton>(uikit::CGRect{
      {(width - kShutterSide) / 2, (kControlsHeight - kShutterSide) / 2}, {kShutterSide, kShutterSide}});
  shutter->addTarget(nullptr, [weak](uikit::UIControl&) {
    if (const auto picker = weak.lock()) picker->takePicture();
  }, uikit::UIControlEventTouchUpInside);
  controls->addSubview(shutter);
  view.addSubview(controls);
}

void UIImagePickerController::showLibrary(uikit::UIView& view) {
  view.setBackgroundColor(uikit::UIColor::whiteColor());
  const double width = view.bounds().size.width;
  // The library's pictures as a grid of squares, newest order as stored; a
  // tap picks one.
  auto grid = std::make_shared<uikit::UIScrollView>(
      uikit::CGRect{{0, kBarHeight}, {width, view.bounds().size.height - kBarHeight}});
  // The columns share what the gaps between them leave over. A width of 320 gives (320 - 3 * 2) /
  // 4 = 78.5 for each side.
  const double side = (width - (kGridColumns - 1) * kGridSpacing) / kGridColumns;
  const std::vector<std::string> files = CameraSimulation::shared().libraryImageFiles();
  const std::weak_ptr<UIImagePickerController> weak =
      std::static_pointer_cast<UIImagePickerController>(shared_from_this());
  for (std::size_t index = 0; index < files.size(); ++index) {
    const double column = static_cast<double>(index % kGridColumns);
    // Whole-number division comes before the cast, so index 5 lands in row 1, column 1, at (80.5,
    // 80.5) when the side is 78.5.
    const double row = static_cast<double>(index / kGridColumns);
    auto cell = std::make_shared<uikit::UIButton>(
        uikit::CGRect{{column * (side + kGridSpacing), row * (side + kGridSpacing)}, {side, side}});
    cell->setImage(uikit::UIImage::imageWithContentsOfFile(files[index]), uikit::UIControlStateNormal);
    cell->imageView()->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
    cell->setClipsToBounds(true);
    // The index is captured by value because the handler runs long after the loop has ended. It
    // counts in the order of libraryImageFiles, which pickImageAtIndex uses as well.
    cell->addTarget(nullptr, [weak, index](uikit::UIControl&) {
      if (const auto picker = weak.lock()) picker->pickImageAtIndex(index);
    }, uikit::UIControlEventTouchUpInside);
    grid->addSubview(cell);
  }
  // Rounds up so that a partly filled last row can still be scrolled to: 5 files give (5 + 3) / 4
  // = 2 rows, and no files give 0.
  const std::size_t rows = (files.size() + kGridColumns - 1) / kGridColumns;
  grid->setContentSize({width, static_cast<double>(rows) * (side + kGridSpacing)});
  view.addSubview(grid);

  // The bar: the library's title and the way out.
  auto bar = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {width, kBarHeight}});
  bar->setBackgroundColor(uikit::UIColor::colorWithWhite(kBarWhite, 1));
  // A cancel button's width is left free on both sides, which keeps the title centred on the
  // screen although only the right side has a button.
  auto title = std::make_shared<uikit::UILabel>(
      uikit::CGRect{{kCancelWidth, kStatusBarHeight}, {width - 2 * kCancelWidth, kBarHeight - kStatusBarHeight}});
  title->setText(kLibraryTitle);
  title->setFont(uikit::UIFont::boldSystemFontOfSize(kTitleFontSize));
  title->setTextAlignment(uikit::NSTextAlignment::Center);
  title->setTextColor(uikit::UIColor::blackColor());
  bar->addSubview(title);
  auto cancelButton = std::make_shared<uikit::UIButton>(
      uikit::CGRect{{width - kCancelWidth, kStatusBarHeight}, {kCancelWidth, kBarHeight - kStatusBarHeight}});
  cancelButton->setTitle(kCancelTitle, uikit::UIControlStateNormal);
  // The 255.0 forces floating-point division; with whole numbers 122 / 255 would be 0.
  cancelButton->setTitleColor(uikit::UIColor::colorWithRed(0, 122 / 255.0, 1, 1), uikit::UIControlStateNormal);
  cancelButton->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(kTitleFontSize));
  cancelButton->addTarget(nullptr, [weak](uikit::UIControl&) {
    if (const auto picker = weak.lock()) picker->cancel();
  }, uikit::UIControlEventTouchUpInside);
  bar->addSubview(cancelButton);
  // Placed inside the bar's lower edge, from 63.5 to 64, so it does not overlap the grid that
  // starts at 64.
  auto hairline = std::make_shared<uikit::UIView>(uikit::CGRect{{0, kBarHeight - kHairline}, {width, kHairline}});
  hairline->setBackgroundColor(uikit::UIColor::colorWithWhite(kHairlineWhite, 1));
  bar->addSubview(hairline);
  view.addSubview(bar);
}

bool UIImagePickerController::takePicture() {
  if (sourceType != UIImagePickerControllerSourceType::Camera) return false;
  const CameraSimulation::Still still = CameraSimulation::shared().takeStill(cameraDevice);
  // Returning false here means the delegate hears nothing when the camera is absent or its scene
  // cannot be decoded.
  if (!still.image) return false;
  return deliver({kUTTypeImage, still.image, still.photoNumber});
}

bool UIImagePickerController::pickImageAtIndex(std::size_t index) {
  if (sourceType == UIImagePickerControllerSourceType::Camera) return false;
  const std::vector<std::string> files = CameraSimulation::shared().libraryImageFiles();
  // The folder is read anew on each pick, so the index is checked against the files there now and
  // not against the grid's cells.
  if (index >= files.size()) return false;
  auto image = uikit::UIImage::imageWithContentsOfFile(files[index]);
  if (!image) return false;
  // Camera stills are numbered from 1, so 0 marks a picture that was not taken by the camera.
  return deliver({kUTTypeImage, std::move(image), 0});
}

void UIImagePickerController::cancel() {
  // Locking keeps the delegate alive for the length of the call; if it is already gone, cancelling
  // does nothing.
  if (auto target = delegate.lock()) target->imagePickerControllerDidCancel(*this);
}

// Returns true once the delegate has been called and false when there is none, in which case the
// picture is dropped. The picker does not dismiss itself here.
bool UIImagePickerController::deliver(UIImagePickerMediaInfo info) {
  auto target = delegate.lock();
  if (!target) return false;
  target->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
  return true;
}

}  // namespace services
