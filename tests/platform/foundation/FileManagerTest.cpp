/*
 * Checks the home folders, file reading and writing, and bundle lookup against real files on disk.
 * Each test makes its own environment first, since every path is built from its home or bundle.
 * Failures come back as false, an empty result or an empty string, so the tests check return
 * values and then look at the disk.
 */
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/foundation/Bundle.h"
#include "tests/support/TestEnvironment.h"

using foundation::Bundle;
using foundation::Data;
using foundation::FileManager;
using supporttest::TestEnvironment;

TEST(FileManagerTest, HomeFoldersLiveUnderTheTestHome) {
  supporttest::TestEnvironment env;
  EXPECT_EQ(FileManager::homeDirectory(), env.home());
  EXPECT_EQ(FileManager::documentsDirectory(), env.home() + "/Documents");
  EXPECT_EQ(FileManager::cachesDirectory(), env.home() + "/Library/Caches");
  bool isDirectory = false;
  EXPECT_TRUE(FileManager::fileExistsAtPath(FileManager::documentsDirectory(), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(FileManager::appendingPathComponent("/a/", "/b"), "/a/b");
  EXPECT_EQ(Bundle::bundleIdentifier(), supporttest::TestEnvironment::kBundleIdentifier);
}

TEST(FileManagerTest, WritesAtomicallyAndReadsBack) {
  supporttest::TestEnvironment env;
  const std::string path = FileManager::appendingPathComponent(FileManager::documentsDirectory(), "f.bin");
  // The second write is shorter and must leave none of the first one's bytes behind.
  ASSERT_TRUE(FileManager::writeAtomically(path, Data{1, 2, 3}));
  ASSERT_TRUE(FileManager::writeAtomically(path, Data{4}, 0644));
  EXPECT_EQ(FileManager::contentsAtPath(path), (Data{4}));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that stat keeps in the same field.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Also shows that writing left no temporary file beside the target.
  EXPECT_EQ(FileManager::contentsOfDirectoryAtPath(FileManager::documentsDirectory()),
            std::vector<std::string>{"f.bin"});
  EXPECT_FALSE(FileManager::writeAtomically(env.home() + "/missing/f.bin", Data{1}));
  EXPECT_FALSE(FileManager::contentsAtPath(env.home() + "/missing/f.bin"));
  EXPECT_FALSE(FileManager::contentsAtPath(env.home())) << "a folder is not a file";
  // A folder's size is that of the files below it: here the one byte of f.bin, a level down.
  EXPECT_EQ(FileManager::sizeAtPath(env.home()), 1u);
  EXPECT_TRUE(FileManager::removeItemAtPath(FileManager::documentsDirectory()));
  EXPECT_FALSE(FileManager::fileExistsAtPath(path));
}

TEST(FileManagerTest, BundleResourcesStayInsideTheBundle) {
  supporttest::TestEnvironment env;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup.
  std::ofstream(Bundle::resourcePath() + "/config.json") << "{}";
  EXPECT_EQ(Bundle::pathForResource("config", "json"), Bundle::resourcePath() + "/config.json");
  EXPECT_EQ(Bundle::pathForResource("missing", "json"), "");
  std::ofstream(env.home() + "/secret.json") << "{}";
  EXPECT_EQ(Bundle::pathForResource("../secret", "json"), "");
  // An absolute name is refused too, not joined to the bundle's path.
  EXPECT_EQ(Bundle::pathForResource("/etc/passwd", ""), "");
}
