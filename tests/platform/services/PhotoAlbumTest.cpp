/*
 * Saves pictures to the photo album and checks the files written, their pixels and the error texts
 * reported. Each save reports through the main queue, so save() runs the loop before it looks at
 * the result.
 */
#include "platform/services/camera/PhotoAlbum.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/services/camera/AssetsLibrary.h"

namespace {

using foundation::FileManager;

class PhotoAlbumTest : public testing::Test {
 protected:
  // Gives nullopt when no report came, an empty string on success and the reason on failure, so a
  // lost report cannot pass for a success.
  std::optional<std::string> save(const uikit::UIImagePtr& image) {
    std::optional<std::string> result;
    services::UIImageWriteToSavedPhotosAlbum(image, [&](const std::string& error) { result = error; });
    EXPECT_FALSE(result) << "reported inside the call";
    foundation::RunLoop::main().runUntilIdle();
    return result;
  }

  supporttest::TestEnvironment environment;
};

TEST_F(PhotoAlbumTest, SavesAPngIntoTheAlbumFolder) {
  auto image = uikit::UIImage::imageWithColor(10, 20, 30, 255, {3, 2});
  EXPECT_EQ(save(image), std::string());
  // Saving the same picture again must add a second file and not replace the first.
  EXPECT_EQ(save(image), std::string());
  auto& album = services::PhotoAlbum::sharedAlbum();
  ASSERT_EQ(album.savedFiles().size(), 2u);
  auto saved = uikit::UIImage::imageWithContentsOfFile(
      FileManager::appendingPathComponent(album.folder(), album.savedFiles().front()));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->pixelAt(1, 1), image->pixelAt(1, 1));
}

TEST_F(PhotoAlbumTest, ReportsWhyItCouldNotSave) {
  EXPECT_EQ(save(nullptr), "no picture to save");
  // A file where the album folder should be.
  const std::string blocked = FileManager::appendingPathComponent(FileManager::homeDirectory(), "blocked");
  ASSERT_TRUE(FileManager::writeAtomically(blocked, foundation::Data{'x'}));
  // The parent of this path is a plain file, so no folder can be made under it.
  services::PhotoLibraryDevice::shared().setRootFolder(FileManager::appendingPathComponent(blocked, "library"));
  EXPECT_EQ(save(uikit::UIImage::imageWithColor(1, 2, 3, 255, {1, 1})), "the album cannot be opened");
}

}  // namespace
