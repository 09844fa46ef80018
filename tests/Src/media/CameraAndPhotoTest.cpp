// The camera and photo-library helper: the photo-then-crop sheet, pickers
// with their availability and permission checks, the settings alerts, and
// the image operations.
#include <gtest/gtest.h>

#include <numbers>

#include "Src/media/CameraAndPhoto.h"
#include "Src/media/VPImageCropperViewController.h"
#include "platform/av/MediaTunables.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/services/PictureFiles.h"
#include "platform/services/device/DevicePermissions.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "tests/Src/media/MediaTestApp.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace mediatest {
namespace {

using services::UIImagePickerControllerCameraDevice;
using services::UIImagePickerControllerSourceType;

// Holds what both groups of tests share: an app whose root navigation controller can present
// pickers and show toasts. The subclass below adds the sheet flow, while the tests on this class
// call the helper's functions directly.
class CameraAndPhotoTest : public ::testing::Test {
 protected:
  static std::string topAlertMessage() {
    // The last visible alert is the one on top. With none visible the text is empty, which the
    // tests use to say that no alert was shown.
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    return alerts.empty() ? "" : alerts.back()->message();
  }

  MediaTestApp app;
};

// Drives the whole flow as a user would: sheet, picker, cropper, block. Every test finds one photo
// of 120 × 90 in the Camera Roll, and the block's calls are counted so that a missing call and a
// repeated one both show.
class PhotoCropSheetTest : public CameraAndPhotoTest {
 protected:
  void SetUp() override { servicestest::writePng(app.albumFolder("Camera Roll") + "/IMG_1.png", 120, 90, 0x3060C0); }

  // Opens the sheet for `cropType`, counting the block's calls.
  void openSheet(int cropType) {
    CameraAndPhoto::selectAndCropImageWithCropType(cropType, [this](const uikit::UIImagePtr& image) {
      ++completions;
      cropped = image;
    });
    // The sheet must be visible before a test can answer it.
    app.harness.runUntilIdle();
  }
  // The flow presents its screens on this controller, so a null `presentedViewController` here
  // means that picker and cropper are both gone.
  std::shared_ptr<uikit::UIViewController> home() const { return app.delegate->rootNav->topViewController(); }
  // Gives null both when nothing is presented and when the presented screen is of another type, so
  // a picker still on screen is not mistaken for the cropper.
  template <class Screen>
  std::shared_ptr<Screen> presented() const {
    return std::dynamic_pointer_cast<Screen>(home()->presentedViewController());
  }
  // Answers the sheet with the album and picks its first photo.
  std::shared_ptr<VPImageCropperViewController> pickFromAlbum(int cropType) {
    openSheet(cropType);
    EXPECT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kChooseFromAlbum));
    // One virtual second lets the presentation finish; the same wait stands after each later
    // change of screen.
    app.harness.advance(1);
    const auto picker = presented<services::UIImagePickerController>();
    EXPECT_NE(picker, nullptr);
    // A function that returns a value cannot use ASSERT, so a missing picker is reported above and
    // the caller gets null.
    if (!picker) return nullptr;
    EXPECT_EQ(picker->sourceType, UIImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_TRUE(picker->pickImageAtIndex(0));
    app.harness.advance(1);
    // Null when the flow built no cropper, which the test of unknown crop types relies on.
    return presented<VPImageCropperViewController>();
  }

  int completions = 0;
  uikit::UIImagePtr cropped;
};

TEST_F(PhotoCropSheetTest, PickFromTheAlbumCropAndGetTheCroppedImageOnce) {
  const auto cropper = pickFromAlbum(CameraAndPhoto::kCropCircle);
  ASSERT_NE(cropper, nullptr);
  const uikit::CGSize screen = uikit::UIScreen::mainScreen().bounds().size;
  // The circle's frame is a square as wide as the screen, centred vertically. On a screen of 320 ×
  // 568 it would start at y = (568 - 320) / 2 = 124.
  EXPECT_EQ(cropper->cropFrame, uikit::CGRectMake(0, (screen.height - screen.width) / 2, screen.width, screen.width));
  EXPECT_TRUE(cropper->isNeedCircle);
  EXPECT_EQ(cropper->limitRatio, static_cast<double>(CameraAndPhoto::kCircleCropScaleLimit));
  cropper->confirm();
  EXPECT_EQ(completions, 0) << "the image comes once the cropper has gone";
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);
  EXPECT_EQ(completions, 1);
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(cropped->pixelWidth(), cropped->pixelHeight()) << "a circle crop comes out square";
  // More time passes after the first call to catch a block that is called twice.
  app.harness.advance(1);
  EXPECT_EQ(completions, 1);
}

TEST_F(PhotoCropSheetTest, TheCropTypesPickTheirCroppers) {
  const auto portrait = pickFromAlbum(CameraAndPhoto::kCropPortrait);
  ASSERT_NE(portrait, nullptr);
  EXPECT_FALSE(portrait->isNeedCircle);
  // The frame depends on the picture as well as the crop type, so it is worked out from the
  // picture the cropper holds.
  EXPECT_EQ(portrait->cropFrame, VPImageCropperViewController::careLandScapeFrame(portrait->originalImage, false, false));
  // The cropper has to leave before the next sheet is opened, since both flows present on the same
  // controller.
  portrait->cancel();
  app.harness.advance(1);
  const auto landscape = pickFromAlbum(CameraAndPhoto::kCropLandscape);
  ASSERT_NE(landscape, nullptr);
  EXPECT_EQ(landscape->cropFrame, VPImageCropperViewController::careLandScapeFrame(landscape->originalImage, true, true));
  landscape->cancel();
  app.harness.advance(1);
  // Sheet and picker work as usual for an unknown type, and the photo can be picked; only then
  // does the flow end, without a cropper and without the block.
  EXPECT_EQ(pickFromAlbum(7), nullptr) << "another crop type builds no cropper";
  EXPECT_EQ(completions, 0);
}

TEST_F(PhotoCropSheetTest, EveryCancelEndsTheFlowWithoutTheBlock) {
  openSheet(CameraAndPhoto::kCropCircle);
  // The flow can be left at three points: here at the sheet, then at the picker, and last at the
  // cropper. The block's count is checked once at the end for all three.
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kCancel));
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);

  openSheet(CameraAndPhoto::kCropCircle);
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kChooseFromAlbum));
  app.harness.advance(1);
  const auto picker = presented<services::UIImagePickerController>();
  ASSERT_NE(picker, nullptr);
  picker->cancel();
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);

  const auto cropper = pickFromAlbum(CameraAndPhoto::kCropCircle);
  ASSERT_NE(cropper, nullptr);
  cropper->cancel();
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);
  EXPECT_EQ(completions, 0);
}

// Regression: a screen opened by a link over the one whose sheet was up
// covered it; choosing 拍照 then opened nothing and the flow stayed behind
// for good. Every ending of the flow leaves nothing of it behind: the block
// it holds is let go. A choice made while the screen that asked is covered
// opens nothing over the screen on top and ends the flow.
TEST_F(PhotoCropSheetTest, EveryEndingOfTheFlowLeavesNothingBehind) {
  const auto nav = app.delegate->rootNav;
  const auto asking = home();
  // Takes an open sheet as far as the cropper and then leaves it either way. It returns nothing
  // because ASSERT needs a void function.
  const auto cropTo = [this](bool confirm) {
    ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kChooseFromAlbum));
    app.harness.advance(1);
    const auto picker = presented<services::UIImagePickerController>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->pickImageAtIndex(0));
    app.harness.advance(1);
    const auto cropper = presented<VPImageCropperViewController>();
    ASSERT_NE(cropper, nullptr);
    confirm ? cropper->confirm() : cropper->cancel();
  };
  // `run` starts with the sheet already open and performs only the ending; the loop below opens
  // the sheet and makes the checks that all endings share. The name is printed with any failure.
  struct Ending {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Ending> endings{
      {"the sheet cancelled", [] { ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kCancel)); }},
      {"the sheet dismissed without a choice",
       [] {
         // Closes the sheet from code, without animation and without going through `answer`.
         const auto sheet = uikit::ButtonAlert::visibleAlerts().back();
         sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
       }},
      {"another screen covering the one that asked: the sheet goes with it",
       [&] {
         const auto cover = std::make_shared<uikit::UIViewController>();
         // Pushing a screen takes the sheet away, so the answer below finds no button to press and
         // returns false.
         nav->pushViewController(cover, false);
         app.harness.advance(1);
         EXPECT_FALSE(uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto));
         app.harness.advance(1);
         EXPECT_EQ(cover->presentedViewController(), nullptr);
         EXPECT_EQ(asking->presentedViewController(), nullptr);
         // Returns to the screen that asked, because the loop's checks expect it on top again.
         nav->popToRootViewControllerAnimated(false);
       }},
      {"the camera refused",
       [] {
         // The status is read when the choice is made, so it is set after the sheet has opened.
         // The first answer brings up the settings alert and the second closes it.
         services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Denied);
         ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto));
         ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kCancel));
         // The permission object is shared, and the endings that follow expect a device that
         // allows the camera.
         services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Authorized);
       }},
      {"the picker cancelled",
       [this] {
         ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kChooseFromAlbum));
         app.harness.advance(1);
         const auto picker = presented<services::UIImagePickerController>();
         ASSERT_NE(picker, nullptr);
         picker->cancel();
       }},
      {"the cropper cancelled", [&] { cropTo(false); }},
      {"the picture cropped", [&] { cropTo(true); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // The block takes a copy of this pointer and the local one is dropped after the call, so from
    // then on the flow's block alone keeps the number alive. The weak pointer expires exactly when
    // the last copy of the block has been destroyed.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> held = token;
    CameraAndPhoto::selectAndCropImageWithCropType(CameraAndPhoto::kCropCircle,
                                                   [token](const uikit::UIImagePtr&) { ++*token; });
    token.reset();
    app.harness.runUntilIdle();
    ending.run();
    app.harness.advance(1);
    EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
    EXPECT_EQ(home(), asking);
    EXPECT_EQ(asking->presentedViewController(), nullptr);
    // Fails if a part of the flow still holds the block, even when the screen looks finished.
    EXPECT_TRUE(held.expired());
  }
}

// Regression: the camera showed a black screen without a shutter or a way
// out. A new device's rear camera shows the lake it films, with a cancel
// that ends the flow and a shutter whose picture goes on to the cropper.
TEST_F(PhotoCropSheetTest, TheCameraShowsWhatItFilmsWithAShutterForTheCropperAndACancel) {
  // Opens the camera through the sheet. It is used twice, so the second use also shows that a
  // cancelled camera leaves the flow ready to start again.
  const auto openCamera = [this] {
    openSheet(CameraAndPhoto::kCropCircle);
    EXPECT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto));
    app.harness.advance(1);
    return presented<services::UIImagePickerController>();
  };
  ASSERT_NE(openCamera(), nullptr);
  EXPECT_TRUE(screens::keyWindowMatchesReference("media-camera"));
  // Cancel and shutter are found by their text and tapped on screen, not called on the picker, so
  // the test fails if the buttons are absent or covered.
  ASSERT_TRUE(app.harness.tap(app.harness.findViewWithText(services::UIImagePickerController::kCancelTitle)));
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);

  ASSERT_NE(openCamera(), nullptr);
  ASSERT_TRUE(app.harness.tap(app.harness.findViewWithText(services::UIImagePickerController::kShutterTitle)));
  app.harness.advance(1);
  const auto cropper = presented<VPImageCropperViewController>();
  ASSERT_NE(cropper, nullptr);
  // No scene is set in this test, so the photo has the camera's own size.
  EXPECT_EQ(cropper->originalImage->pixelWidth(), av::kCameraWidth);
  EXPECT_EQ(cropper->originalImage->pixelHeight(), av::kCameraHeight);
  cropper->confirm();
  app.harness.advance(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(cropped->pixelWidth(), cropped->pixelHeight()) << "cropped to the circle's square";
}

TEST_F(PhotoCropSheetTest, TheRearCameraTakesThePhotoAndADeniedCameraShowsTheSettingsAlert) {
  const std::string scene = app.harness.environment().home() + "/scene.png";
  servicestest::writePng(scene, 64, 48, 0xC03030);
  // Only the rear camera films this picture. The photo's width of 64 further down therefore shows
  // that the shot came from that camera.
  services::CameraSimulation::shared().setScene(services::UIImagePickerControllerCameraDevice::Rear, scene);
  openSheet(CameraAndPhoto::kCropPortrait);
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto));
  app.harness.advance(1);
  const auto camera = presented<services::UIImagePickerController>();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->sourceType, UIImagePickerControllerSourceType::Camera);
  EXPECT_EQ(camera->cameraDevice, UIImagePickerControllerCameraDevice::Rear);
  ASSERT_TRUE(camera->takePicture());
  app.harness.advance(1);
  const auto cropper = presented<VPImageCropperViewController>();
  ASSERT_NE(cropper, nullptr);
  EXPECT_EQ(cropper->originalImage->pixelWidth(), 64);
  cropper->confirm();
  app.harness.advance(1);
  EXPECT_EQ(completions, 1);

  // The same choice is made again after the camera has been refused. An alert takes the picker's
  // place, and its button leads to the settings.
  services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Denied);
  openSheet(CameraAndPhoto::kCropPortrait);
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto));
  app.harness.advance(1);
  EXPECT_EQ(home()->presentedViewController(), nullptr);
  EXPECT_EQ(topAlertMessage(), CameraAndPhoto::kNoCameraAlert);
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kGoToSettings));
  EXPECT_EQ(uikit::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{services::UIApplicationOpenSettingsURLString});
  // Still the one call from the crop above: the refused attempt adds none.
  EXPECT_EQ(completions, 1);
}

TEST_F(CameraAndPhotoTest, CameraPickerFollowsTheCamerasPresent) {
  auto front = CameraAndPhoto::getCameraPickerControllerAndIsFront(true);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->sourceType, UIImagePickerControllerSourceType::Camera);
  EXPECT_EQ(front->cameraDevice, UIImagePickerControllerCameraDevice::Front);
  // Photos only, without films.
  EXPECT_EQ(front->mediaTypes, std::vector<std::string>{services::kUTTypeImage});
  // With the front camera missing, a request for it falls back to the rear one. With both gone,
  // the answer is null.
  services::CameraSimulation::shared().setCameraPresent(UIImagePickerControllerCameraDevice::Front, false);
  EXPECT_EQ(CameraAndPhoto::getCameraPickerControllerAndIsFront(true)->cameraDevice,
            UIImagePickerControllerCameraDevice::Rear);
  services::CameraSimulation::shared().setCameraPresent(UIImagePickerControllerCameraDevice::Rear, false);
  EXPECT_EQ(CameraAndPhoto::getCameraPickerControllerAndIsFront(false), nullptr);
  EXPECT_EQ(topAlertMessage(), "") << "a device without a camera shows nothing";
}

TEST_F(CameraAndPhotoTest, DeniedCameraShowsTheAlertWhoseSettingsButtonOpensTheSettings) {
  services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Restricted);
  EXPECT_TRUE(CameraAndPhoto::isCameraAvailable()) << "restricted still answers YES";
  // Only a denied camera leads to the alert and a null picker; the restricted status above counts
  // as available.
  services::DevicePermissions::shared().setCameraStatus(services::AVAuthorizationStatus::Denied);
  EXPECT_EQ(CameraAndPhoto::getCameraPickerControllerAndIsFront(false), nullptr);
  EXPECT_EQ(topAlertMessage(), CameraAndPhoto::kNoCameraAlert);
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kGoToSettings));
  EXPECT_EQ(uikit::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{services::UIApplicationOpenSettingsURLString});
}

TEST_F(CameraAndPhotoTest, RefusedAlbumShowsItsAlertOrOnOldSystemsAToast) {
  services::PhotoLibraryDevice::shared().setAuthorizationStatus(services::ALAuthorizationStatus::Denied);
  EXPECT_EQ(CameraAndPhoto::getPhotoLibarayPickerController(), nullptr);
  EXPECT_EQ(topAlertMessage(), CameraAndPhoto::kNoAlbumAlert);
  // Closing the alert with cancel must not open the settings. It also clears the screen, so the
  // empty alert text further down means that no second alert came.
  ASSERT_TRUE(uikit::ButtonAlert::answer(CameraAndPhoto::kCancel));
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().openedURLs().empty());

  // On this system version the refusal is told by a toast and not by an alert with a settings
  // button. The restricted status is used here, and for the album, unlike the camera, it counts as
  // refused.
  uikit::UIDevice::currentDevice().setSystemVersion("7.1");
  services::PhotoLibraryDevice::shared().setAuthorizationStatus(services::ALAuthorizationStatus::Restricted);
  EXPECT_FALSE(CameraAndPhoto::isPhotoLibraryAvailable());
  EXPECT_EQ(topAlertMessage(), "");
  EXPECT_EQ(app.toastText(), CameraAndPhoto::kNoAlbumToast);
}

TEST_F(CameraAndPhotoTest, ScalingToAMaximumWidth) {
  const auto wide = uikit::UIImage::imageWithColor(9, 9, 9, 255, {1000, 750});
  const auto scaled = CameraAndPhoto::imageByScalingToMaxSize(wide, 400);
  ASSERT_NE(scaled, nullptr);
  // The width shrinks from 1000 to 400, a factor of 0.4, so the height goes from 750 to 300.
  EXPECT_EQ(scaled->size(), uikit::CGSizeMake(400, 300));
  const auto narrow = uikit::UIImage::imageWithColor(9, 9, 9, 255, {300, 200});
  // A picture already narrow enough comes back as the same object, neither enlarged nor copied.
  EXPECT_EQ(CameraAndPhoto::imageByScalingToMaxSize(narrow, 400), narrow);
}

TEST_F(CameraAndPhotoTest, AspectFillCropsTheMiddle) {
  // Left third red, middle green, right third blue.
  std::vector<uint8_t> rgba(300 * 100 * 4);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 300; ++x) {
      uint8_t* p = &rgba[(y * 300 + x) * 4];
      // Picks the channel by column: 0 is red below x = 100, 1 is green below 200, and 2 is blue
      // for the rest.
      p[x < 100 ? 0 : x < 200 ? 1 : 2] = 255;
      p[3] = 255;
    }
  }
  const auto source = std::make_shared<uikit::UIImage>(300, 100, rgba);
  // The height already fits, so the picture is not scaled, and the surplus width of 200 is cut
  // equally from both sides. Columns 100 to 199 remain, which are the green third.
  const auto cropped = CameraAndPhoto::imageByScalingAndCroppingForSourceImage(source, {100, 100});
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(cropped->pixelWidth(), 100);
  const uint32_t centre = cropped->pixelAt(50, 50);
  // The expected colour is read through `pixelAt` as well, so the comparison does not depend on
  // how that function packs the channels.
  const uint32_t green = uikit::UIImage(1, 1, {0, 255, 0, 255}).pixelAt(0, 0);
  EXPECT_EQ(centre, green);
  // Close to the left edge, where a picture squeezed into the square or cropped from the left
  // would show red.
  EXPECT_EQ(cropped->pixelAt(2, 50), green);
}

TEST_F(CameraAndPhotoTest, ResizeStandsATurnedPictureUpright) {
  // Stored 400 × 300 with a red block at the stored top-left; shown turned
  // clockwise it is 300 × 400 with the block at the top right.
  std::vector<uint8_t> rgba(400 * 300 * 4, 255);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      uint8_t* p = &rgba[(y * 400 + x) * 4];
      // All bytes start at 255, which is opaque white; clearing green and blue leaves red.
      p[1] = 0;
      p[2] = 0;
    }
  }
  const auto stored = std::make_shared<uikit::UIImage>(400, 300, rgba);
  // Only the orientation is set here; the pixels stay as stored until `resize` draws them.
  const auto turned = uikit::UIImage::imageWithCGImage(*stored, 1, uikit::UIImageOrientation::Right);
  const auto upright = CameraAndPhoto::resize({300, 400}, turned);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->pixelWidth(), 300);
  EXPECT_EQ(upright->pixelHeight(), 400);
  EXPECT_EQ(upright->imageOrientation(), uikit::UIImageOrientation::Up);
  const uint32_t red = uikit::UIImage(1, 1, {255, 0, 0, 255}).pixelAt(0, 0);
  // Turned clockwise, a stored pixel (x, y) is shown at (299 - y, x). The 30 × 30 block therefore
  // covers x from 270 to 299 and y from 0 to 29, which includes (290, 10). The point (10, 10) is
  // where the block would lie had the turn been ignored.
  EXPECT_EQ(upright->pixelAt(290, 10), red);
  EXPECT_NE(upright->pixelAt(10, 10), red);
}

TEST_F(CameraAndPhotoTest, SmallOperations) {
  EXPECT_DOUBLE_EQ(CameraAndPhoto::degreesToRadians(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(CameraAndPhoto::radiansToDegrees(std::numbers::pi / 2), 90);
  const auto dot = CameraAndPhoto::createImageWithColor(uikit::UIColor::redColor());
  EXPECT_EQ(dot->size(), uikit::CGSizeMake(1, 1));
  const auto source = uikit::UIImage::imageWithColor(1, 2, 3, 255, {40, 30});
  // The size argument has no bearing on the result: the part has the rectangle's 20 × 10, not 999
  // × 999.
  const auto part = CameraAndPhoto::getImageFromImage(source, {999, 999}, uikit::CGRectMake(10, 5, 20, 10));
  EXPECT_EQ(part->pixelWidth(), 20);
  EXPECT_EQ(part->pixelHeight(), 10);
}

TEST_F(CameraAndPhotoTest, AMaskHidesAsMuchAsItIsWhiteStretchedOverTheImage) {
  const auto image = uikit::UIImage::imageWithColor(200, 100, 50, 255, {4, 2});
  // Two mask pixels over four image columns: black shows, white hides.
  const auto mask = std::make_shared<uikit::UIImage>(2, 1, std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255});
  const auto masked = CameraAndPhoto::maskImage(image, mask);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(masked->pixelWidth(), 4);
  // The lowest byte of a pixel is its alpha. The left columns lie under the black mask pixel and
  // stay opaque; the second row is read here to show that the mask is stretched in height too.
  EXPECT_EQ(masked->pixelAt(0, 1) & 0xFF, 255u);
  EXPECT_EQ(masked->pixelAt(3, 0) & 0xFF, 0u);
  // Shifting the alpha out leaves the colour: 200, 100 and 50 are C8, 64 and 32 in hexadecimal.
  EXPECT_EQ(masked->pixelAt(0, 0) >> 8, 0xC86432u) << "the colour stays";
  // Either picture missing gives null, not the unmasked image.
  EXPECT_EQ(CameraAndPhoto::maskImage(nullptr, mask), nullptr);
  EXPECT_EQ(CameraAndPhoto::maskImage(image, nullptr), nullptr);
}

TEST_F(CameraAndPhotoTest, ALineIsAPlainLayerOfTheFrameAndColour) {
  uikit::CALayer layer;
  CameraAndPhoto::drawALineWithFrame(uikit::CGRectMake(0, 43.5, 320, 0.5), uikit::UIColor::redColor(), layer);
  ASSERT_EQ(layer.sublayers().size(), 1u);
  const auto line = layer.sublayers()[0];
  // The half points must survive unrounded, or a hairline of 0.5 would vanish or double in
  // thickness.
  EXPECT_EQ(line->frame(), uikit::CGRectMake(0, 43.5, 320, 0.5));
  ASSERT_NE(line->contents(), nullptr);
  // The colour is carried by the layer's contents picture: opaque red, with the alpha in the
  // lowest byte.
  EXPECT_EQ(line->contents()->pixelAt(0, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace mediatest
