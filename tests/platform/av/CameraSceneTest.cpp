// The camera stand-in's pictures: the scene each camera films, stamped with
// the slot when asked so a test can read it back, the same for the same slot.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/av/CameraScene.h"
#include "platform/av/FrameStamp.h"
#include "platform/av/MediaTunables.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/av/CameraPictures.h"

namespace {

using av::CaptureDevicePosition;
using avtest::cameraPicture;
using avtest::differingShare;

double meanBrightness(const uikit::UIImage& image, int top, int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * image.pixelWidth() + x) * uikit::UIImage::kChannels;
      sum += (image.rgba()[at] + image.rgba()[at + 1] + image.rgba()[at + 2]) / 3.0;
    }
  }
  return sum / ((bottom - top) * static_cast<double>(image.pixelWidth()));
}

void writeForAPerson(const std::shared_ptr<uikit::UIImage>& image, const std::string& name) {
  uikit::UIImageView view;
  view.setFrame({{0, 0}, {static_cast<double>(image->pixelWidth()), static_cast<double>(image->pixelHeight())}});
  view.setImage(image);
  EXPECT_TRUE(uikit::renderToPNG(view, ::testing::TempDir() + name, 1));
}

struct Size {
  int width;
  int height;
};

TEST(CameraSceneTest, EveryPictureSizeCarriesAReadableStampInAThinStripAtItsTop) {
  // The app's camera, and the small stream the local world publishes for
  // each of its lives.
  for (const Size size : {Size{540, 960}, Size{180, 320}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    for (const CaptureDevicePosition position : {CaptureDevicePosition::Back, CaptureDevicePosition::Front}) {
      const std::int64_t slot = 1234567;
      const auto image = cameraPicture(position, slot, size.width, size.height);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(av::FrameStamp::read(*image), slot);
      EXPECT_LE(av::FrameStamp::stampRows(size.width), size.height / 12);
    }
  }
}

// Regression: every picture carried the stamp, a black band across the top
// of every live a person watched.
TEST(CameraSceneTest, APictureNotAskedToBeStampedShowsTheSceneAloneAtItsTop) {
  const std::int64_t slot = 1234567;
  const auto plain = cameraPicture(CaptureDevicePosition::Back, slot, av::kCameraWidth, av::kCameraHeight,
                                   av::FrameNumbers::Hidden);
  const auto stamped = cameraPicture(CaptureDevicePosition::Back, slot);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(av::FrameStamp::read(*plain), std::nullopt);
  const int strip = av::FrameStamp::stampRows(av::kCameraWidth);
  EXPECT_EQ(differingShare(*plain, *stamped, strip, av::kCameraHeight, 0), 0.0) << "the same scene below";
  EXPECT_GT(differingShare(*plain, *stamped, 0, strip, 24), 0.5) << "the sky where the stamp would be";
  writeForAPerson(plain, "camera_back_unstamped.png");
}

TEST(CameraSceneTest, TheSameSlotGivesTheSamePictureAndTheTwoCamerasFilmDifferentScenes) {
  const std::int64_t slot = 4321;
  const auto back = cameraPicture(CaptureDevicePosition::Back, slot);
  EXPECT_EQ(cameraPicture(CaptureDevicePosition::Back, slot)->rgba(), back->rgba());
  const auto front = cameraPicture(CaptureDevicePosition::Front, slot);
  const int below = av::FrameStamp::stampRows(av::kCameraWidth);
  EXPECT_GT(differingShare(*back, *front, below, av::kCameraHeight, 24), 0.5);
  writeForAPerson(back, "camera_back.png");
  writeForAPerson(front, "camera_front.png");
}

TEST(CameraSceneTest, TheViewPansCloudsDriftAndTheLightFollowsTheTimeOfDay) {
  const auto scene = av::CameraScene::forPicture(CaptureDevicePosition::Back, av::kCameraWidth, av::kCameraHeight);
  ASSERT_NE(scene, nullptr);
  // Across the panorama (twice the picture's width) and back.
  EXPECT_EQ(scene->panOffset(0), 0);
  EXPECT_EQ(scene->panOffset(av::kScenePanPeriodSlots / 2), av::kCameraWidth);
  EXPECT_EQ(scene->panOffset(av::kScenePanPeriodSlots), 0);
  // Slowly: a picture moves on by at most one step of two pixels.
  for (std::int64_t slot = 0; slot < av::kScenePanPeriodSlots; ++slot) {
    ASSERT_LE(std::abs(scene->panOffset(slot + 1) - scene->panOffset(slot)), 2) << slot;
  }

  // A second later the sky has changed (the pan, the clouds) but not the
  // whole picture at once.
  const int top = av::FrameStamp::stampRows(av::kCameraWidth);
  const int waterTop = av::kCameraHeight * 5 / 6;
  const auto now = cameraPicture(CaptureDevicePosition::Back, 100);
  const auto later = cameraPicture(CaptureDevicePosition::Back, 130);
  const double changed = differingShare(*now, *later, top, waterTop, 4);
  EXPECT_GT(changed, 0.001);
  EXPECT_LT(changed, 0.5);

  // Noon is brighter than the evening, half a day later.
  EXPECT_DOUBLE_EQ(av::CameraScene::daylight(0), 1.0);
  EXPECT_LT(av::CameraScene::daylight(av::kSceneDaySlots / 2), 0.9);
  const auto noon = cameraPicture(CaptureDevicePosition::Back, 0);
  const auto evening = cameraPicture(CaptureDevicePosition::Back, av::kSceneDaySlots / 2);
  EXPECT_LT(meanBrightness(*evening, top, av::kCameraHeight), 0.9 * meanBrightness(*noon, top, av::kCameraHeight));
  writeForAPerson(evening, "camera_back_evening.png");
}

}  // namespace
