/*
 * Drives the image cropper inside a launched app and checks its crop frame, the picture's frame
 * and the images it hands out. Tests build a cropper with one of its factory functions and show it
 * over the root controller, usually through present, which also gives it the recorder. Touches or
 * direct calls then change the crop, and the clock has to be moved before frames are read, because
 * a gesture or ratio step settles over time. Results come back through the delegate, where
 * finished images and cancels are recorded for the test to inspect.
 */
#include "Src/media/VPImageCropperViewController.h"

#include <gtest/gtest.h>


#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/media/MediaTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using uikit::CGRect;

// Stores the image of every finish event, null included, so the size of finished counts events and
// the pointer has to be checked separately.
class Recorder : public VPImageCropperDelegate {
 public:
  void imageCropper(VPImageCropperViewController&, const uikit::UIImagePtr& image) override { finished.push_back(image); }
  void imageCropperDidCancel(VPImageCropperViewController&) override { ++cancels; }
  std::vector<uikit::UIImagePtr> finished;
  int cancels = 0;
};

// Hears only the cancel: the other event keeps its default.
class CancelOnly : public VPImageCropperDelegate {
 public:
  void imageCropperDidCancel(VPImageCropperViewController&) override { ++cancels; }
  int cancels = 0;
};

class VPImageCropperTest : public picturetest::MediaTest {
 protected:
  // Sets the delegate before presenting, so that an event sent while the view loads already
  // reaches the recorder. The second on the clock lets the layout settle before the test reads
  // frames.
  std::shared_ptr<VPImageCropperViewController> present(std::shared_ptr<VPImageCropperViewController> cropper) {
    cropper->setDelegate(recorder);
    delegate->root()->presentViewController(cropper, false);
    harness.advance(1);
    return cropper;
  }
  // The frame is a 320 square centred on a 568 high screen: (568 - 320) / 2 puts its top at 124
  // and its bottom at 444. The 4 limits enlargement to four times the fitted size, and true asks
  // for the round frame.
  std::shared_ptr<VPImageCropperViewController> circle(const uikit::UIImagePtr& image) {
    return present(VPImageCropperViewController::initWithImage(image, {{0, (568 - 320) / 2.0}, {320, 320}}, 4, true));
  }
  // Compares with a tolerance because sizes such as 320 * 4 / 3 have no exact binary value. The
  // text names the failing step when called from a loop.
  static void expectNear(const CGRect& actual, const CGRect& expected, const std::string& what = "") {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
  }
  // One solid colour, 0xc86432ff when read back as a pixel, so a test can tell the picture from
  // the black around it.
  static uikit::UIImagePtr picture(int width, int height) {
    return uikit::UIImage::imageWithColor(200, 100, 50, 255, {double(width), double(height)});
  }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// A 3000 by 2000 picture is fitted by width: 320 wide and 320 * 2000 / 3000 = 213.333 high, which
// leaves 53.333 free above and below it inside the frame. The largest size is four times the
// fitted width, 1280.
TEST_F(VPImageCropperTest, CircleFitsAWidePictureAndCropsASquare) {
  auto cropper = circle(picture(3000, 2000));
  EXPECT_EQ(cropper->cropFrame, (CGRect{{0, 124}, {320, 320}}));
  EXPECT_FLOAT_EQ(cropper->radius, 160);
  EXPECT_EQ(cropper->ratioView->layer()->cornerRadius(), 160);
  EXPECT_NEAR(cropper->oldFrame.size.height, 213.333, 0.001);
  EXPECT_NEAR(cropper->oldFrame.origin.y, 124 + (320 - 213.333) / 2, 0.001);
  expectNear(cropper->showImgView->frame(), cropper->oldFrame);
  EXPECT_EQ(cropper->largeFrame.size.width, 1280);

  EXPECT_TRUE(screens::keyWindowMatchesReference("media-image-cropper-circle"));

  // The tap goes through the button itself, and the short advance lets the touch be handled before
  // the recorder is read.
  uikit::TouchDriver::tap(cropper->chooseBtn);
  harness.advance(0.1);
  ASSERT_EQ(recorder->finished.size(), 1u);
  const auto& square = recorder->finished[0];
  ASSERT_NE(square, nullptr);
  // The output keeps the picture's own resolution: 3000 / 320 is 9.375 pixels a point, so the 320
  // point frame becomes 3000 pixels. The empty band above the picture is 53.333 * 9.375 = 500 rows
  // high, so row 10 is black and row 1500 lies in the picture.
  EXPECT_EQ(square->size(), (uikit::CGSize{3000, 3000}));
  EXPECT_EQ(square->pixelAt(1500, 10), 0x000000ffu);      // above the picture: black, as shown
  EXPECT_EQ(square->pixelAt(1500, 1500), 0xc86432ffu);    // the picture
}

// The frame takes the picture's 3:2 shape: 288 wide between margins of 16, and 288 * 400 / 600 =
// 192 high. With the picture filling it exactly, the crop returns the full 600 by 400.
TEST_F(VPImageCropperTest, ARectangleCropCutsThePartUnderTheFrame) {
  auto cropper = present(VPImageCropperViewController::initWithImageAndIsNeedCareLandScapeAndIsHor(picture(600, 400),
                                                                                                   true, false));
  EXPECT_EQ(cropper->cropFrame, (CGRect{{16, 154}, {288, 192}}));
  EXPECT_FALSE(cropper->changeScaleBtn->superview());
  cropper->confirm();
  ASSERT_EQ(recorder->finished.size(), 1u);
  EXPECT_EQ(recorder->finished[0]->size(), (uikit::CGSize{600, 400}));
}

TEST_F(VPImageCropperTest, RatioStepsGoRound) {
  auto cropper = present(VPImageCropperViewController::initWithImageLimitScaleRatio(picture(800, 800), 4));
  struct Step {
    const char* title;
    CGRect frame;
  };
  // The order starting from 1:1. The width stays 320 and the height follows the ratio; 3:4 is
  // 426.667 high and sits 40 above the centre, at 30.667 instead of 70.667, while the others are
  // centred.
  const Step steps[] = {
      {"3:4", {{0, (568 - 320 * 4.0 / 3) / 2 - 40}, {320, 320 * 4.0 / 3}}},
      {"4:3", {{0, (568 - 240) / 2.0}, {320, 240}}},
      {"16:9", {{0, (568 - 180) / 2.0}, {320, 180}}},
      {"1:1", {{0, 124}, {320, 320}}},
  };
  EXPECT_EQ(cropper->changeScaleBtn->currentTitle(), "1:1");
  EXPECT_EQ(cropper->cropFrame, (CGRect{{0, 124}, {320, 320}}));
  for (const Step& step : steps) {
    uikit::TouchDriver::tap(cropper->changeScaleBtn);
    harness.advance(1);
    EXPECT_EQ(cropper->changeScaleBtn->currentTitle(), step.title);
    expectNear(cropper->cropFrame, step.frame, step.title);
    expectNear(cropper->ratioView->frame(), step.frame, step.title);
    // Each step also refits the picture, so it must stand at the new oldFrame and not at the one
    // of the previous ratio.
    expectNear(cropper->showImgView->frame(), cropper->oldFrame, step.title);
  }
}

// Closed while its ratio step still runs, the cropper goes; the step's end
// leaves it alone.
TEST_F(VPImageCropperTest, ACropperClosedDuringARatioStepIsLeftAlone) {
  auto cropper = present(VPImageCropperViewController::initWithImageLimitScaleRatio(picture(800, 800), 4));
  // Asserted because a tap that missed would leave no ratio step running, and the rest would prove
  // nothing.
  ASSERT_TRUE(uikit::TouchDriver::tap(cropper->changeScaleBtn));
  const std::weak_ptr<VPImageCropperViewController> weak = cropper;
  delegate->root()->dismissViewControllerAnimated(false);
  // The test's own reference has to go too, or the weak pointer could never expire.
  cropper.reset();
  harness.runUntilIdle();
  EXPECT_TRUE(weak.expired());
  harness.advance(1);
}

// At 320 wide a 3:4 frame would be 426.667 high, too much for a 480 screen. It shrinks to nine
// tenths, 288 by 384, and keeps its ratio. The bounds are changed before the cropper is built so
// that it measures the small screen.
TEST_F(VPImageCropperTest, ASmallScreenShrinksTheThreeFourFrame) {
  uikit::UIScreen::mainScreen().setBounds({{0, 0}, {320, 480}});
  auto cropper = present(VPImageCropperViewController::initWithImageLimitScaleRatio(picture(800, 800), 4));
  cropper->changeScale();
  harness.advance(1);
  EXPECT_NEAR(cropper->cropFrame.size.width, 288, 1e-9);
  EXPECT_NEAR(cropper->cropFrame.size.height, 384, 1e-9);
}

TEST_F(VPImageCropperTest, PinchesSpringBackBetweenTheFittedAndTheLargestSize) {
  auto cropper = circle(picture(3000, 2000));
  const auto fitted = cropper->oldFrame.size;
  // Halving would leave the picture 160 wide, below the fitted 320, so it springs back to 320 when
  // the fingers lift.
  uikit::TouchDriver::pinch(cropper->view(), {160, 284}, 0.5, 0.3);
  harness.advance(1);
  EXPECT_NEAR(cropper->showImgView->frame().size.width, fitted.width, 1e-6);
  expectNear(cropper->latestFrame, cropper->showImgView->frame());

  // Six times 320 would be 1920, beyond the limit, so the picture settles at 1280 by 853.333.
  uikit::TouchDriver::pinch(cropper->view(), {160, 284}, 6, 0.3);
  harness.advance(1);
  EXPECT_NEAR(cropper->showImgView->frame().size.width, 4 * fitted.width, 1e-6);
  EXPECT_NEAR(cropper->showImgView->frame().size.height, 4 * fitted.height, 1e-6);
  // Enlarged past the frame, it covers the frame on every side.
  const CGRect picture = cropper->showImgView->frame();
  EXPECT_LE(picture.origin.x, 0);
  EXPECT_GE(picture.origin.x + picture.size.width, 320);
  EXPECT_LE(picture.origin.y, 124);
  EXPECT_GE(picture.origin.y + picture.size.height, 444);
}

// The frame spans 30 to 230 across and 100 to 300 down. A picture edge that falls inside it is
// moved out to the frame's edge with the size unchanged: at x -100 and 300 wide, the right edge is
// at 200, so the picture moves 30 to the right, to -70.
TEST_F(VPImageCropperTest, BorderRuleMeetsTheFrameEdges) {
  auto cropper =
      present(VPImageCropperViewController::initWithImage(picture(1000, 1000), {{30, 100}, {200, 200}}, 4, false));
  // Right edge dragged inside the frame: back to the frame's right edge.
  EXPECT_EQ(cropper->handleBorderOverflow({{-100, 50}, {300, 300}}), (CGRect{{-70, 50}, {300, 300}}));
  // Left edge inside: back to the frame's left edge.
  EXPECT_EQ(cropper->handleBorderOverflow({{50, 50}, {300, 300}}), (CGRect{{30, 50}, {300, 300}}));
  // Top inside, then bottom inside.
  EXPECT_EQ(cropper->handleBorderOverflow({{0, 120}, {300, 300}}), (CGRect{{0, 100}, {300, 300}}));
  // The bottom edge is at -250 + 300 = 50 and has to reach 300, so the picture moves down by 250.
  EXPECT_EQ(cropper->handleBorderOverflow({{0, -250}, {300, 300}}), (CGRect{{0, 0}, {300, 300}}));
  // The same rule through a real gesture: a drag of 110 to the left pulls the right edge inside
  // the frame, and it comes back to 230.
  uikit::TouchDriver::pan(cropper->view(), {130, 200}, {20, 200}, 0.3);
  harness.advance(1);
  const CGRect settled = cropper->showImgView->frame();
  EXPECT_DOUBLE_EQ(settled.origin.x + settled.size.width, 230);
  EXPECT_EQ(cropper->latestFrame, settled);
}

// At 213.333 high the picture cannot cover a 320 high frame, so it is centred on it instead: 124 +
// 160 = 284, even after a drag of 84 upwards.
TEST_F(VPImageCropperTest, AWidePictureStaysCentredOnTheFrameAfterAGesture) {
  auto cropper = circle(picture(3000, 2000));
  uikit::TouchDriver::pan(cropper->view(), {160, 284}, {160, 200}, 0.3);
  harness.advance(1);
  const CGRect settled = cropper->showImgView->frame();
  EXPECT_NEAR(settled.origin.y + settled.size.height / 2, 284, 1e-6);
}

TEST_F(VPImageCropperTest, AnExifRotatedJpegComesOutUpright) {
  auto image = services::WebImageManager::decode(
      foundation::Data(server.bytesOf("rotated.jpg").begin(), server.bytesOf("rotated.jpg").end()));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->imageOrientation(), uikit::UIImageOrientation::Right);
  auto cropper = circle(image);
  const auto& upright = cropper->originalImage;
  EXPECT_EQ(upright->imageOrientation(), uikit::UIImageOrientation::Up);
  EXPECT_EQ(upright->size(), (uikit::CGSize{40, 60}));
  // The stored top rows (red) turn to the right side.
  EXPECT_GT(upright->pixelAt(35, 30) >> 24, 200u);
  // The top byte of a pixel is its red value. The bounds of 200 and 60 leave room for the small
  // colour errors of JPEG.
  EXPECT_LT(upright->pixelAt(4, 30) >> 24, 60u);
}

TEST_F(VPImageCropperTest, AnUnreadablePictureSaysSoAndCancelsOnce) {
  // Presented by hand, since present would run the clock a full second, past the moment when the
  // message is up but the cancel has not yet come.
  auto cropper = VPImageCropperViewController::initWithImage(nullptr, {{0, 124}, {320, 320}}, 4, true);
  cropper->setDelegate(recorder);
  delegate->root()->presentViewController(cropper, false);
  harness.advance(0.5);
  EXPECT_EQ(toastText(), "图片数据出错");
  EXPECT_EQ(recorder->cancels, 0);
  harness.advance(0.5);
  EXPECT_EQ(recorder->cancels, 1);
  harness.advance(5);
  EXPECT_EQ(recorder->cancels, 1);
}

// The finish event goes to the empty default and must not count as a cancel. With the delegate
// removed, a further cancel reaches nobody and the count stays at 1.
TEST_F(VPImageCropperTest, DelegateEventsAreOptional) {
  auto cancelOnly = std::make_shared<CancelOnly>();
  auto cropper = VPImageCropperViewController::initWithImage(picture(100, 100), {{0, 124}, {320, 320}}, 4, false);
  cropper->setDelegate(cancelOnly);
  delegate->root()->presentViewController(cropper, false);
  harness.advance(1);
  cropper->confirm();
  cropper->cancel();
  EXPECT_EQ(cancelOnly->cancels, 1);
  cropper->setDelegate(nullptr);
  cropper->cancel();
  EXPECT_EQ(cancelOnly->cancels, 1);
}

}  // namespace
