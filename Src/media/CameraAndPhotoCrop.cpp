// The photo-then-crop sheet of CameraAndPhoto.
#include "Src/core/AppDelegate.h"
#include "Src/media/CameraAndPhoto.h"
#include "Src/media/VPImageCropperViewController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace {

// One run of the sheet, the picker and the cropper. It keeps itself alive
// until the run ends, since the sheet, picker and cropper hold their
// delegates weakly.
class CropSession : public uikit::UIActionSheetDelegate,
                    public services::UIImagePickerControllerDelegate,
                    public VPImageCropperDelegate,
                    public std::enable_shared_from_this<CropSession> {
 public:
  CropSession(int cropType, CameraAndPhoto::CropBlock block) : cropType_(cropType), block_(std::move(block)) {}

  // Returns without a trace when there is no root navigation controller or top screen: self_ is
  // still unset, so the temporary in selectAndCropImageWithCropType is the last owner and the
  // block is dropped uncalled. Once self_ is set, each way out has to pass through end().
  void start() {
    const auto delegate = std::dynamic_pointer_cast<AppDelegate>(uikit::UIApplication::sharedApplication().delegate());
    const auto top = delegate && delegate->rootNav ? delegate->rootNav->topViewController() : nullptr;
    if (!top) return;
    presenter_ = top;
    self_ = shared_from_this();
    sheet_ = std::make_shared<uikit::UIActionSheet>(
        "", self_, CameraAndPhoto::kCancel, "",
        std::vector<std::string>{CameraAndPhoto::kTakePhoto, CameraAndPhoto::kFromAlbum});
    sheet_->showInView(top->view());
  }

  // Tells the choices apart by button text, not index. The cancel title matches neither, so picker
  // stays null and the run ends, just as it does when a getter returns null for a missing source
  // or refused permission.
  void actionSheetClickedButtonAtIndex(uikit::UIActionSheet& sheet, long index) override {
    const std::string title = sheet.buttonTitleAtIndex(index);
    std::shared_ptr<services::UIImagePickerController> picker;
    if (title == CameraAndPhoto::kTakePhoto) picker = CameraAndPhoto::getCameraPickerControllerAndIsFront(false);
    if (title == CameraAndPhoto::kFromAlbum) picker = CameraAndPhoto::getPhotoLibarayPickerController();
    const auto presenter = presenter_.lock();
    if (!picker || !presenter) return end();
    picker->delegate = self_;
    presenter->presentViewController(picker, true);
  }

  void imagePickerControllerDidFinishPickingMediaWithInfo(services::UIImagePickerController& picker,
                                                          const services::UIImagePickerMediaInfo& info) override {
    const uikit::UIImagePtr image = info.imageForKey(services::UIImagePickerControllerOriginalImage);
    const std::weak_ptr<CropSession> weak = self_;
    // The cropper goes up from the same presenter, so it waits until the picker has been
    // dismissed. The completion holds only a weak pointer; self_ is what keeps the session there
    // for it, which is why end() is not called here.
    picker.dismissViewControllerAnimated(true, [weak, image] {
      if (const auto session = weak.lock()) session->crop(image);
    });
  }

  void imagePickerControllerDidCancel(services::UIImagePickerController& picker) override {
    picker.dismissViewControllerAnimated(true);
    end();
  }

  void imageCropper(VPImageCropperViewController& cropper, const uikit::UIImagePtr& editedImage) override {
    // Copied into the completion because end() below may destroy the session, and block_ with it,
    // before the dismissal finishes.
    CameraAndPhoto::CropBlock block = block_;
    cropper.dismissViewControllerAnimated(true, [block, editedImage] {
      if (block) block(editedImage);
    });
    end();
  }

  void imageCropperDidCancel(VPImageCropperViewController& cropper) override {
    cropper.dismissViewControllerAnimated(true);
    end();
  }

 private:
  void crop(const uikit::UIImagePtr& image) {
    const auto presenter = presenter_.lock();
    if (!presenter || !image) return end();
    std::shared_ptr<VPImageCropperViewController> cropper;
    if (cropType_ == CameraAndPhoto::kCropCircle) {
      const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
      const double w = screen.size.width;
      // A square as wide as the screen, centred vertically: on a 375 x 667 screen w is 375 and y
      // is (667 - 375) / 2 = 146.
      cropper = VPImageCropperViewController::initWithImage(
          image, uikit::CGRectMake(0, (screen.size.height - w) / 2, w, w), CameraAndPhoto::kCircleCropLimitRatio, true);
    } else if (cropType_ == CameraAndPhoto::kCropLandscape) {
      cropper = VPImageCropperViewController::initWithImageAndIsNeedCareLandScapeAndIsHor(image, true, true);
    } else {
      cropper = VPImageCropperViewController::initWithImageAndIsNeedCareLandScape(image, false);
    }
    cropper->setDelegate(self_);
    presenter->presentViewController(cropper, true);
  }

  // Resetting self_ may release the last reference and destroy this object, so it comes last, and
  // callers must not touch a member afterwards.
  void end() {
    sheet_.reset();
    self_.reset();
  }

  const int cropType_;
  const CameraAndPhoto::CropBlock block_;
  // Weak, so a run does not keep the screen alive; a screen that has gone ends the run at the next
  // step.
  std::weak_ptr<uikit::UIViewController> presenter_;
  std::shared_ptr<uikit::UIActionSheet> sheet_;
  std::shared_ptr<CropSession> self_;
};

}  // namespace

void CameraAndPhoto::selectAndCropImageWithCropType(int cropType, CropBlock block) {
  std::make_shared<CropSession>(cropType, std::move(block))->start();
}
