/*
 * Checks the photo library as callers see it, from groups to assets to pictures, over a folder
 * tree in which each folder is an album and its media files are the assets. Tests write real files
 * below the device's root folder, enumerate the groups, and then ask an asset for its
 * representation or thumbnail. Authorization belongs to the shared device, so it decides whether
 * an enumeration reports groups or an error. Groups and assets come in a fixed order, which is why
 * tests can pick them by index.
 */
#include "platform/services/camera/AssetsLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/services/PictureFiles.h"

namespace services {
namespace {

using servicestest::jpegWithOrientation;
using servicestest::twoColourImage;
using servicestest::writeBytes;
using servicestest::writePng;

class AssetsLibraryTest : public ::testing::Test {
 protected:
  static PhotoLibraryDevice& device() { return PhotoLibraryDevice::shared(); }
  std::string album(const std::string& name) const { return device().rootFolder() + "/" + name; }

  // What one enumeration reported. ended is set by the null group that closes a successful run; a
  // refused run fills error instead.
  struct Enumeration {
    std::vector<ALAssetsGroupPtr> groups;
    bool ended = false;
    std::string error;
  };
  // The callbacks write into a local that is returned straight away, so this relies on the library
  // calling them before enumerateGroupsWithTypes() returns.
  static Enumeration enumerate(ALAssetsGroupType types) {
    Enumeration result;
    ALAssetsLibrary library;
    library.enumerateGroupsWithTypes(
        types,
        [&](const ALAssetsGroupPtr& group) {
          if (group) {
            result.groups.push_back(group);
          } else {
            result.ended = true;
          }
        },
        [&](const std::string& error) { result.error = error; });
    return result;
  }
  // The asset block also gets a null asset, as the group block does at its end; it is left out
  // here so that the size is the number of real assets.
  static std::vector<ALAssetPtr> assetsOf(ALAssetsGroup& group) {
    std::vector<ALAssetPtr> assets;
    group.enumerateAssetsUsingBlock([&](const ALAssetPtr& asset, std::size_t) {
      if (asset) assets.push_back(asset);
    });
    return assets;
  }

  supporttest::TestEnvironment environment_;
};

// By name alone Beach would come before Camera Roll, and Travel was written first, so neither
// sorting nor writing order can explain the Camera Roll's first place.
TEST_F(AssetsLibraryTest, CameraRollComesFirstThenAlbumsByName) {
  writePng(album("Travel") + "/a.png", 4, 4);
  writePng(album("Camera Roll") + "/IMG_0001.png", 4, 4);
  writePng(album("Beach") + "/b.png", 4, 4);
  Enumeration all = enumerate(ALAssetsGroupAll);
  ASSERT_TRUE(all.ended);
  ASSERT_EQ(all.groups.size(), 3u);
  EXPECT_EQ(all.groups[0]->name(), "Camera Roll");
  EXPECT_EQ(all.groups[0]->type(), ALAssetsGroupSavedPhotos);
  EXPECT_EQ(all.groups[1]->name(), "Beach");
  EXPECT_EQ(all.groups[2]->name(), "Travel");
  EXPECT_EQ(all.groups[2]->type(), ALAssetsGroupAlbum);

  Enumeration roll = enumerate(ALAssetsGroupSavedPhotos);
  ASSERT_EQ(roll.groups.size(), 1u);
  EXPECT_EQ(roll.groups[0]->name(), "Camera Roll");
}

// The roll holds a picture, so an empty list can only come from the refusal. The closing null
// group is not sent either: a caller waiting for it must also handle the error.
TEST_F(AssetsLibraryTest, RefusedAccessFailsWithoutReportingGroups) {
  writePng(album("Camera Roll") + "/a.png", 4, 4);
  for (auto status : {ALAuthorizationStatus::Restricted, ALAuthorizationStatus::Denied}) {
    device().setAuthorizationStatus(status);
    Enumeration result = enumerate(ALAssetsGroupAll);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.groups.empty());
    EXPECT_FALSE(result.ended);
  }
}

TEST_F(AssetsLibraryTest, TheUsersAnswerToThePromptIsKept) {
  device().setPromptAnswer(false);
  EXPECT_FALSE(enumerate(ALAssetsGroupAll).error.empty());
  EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatus::Denied);
  // Back to undecided, since the refusal just kept would otherwise answer the next enumeration
  // without a prompt.
  device().setAuthorizationStatus(ALAuthorizationStatus::NotDetermined);
  device().setPromptAnswer(true);
  EXPECT_TRUE(enumerate(ALAssetsGroupAll).ended);
  EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatus::Authorized);
}

// Of the four files the text file is no asset at all, which leaves 3; the photo filter then drops
// the video and leaves 2.
TEST_F(AssetsLibraryTest, PhotoFilterLeavesOutVideosAndCountsFollowTheFolder) {
  writePng(album("Camera Roll") + "/1.png", 4, 4);
  writeBytes(album("Camera Roll") + "/2.mov", {1, 2, 3});
  writeBytes(album("Camera Roll") + "/notes.txt", {1});
  writePng(album("Camera Roll") + "/3.png", 4, 4);
  auto group = enumerate(ALAssetsGroupSavedPhotos).groups.at(0);
  EXPECT_EQ(group->numberOfAssets(), 3u);
  group->setAssetsFilter(ALAssetsFilter::AllPhotos);
  EXPECT_EQ(group->numberOfAssets(), 2u);
  auto assets = assetsOf(*group);
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_NE(assets[0]->assetURL(), assets[1]->assetURL());
  // rfind with position 0 tests for a prefix. The extension appears in upper case although the
  // file is named .png.
  EXPECT_EQ(assets[0]->assetURL().rfind("assets-library://asset/asset.PNG?id=", 0), 0u);

  writePng(album("Camera Roll") + "/4.png", 4, 4);
  // The same group object sees the new file without a new enumeration, and its filter still
  // applies: three pictures, no video.
  EXPECT_EQ(group->numberOfAssets(), 3u);
  auto again = assetsOf(*group);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0], assets[0]);  // a file keeps its asset object
}

// A damaged file is still listed as an asset; its width, full picture and thumbnail then come back
// as null. Assets are ordered by file name, so broken.jpg is assets[0] and wide.png is assets[1].
TEST_F(AssetsLibraryTest, RepresentationGivesBytesAndPixelWidthWithoutDecoding) {
  writePng(album("Camera Roll") + "/wide.png", 40, 10);
  writeBytes(album("Camera Roll") + "/broken.jpg", {0xFF, 0xD8, 0x00});
  auto group = enumerate(ALAssetsGroupSavedPhotos).groups.at(0);
  auto assets = assetsOf(*group);
  ASSERT_EQ(assets.size(), 2u);
  ALAssetRepresentation wide = assets[1]->defaultRepresentation();
  EXPECT_EQ(wide.size(), static_cast<std::int64_t>(std::filesystem::file_size(album("Camera Roll") + "/wide.png")));
  EXPECT_EQ(wide.metadata()["PixelWidth"].intValue(), 40);
  ALAssetRepresentation broken = assets[0]->defaultRepresentation();
  EXPECT_TRUE(broken.metadata()["PixelWidth"].isNull());
  EXPECT_EQ(broken.fullResolutionImage(), nullptr);
  EXPECT_EQ(assets[0]->thumbnail(), nullptr);
}

TEST_F(AssetsLibraryTest, ExifOrientationTurnsThumbnailAndScreenPictureUpright) {
  // Stored 40 x 20: red on the left, blue on the right; EXIF 6 turns it a
  // quarter clockwise, so upright it is 20 x 40 with red on top.
  writeBytes(album("Camera Roll") + "/turned.jpg",
             jpegWithOrientation(twoColourImage(40, 20, 0xFF0000, 0x0000FF), 6));
  auto asset = assetsOf(*enumerate(ALAssetsGroupSavedPhotos).groups.at(0)).at(0);
  ALAssetRepresentation representation = asset->defaultRepresentation();

  auto full = representation.fullResolutionImage();
  ASSERT_NE(full, nullptr);
  // The full picture keeps its stored 40 pixels of width and only carries the orientation as a
  // mark, so whoever draws it has to apply the turn.
  EXPECT_EQ(full->pixelWidth(), 40);
  EXPECT_EQ(full->imageOrientation(), uikit::UIImageOrientation::Right);
  EXPECT_EQ(representation.orientation(), uikit::UIImageOrientation::Right);

  auto screen = representation.fullScreenImage();
  ASSERT_NE(screen, nullptr);
  // The screen picture has the turn already drawn into its pixels, so its sides are swapped and
  // its orientation is Up. Turning it again would be wrong.
  EXPECT_EQ(screen->pixelWidth(), 20);
  EXPECT_EQ(screen->pixelHeight(), 40);
  EXPECT_EQ(screen->imageOrientation(), uikit::UIImageOrientation::Up);
  // The colours meet at row 20, so rows 5 and 35 lie 15 pixels clear of the edge. The threshold of
  // 200 leaves room for what JPEG compression changes.
  const auto top = screen->pixelAt(10, 5), bottom = screen->pixelAt(10, 35);
  EXPECT_GT(top >> 24 & 0xFF, 200u) << std::hex << top;      // red channel
  EXPECT_GT(bottom >> 8 & 0xFF, 200u) << std::hex << bottom;  // blue channel

  auto thumbnail = asset->thumbnail();
  ASSERT_NE(thumbnail, nullptr);
  // A thumbnail is square whatever the shape of its picture, here one of 20 x 40.
  EXPECT_EQ(thumbnail->pixelWidth(), AssetPictureSizes::kThumbnailPixels);
  EXPECT_EQ(thumbnail->pixelHeight(), AssetPictureSizes::kThumbnailPixels);
  EXPECT_EQ(thumbnail->scale(), uikit::UIScreen::mainScreen().scale());
}

TEST_F(AssetsLibraryTest, ScreenPictureFitsTheScreenAndSmallOnesStay) {
  const auto& screen = uikit::UIScreen::mainScreen();
  // Bounds are in points, so they are multiplied by the scale to get pixels.
  const int screenWidthPixels = static_cast<int>(screen.bounds().size.width * screen.scale());
  writePng(album("Camera Roll") + "/a_big.png", screenWidthPixels * 2, 100);
  writePng(album("Camera Roll") + "/b_small.png", 30, 20);
  auto assets = assetsOf(*enumerate(ALAssetsGroupSavedPhotos).groups.at(0));
  auto big = assets[0]->defaultRepresentation().fullScreenImage();
  EXPECT_EQ(big->pixelWidth(), screenWidthPixels);
  // Twice the screen's width is halved to fit, and the height of 100 goes down with it to 50. The
  // small picture is not enlarged.
  EXPECT_EQ(big->pixelHeight(), 50);
  auto small = assets[1]->defaultRepresentation().fullScreenImage();
  EXPECT_EQ(small->pixelWidth(), 30);
}

// Both pictures are plain colours, so one pixel shows which was used: green means 2.png, the last
// in the album.
TEST_F(AssetsLibraryTest, PosterIsTheNewestPhotosThumbnail) {
  writePng(album("Trip") + "/1.png", 8, 8, 0xFF0000);
  writePng(album("Trip") + "/2.png", 8, 8, 0x00FF00);
  auto group = enumerate(ALAssetsGroupAlbum).groups.at(0);
  auto poster = group->posterImage();
  ASSERT_NE(poster, nullptr);
  EXPECT_GT(poster->pixelAt(3, 3) >> 16 & 0xFF, 200u);  // green
  // A group made directly on a folder that was never written has no pictures, and its poster is
  // null.
  auto empty = std::make_shared<ALAssetsGroup>(album("None"), "None", ALAssetsGroupAlbum);
  EXPECT_EQ(empty->posterImage(), nullptr);
}

}  // namespace
}  // namespace services
