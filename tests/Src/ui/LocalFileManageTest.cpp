/*
 * Runs the file helpers on real files below the test environment's home folder. Each test asks the
 * helper for a sandbox path, creates the folder, fills it through writeFile and then compares
 * sizes, names or existence with what it wrote.
 */
#include "Src/ui/LocalFileManage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/foundation/FileManager.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The folder has to exist already, as the stream does not create it and a failed open goes
// unreported. The temporary stream closes at the end of the statement, so the size on disk is
// final for the next line.
void writeFile(const std::string& path, std::size_t bytes) { std::ofstream(path) << std::string(bytes, 'x'); }

class LocalFileManageTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, and so is this environment.
  supporttest::TestEnvironment env_;
};

TEST_F(LocalFileManageTest, SandboxPathsCreateAndDelete) {
  EXPECT_EQ(LocalFileManage::getPathInsideDocumentsFolder("a.sqlite"), env_.home() + "/Documents/a.sqlite");
  EXPECT_EQ(LocalFileManage::getPathInsideLibraryCachesFolder("img"), env_.home() + "/Library/Caches/img");

  std::string folder = LocalFileManage::getPathInsideLibraryCachesFolder("x/y/z");
  EXPECT_FALSE(LocalFileManage::isExistFile(folder));
  // None of x, y and z exists yet, so this call has to make the missing parents too.
  LocalFileManage::createFolder(folder);
  EXPECT_TRUE(LocalFileManage::isExistFile(folder));
  writeFile(folder + "/f.txt", 3);
  LocalFileManage::createFolder(folder);  // something exists: left as it is
  EXPECT_TRUE(LocalFileManage::isExistFile(folder + "/f.txt"));
  // Deleting the top folder takes y, z and the file in them along.
  LocalFileManage::deleteFile(LocalFileManage::getPathInsideLibraryCachesFolder("x"));
  EXPECT_FALSE(LocalFileManage::isExistFile(folder));
  LocalFileManage::deleteFile(folder);  // nothing there: nothing happens
}

TEST_F(LocalFileManageTest, Sizes) {
  std::string root = LocalFileManage::getPathInsideDocumentsFolder("cache");
  LocalFileManage::createFolder(root + "/sub");
  writeFile(root + "/a.bin", 100);
  writeFile(root + "/sub/b.bin", 1000);
  ASSERT_EQ(::symlink((root + "/a.bin").c_str(), (root + "/link").c_str()), 0);

  EXPECT_EQ(LocalFileManage::fileSizeAtPath(root + "/a.bin"), 100u);
  EXPECT_EQ(LocalFileManage::fileSizeAtPath(root + "/missing"), 0u);
  // A link's own size is normally the length of the path it holds, so this expects the path to
  // a.bin to be shorter than 100 bytes.
  EXPECT_LT(LocalFileManage::fileSizeAtPath(root + "/link"), 100u);  // the link itself, not its target
  std::uint64_t folder = LocalFileManage::folderSizeAtPath(root);
  // The total also counts the subfolder's own entry and the link. Both are measured here because a
  // directory's size differs between file systems; the entry of the root folder itself is not
  // counted.
  std::uint64_t entries = 100 + 1000 + LocalFileManage::fileSizeAtPath(root + "/sub") +
                          LocalFileManage::fileSizeAtPath(root + "/link");
  EXPECT_EQ(folder, entries);
  EXPECT_EQ(LocalFileManage::folderSizeAtPath(root + "/missing"), 0u);

  EXPECT_FLOAT_EQ(LocalFileManage::bytesTransformToM(3 * 1024.0f * 1024.0f), 3.0f);
  EXPECT_FLOAT_EQ(LocalFileManage::bytesTransformToG(1024.0f * 1024.0f * 1024.0f), 1.0f);
  EXPECT_GT(LocalFileManage::totalDiskSpace(), 0.0f);
  EXPECT_LE(LocalFileManage::freeDiskSpace(), LocalFileManage::totalDiskSpace());
  EXPECT_FLOAT_EQ(LocalFileManage::getProgress(200, 50), 0.25f);
  // A total of zero gives 0, where a plain division of 0 by 0 would give NaN.
  EXPECT_FLOAT_EQ(LocalFileManage::getProgress(0, 0), 0.0f);
}

TEST_F(LocalFileManageTest, NamesAndListings) {
  struct Case {
    const char* url;
    std::optional<std::string> name;
  };
  // Only the last extension is cut and percent escapes are decoded. A name without an extension,
  // one equal to its extension, and a bare file name without a scheme all give nothing.
  const Case names[] = {
      {"file:///var/mobile/photo.jpg", "photo"},
      {"file:///tmp/a.jpg.txt", "a.jpg"},
      {"file:///tmp/my%20clip.amr", "my clip"},
      {"file:///tmp/noextension", std::nullopt},
      {"file:///tmp/jpg.jpg", std::nullopt},
      {"photo.jpg", std::nullopt},
  };
  for (const Case& c : names) EXPECT_EQ(LocalFileManage::getTrueFileName(c.url), c.name) << c.url;

  EXPECT_EQ(LocalFileManage::getFolderOfTheFile("/tmp/a/b.png"), "/tmp/a");
  EXPECT_EQ(LocalFileManage::getFolderOfTheFile("b.png"), std::nullopt);
  // A path without a leading folder counts as lying in the main bundle, an absolute one does not.
  EXPECT_TRUE(LocalFileManage::thePathIsMainBundleOrNot("a.png"));
  EXPECT_FALSE(LocalFileManage::thePathIsMainBundleOrNot("/tmp/a.png"));

  std::string folder = LocalFileManage::getPathInsideDocumentsFolder("pics");
  LocalFileManage::createFolder(folder + "/inner.jpg.d");
  // The match looks for ".jpg" anywhere in the name and minds case: a.jpg.txt and the folder
  // inner.jpg.d are listed, while "jpg" without a dot and c.JPG are not.
  for (const char* file : {"a.jpg", "a.jpg.txt", "b.png", "jpg", "c.JPG"}) writeFile(folder + "/" + file, 1);
  auto listed = LocalFileManage::getFileNameInFolderPath(folder, "jpg", false);
  // A directory is read in no fixed order, so the names are sorted before the comparison.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.jpg", "a.jpg.txt", "inner.jpg.d"}));
  auto full = LocalFileManage::getFileNameInFolderPath(folder, "png", true);
  EXPECT_EQ(full, (std::vector<std::string>{folder + "/b.png"}));
  EXPECT_TRUE(LocalFileManage::getFileNameInFolderPath(folder + "/missing", "jpg", false).empty());
}

}  // namespace
