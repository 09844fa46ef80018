/*
 * Checks album loading, the size estimate and the choice of full pictures against real image files
 * written into the album folders of a test app. A test writes its files first, then loads the
 * albums, and passes the photo objects it got on to the estimate or the picture functions. Loading
 * gives its answer before the call returns, whereas the estimate answers from a queue and has to
 * be awaited. Photos come newest first, so the file written last has index 0.
 */
#include "Src/media/AssetsLibraryManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "tests/Src/media/MediaTestApp.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/support/Wait.h"

namespace mediatest {
namespace {

using servicestest::writePng;

// Real seconds a test waits at most for the size queue.

class AssetsLibraryManagerTest : public ::testing::Test {
 protected:
  // `calls` is kept beside the result so that a test can tell one answer from none or several.
  struct Load {
    int calls = 0;
    std::vector<AssetsAlbumObjPtr> albums;
    bool success = false;
  };
  Load load(bool allAlbums) {
    Load result;
    // The block writes to a local through references, which works because the answer comes before
    // `load` returns.
    manager.getAssetThumbImagesInDiffentAlbum(allAlbums, [&](const std::vector<AssetsAlbumObjPtr>& albums, bool ok) {
      ++result.calls;
      result.albums = albums;
      result.success = ok;
    });
    return result;
  }
  std::string estimate(const std::vector<MultiPhotoObjPtr>& items) {
    std::optional<std::string> text;
    manager.getOriginSizeWithWithMultiObjArray(items, [&](const std::string& t) { text = t; });
    // The text arrives later from the size queue, so the local it is written to must stay alive
    // until this wait has seen it.
    EXPECT_TRUE(supporttest::waitUntil([&] { return text.has_value(); }));
    return text.value_or("");
  }
  // A file whose header says `width` pixels and whose size is `bytes`.
  std::string sizedPhoto(const std::string& name, int width, std::size_t bytes) {
    const std::string path = app.albumFolder("Camera Roll") + "/" + name;
    // The picture is one pixel high, so the file starts small; changing its length afterwards
    // leaves the width in the header as it was. Size and width can thus be chosen independently
    // without writing millions of pixels.
    writePng(path, width, 1);
    std::filesystem::resize_file(path, bytes);
    return path;
  }

  MediaTestApp app;
  AssetsLibraryManager manager;
};

TEST_F(AssetsLibraryManagerTest, AlbumsStandInReverseLibraryOrderWithoutEmptyOnes) {
  writePng(app.albumFolder("Camera Roll") + "/IMG_1.png", 4, 4);
  writePng(app.albumFolder("Camera Roll") + "/IMG_2.png", 4, 4);
  writePng(app.albumFolder("Beach") + "/b.png", 4, 4);
  std::filesystem::create_directories(app.albumFolder("Empty"));
  writePng(app.albumFolder("Trips") + "/t.png", 4, 4);

  Load all = load(true);
  EXPECT_EQ(all.calls, 1);
  ASSERT_TRUE(all.success);
  std::vector<std::string> names;
  for (const auto& album : all.albums) names.push_back(album->albumName);
  // The library lists the Camera Roll first, so reversed it comes last. The folder without photos
  // drops out.
  EXPECT_EQ(names, (std::vector<std::string>{"Trips", "Beach", "Camera Roll"}));
  EXPECT_FALSE(all.albums[0]->isDefaultAlbum);
  EXPECT_TRUE(all.albums[2]->isDefaultAlbum);
  EXPECT_EQ(all.albums[2]->assetNums, 2u);
  ASSERT_NE(all.albums[2]->coverImage, nullptr);

  // Photos stand newest first.
  const auto& rollPhotos = all.albums[2]->multiPhotoObjsArray;
  ASSERT_EQ(rollPhotos.size(), 2u);
  std::vector<services::ALAssetPtr> libraryOrder;
  all.albums[2]->group->enumerateAssetsUsingBlock([&](const services::ALAssetPtr& asset, std::size_t) {
    // ALAssetsGroup ends an enumeration with a null asset, which is left out here.
    if (asset) libraryOrder.push_back(asset);
  });
  // The second of two assets in library order is the first in the album object.
  EXPECT_EQ(rollPhotos[0]->myALAssetObj, libraryOrder[1]);
  EXPECT_NE(rollPhotos[0]->thumbImage, nullptr);

  Load roll = load(false);
  ASSERT_EQ(roll.albums.size(), 1u);
  EXPECT_TRUE(roll.albums[0]->isDefaultAlbum);
  EXPECT_EQ(manager.assetArray().size(), 1u);  // a load replaces the last one
}

TEST_F(AssetsLibraryManagerTest, RefusedAccessReportsOnceWithoutAlbums) {
  writePng(app.albumFolder("Camera Roll") + "/IMG_1.png", 4, 4);
  auto& device = services::PhotoLibraryDevice::shared();
  device.setAuthorizationStatus(services::ALAuthorizationStatus::Denied);
  Load denied = load(true);
  EXPECT_EQ(denied.calls, 1);
  EXPECT_FALSE(denied.success);
  EXPECT_TRUE(denied.albums.empty());

  // Here the refusal comes from the user's answer to the prompt and not from a stored status; it
  // too must be reported exactly once.
  device.setAuthorizationStatus(services::ALAuthorizationStatus::NotDetermined);
  device.setPromptAnswer(false);
  Load refused = load(true);
  EXPECT_EQ(refused.calls, 1);
  EXPECT_FALSE(refused.success);
}

TEST_F(AssetsLibraryManagerTest, RereadingAnAlbumFollowsItsFolder) {
  writePng(app.albumFolder("Camera Roll") + "/IMG_1.png", 4, 4);
  auto album = load(false).albums.at(0);
  writePng(app.albumFolder("Camera Roll") + "/IMG_2.png", 4, 4);
  // The group follows the folder at once, while the album object keeps its count of 1 until it is
  // read again.
  EXPECT_EQ(album->group->numberOfAssets(), 2u);
  EXPECT_EQ(album->assetNums, 1u);
  manager.createThePhotoObjsWithAlbumObj(*album);
  EXPECT_EQ(album->assetNums, 2u);
  EXPECT_EQ(album->multiPhotoObjsArray.size(), 2u);
}

TEST_F(AssetsLibraryManagerTest, SizeTextSwitchesToMegabytesAboveOneMegabyte) {
  // The boundary itself stays in kilobytes: 1048576 / 1024 gives "1024.0K", and one byte more
  // switches to "1.0M". The text has one decimal, so 1572864 / 1048576 gives "1.5M".
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0.0K"}, {1536, "1.5K"}, {1048576, "1024.0K"}, {1048577, "1.0M"}, {1572864, "1.5M"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(AssetsLibraryManager::sizeText(bytes), text) << bytes;
}

TEST_F(AssetsLibraryManagerTest, EstimateScalesWidePhotosAndAddsCameraPhotos) {
  sizedPhoto("a_wide.png", 4000, 3000000);
  sizedPhoto("b_narrow.png", 1000, 100000);
  auto photos = load(false).albums.at(0)->multiPhotoObjsArray;  // newest first: narrow, wide
  ASSERT_EQ(photos.size(), 2u);
  auto camera = std::make_shared<MultiPhotoObj>();
  camera->cameTakeImage = std::make_shared<uikit::UIImage>(servicestest::twoColourImage(2, 2, 0, 0));
  camera->originalImageSize = 50000;
  auto nothing = std::make_shared<MultiPhotoObj>();
  nothing->originalImageSize = 7777777;  // neither library nor camera photo: not counted

  // The wide photo counts for half its bytes, 1500000; the narrow one counts in full, 100000; the
  // camera photo adds 50000. Together that is 1650000.
  EXPECT_EQ(estimate({photos[0], photos[1], camera, nothing}), AssetsLibraryManager::sizeText(1650000));
  // The estimate also writes the scaled size back into each library photo's object, so callers see
  // the objects change.
  EXPECT_EQ(photos[1]->originalImageSize, 1500000);
  EXPECT_EQ(photos[0]->originalImageSize, 100000);
  // An empty list still gets an answer; a caller waiting for the block is not left hanging.
  EXPECT_EQ(estimate({}), "0.0K");
}

TEST_F(AssetsLibraryManagerTest, NarrowScreenPicturesGiveWayToTheFullResolution) {
  // EXIF 6: the full-resolution picture keeps its orientation, the screen
  // picture stands upright.
  servicestest::writeBytes(app.albumFolder("Camera Roll") + "/a_small.jpg",
                               servicestest::jpegWithOrientation(servicestest::twoColourImage(300, 200, 0, 0), 6));
  writePng(app.albumFolder("Camera Roll") + "/b_large.png", 700, 100);
  auto photos = load(false).albums.at(0)->multiPhotoObjsArray;  // large, small
  auto small = AssetsLibraryManager::getTrueImageWIthAsset(photos[1]->myALAssetObj, false);
  // The orientation tells which picture came back: the screen picture would stand upright, so
  // Right means the full resolution was used although it was not asked for.
  EXPECT_EQ(small->imageOrientation(), uikit::UIImageOrientation::Right);
  auto large = AssetsLibraryManager::getTrueImageWIthAsset(photos[0]->myALAssetObj, false);
  EXPECT_EQ(large->pixelWidth(), 700);
  auto full = AssetsLibraryManager::getTrueImageWIthAsset(photos[1]->myALAssetObj, true);
  // 300 is the stored width; the turn is only noted in the orientation and does not swap the
  // sides.
  EXPECT_EQ(full->pixelWidth(), 300);

  std::vector<services::ALAssetPtr> assets = {photos[0]->myALAssetObj};
  // With one asset only index 0 is valid. Both the negative index and the one just past the end
  // give null.
  EXPECT_EQ(AssetsLibraryManager::getTrueImageWithIndex(-1, assets), nullptr);
  EXPECT_EQ(AssetsLibraryManager::getTrueImageWithIndex(1, assets), nullptr);
  EXPECT_NE(AssetsLibraryManager::getTrueImageWithIndex(0, assets), nullptr);
}

}  // namespace
}  // namespace mediatest
