/*
 * Pins down the edge cases of the string, number, random, file and clock helpers, then the folder
 * layout that VQPathUtil builds below a work directory. The file tests use real files in a
 * temporary folder. The path tests rely on fileExists and isDirectory to see what was created, so
 * a fault in those helpers shows up there too.
 */
#include "engine/runtime/VQUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/runtime/VQPathUtil.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace velquo {
namespace {

using Pieces = std::vector<std::string>;

// Each delimiter character splits by itself, so "a;b,c" with ",;" gives three pieces. Empty pieces
// are kept wherever they occur: "a,b," ends in an empty one. Without delimiters the text comes
// back whole.
TEST(VQUtilsTest, SplitTable) {
  struct Case {
    std::string text, delimiters;
    Pieces expected;
  } cases[] = {
      {"a,b,", ",", {"a", "b", ""}},
      {",a", ",", {"", "a"}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b", "", {"a,b"}},
      {"abc", ",", {"abc"}},
  };
  for (const auto& c : cases) {
    // Old content must be replaced, not appended to.
    Pieces out = {"stale"};
    VQUtils::split(c.text, c.delimiters, out);
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // Empty text is the exception: the output is left as it was, so a caller reusing a vector still
  // sees its earlier pieces.
  Pieces kept = {"kept"};
  VQUtils::split("", ",", kept);
  EXPECT_EQ(kept, Pieces{"kept"});
}

TEST(VQUtilsTest, TrimAndUserNames) {
  EXPECT_EQ(VQUtils::trim(" \tname\r\n"), "name");
  // Form feed is not trimmed, although the standard isspace counts it as white space; the vertical
  // tab in the next case is.
  EXPECT_EQ(VQUtils::trim("\fname\f"), "\fname\f");
  EXPECT_EQ(VQUtils::trim(" \t\v "), "");
  EXPECT_EQ(VQUtils::toLower("AbC-9"), "abc-9");

  EXPECT_FALSE(VQUtils::isValidUserName(""));
  EXPECT_FALSE(VQUtils::isValidUserName("a b"));
  EXPECT_FALSE(VQUtils::isValidUserName("caf\xc3\xa9"));
  EXPECT_FALSE(VQUtils::isValidUserName("a/b"));
  EXPECT_TRUE(VQUtils::isValidUserName("Abc-1.2_x"));
}

TEST(VQUtilsTest, NumbersAndJidNames) {
  // Leading blanks are skipped and reading stops at the first character that is no digit. The
  // value does not fit 32 bits, so a narrower conversion would fail here.
  EXPECT_EQ(VQUtils::stringToInt64("  -9000000000xyz"), -9000000000LL);
  EXPECT_EQ(VQUtils::stringToInt64("abc"), 0);
  EXPECT_EQ(VQUtils::int64ToString(-9000000000LL), "-9000000000");
  EXPECT_EQ(VQUtils::intToString(-7), "-7");

  // Both ends are cut: the key with its underscore in front, and everything from the at sign on. A
  // key that does not match leaves the front alone, as in the next case.
  EXPECT_EQ(VQUtils::userNameFromJid("k_u@d/r", "k"), "u");
  EXPECT_EQ(VQUtils::userNameFromJid("x@d", "missing"), "x");
  EXPECT_EQ(VQUtils::userNameFromJid("k_u", "k"), "u");
  EXPECT_EQ(VQUtils::userNameFromJid("", "k"), "");
  EXPECT_EQ(VQUtils::userNameFromJid("k", "k"), "");
}

TEST(VQUtilsTest, RandomStaysInRangeAndVariesWithinOneSecond) {
  // About 181 different values are expected from 200 even draws out of 1000, so the floor of 100
  // leaves ample room for chance.
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    int value = VQUtils::random(1000);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 1000);
    seen.insert(value);
  }
  // Re-seeding from the time on every call would give one value only.
  EXPECT_GT(seen.size(), 100u);
  EXPECT_EQ(VQUtils::random(1), 0);
  // A plain remainder would divide by zero for this bound.
  EXPECT_EQ(VQUtils::random(0), 0);
}

TEST(VQUtilsTest, SecretsAreMasked) {
  std::string masked = VQUtils::maskSecret("s3cr3t-token");
  EXPECT_EQ(masked.find("s3cr3t"), std::string::npos);
  EXPECT_NE(masked, VQUtils::maskSecret(""));
}

TEST(VQUtilsTest, PathPieces) {
  EXPECT_EQ(VQUtils::fileNameFromPath("a/b\\c.txt"), "c.txt");
  EXPECT_EQ(VQUtils::fileNameFromPath("dir/"), "");
  EXPECT_EQ(VQUtils::fileNameFromPath("c.txt"), "c.txt");
  EXPECT_EQ(VQUtils::directoryFromPath("c.txt"), "");
  // A file in the root gives the same empty answer as a bare file name, so callers cannot tell the
  // two apart.
  EXPECT_EQ(VQUtils::directoryFromPath("/c.txt"), "");
  EXPECT_EQ(VQUtils::directoryFromPath("a\\b/c.txt"), "a\\b");
}

TEST(VQUtilsTest, FileHelpersOnRealFiles) {
  supporttest::TemporaryFolder dir;
  const std::string file = dir.path() + "/f.txt";
  EXPECT_FALSE(VQUtils::fileExists(file));
  // A missing file and, further down, a folder both report 0, so a zero size does not prove that
  // an empty file exists.
  EXPECT_EQ(VQUtils::fileSize(file), 0);
  // The unnamed stream is destroyed at the end of the statement, which writes the text out before
  // the size is read.
  std::ofstream(file) << "12345";
  EXPECT_TRUE(VQUtils::fileExists(file));
  EXPECT_FALSE(VQUtils::isDirectory(file));
  EXPECT_EQ(VQUtils::fileSize(file), 5);
  EXPECT_EQ(VQUtils::fileSize(dir.path()), 0);

  EXPECT_FALSE(VQUtils::moveFile(dir.path() + "/missing", dir.path() + "/x"));
  EXPECT_TRUE(VQUtils::moveFile(file, dir.path() + "/g.txt"));

  const std::string tree = dir.path() + "/t";
  VQUtils::makeDirectory(tree);
  VQUtils::makeDirectory(tree + "/sub");
  std::ofstream(tree + "/sub/leaf") << "x";
  EXPECT_TRUE(VQUtils::removePath(tree));
  EXPECT_FALSE(VQUtils::fileExists(tree));
  EXPECT_FALSE(VQUtils::removePath(tree));
}

TEST(VQUtilsTest, CurrentDateStringHasNoPadding) {
  supporttest::TestEnvironment environment;
  // 2026-06-03 01:05:07 UTC, 09:05:07 in the environment's zone (eight hours east).
  environment.clock().setNow(1780448707.0);
  // Without leading zeros these strings do not sort by time: "2026/10/1" comes before "2026/6/3".
  EXPECT_EQ(VQUtils::currentDateString(), "2026/6/3 9:5:7");
  EXPECT_EQ(VQUtils::currentTimeMillis(), 1780448707000LL);
}

TEST(VQPathUtilTest, DefaultLayoutIsCreatedBelowWorkDirectory) {
  supporttest::TemporaryFolder dir;
  // Empty log and data arguments select the default folders, which the constructor creates.
  VQPathUtil paths(dir.path(), "", "");
  EXPECT_EQ(paths.logPath(), dir.path() + "/velquoLog");
  EXPECT_TRUE(VQUtils::isDirectory(dir.path() + "/velquoLog"));
  EXPECT_TRUE(VQUtils::isDirectory(dir.path() + "/appdata"));

  EXPECT_EQ(paths.userDatabasePath("alice"), dir.path() + "/velquoDB/alice.db");
  EXPECT_TRUE(VQUtils::isDirectory(dir.path() + "/velquoDB"));

  // Asking for the path also creates the folders for both names.
  EXPECT_EQ(paths.appDataPath("alice", "bob"), dir.path() + "/appdata/alice/bob");
  EXPECT_TRUE(VQUtils::isDirectory(dir.path() + "/appdata/alice/bob"));
}

TEST(VQPathUtilTest, ExplicitDirectoriesAreNotCreated) {
  supporttest::TemporaryFolder dir;
  // Directories given by the caller are used as they stand, and neither they nor the default log
  // folder are created.
  VQPathUtil paths(dir.path(), dir.path() + "/logs", dir.path() + "/data");
  EXPECT_EQ(paths.logPath(), dir.path() + "/logs");
  EXPECT_FALSE(VQUtils::fileExists(dir.path() + "/logs"));
  EXPECT_FALSE(VQUtils::fileExists(dir.path() + "/data"));
  EXPECT_FALSE(VQUtils::fileExists(dir.path() + "/velquoLog"));
}

TEST(VQPathUtilTest, OutsideNamesCannotLeaveTheirFolder) {
  supporttest::TemporaryFolder dir;
  VQPathUtil paths(dir.path(), "", "");
  // Slashes become underscores, and a name that is exactly ".." gets one in front: "a/../../b"
  // turns into "a_.._.._b" and ".." into "_..".
  EXPECT_EQ(paths.appDataPath("..", "a/../../b"), dir.path() + "/appdata/_../a_.._.._b");
  EXPECT_EQ(paths.userDatabasePath("../x"), dir.path() + "/velquoDB/.._x.db");
}

}  // namespace
}  // namespace velquo
