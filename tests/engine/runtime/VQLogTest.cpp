/*
 * Drives the process-wide log into a temporary folder and checks the files it leaves: line format,
 * level filter, masking of secrets, rotation and packing into an archive. Each test points the one
 * shared log at its own folder and fixes the clock, so that time stamps and file names can be
 * compared exactly. Lines are written through streams and must be flushed before a file is read.
 * File naming and the compressor are also tested on their own, without the log instance.
 */
#include "engine/runtime/VQLog.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace velquo {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  std::string out;
  char buffer[4096];
  // gzread() returns the number of unpacked bytes, 0 at the end and a negative value on error, so
  // the loop stops in either case.
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  gzclose(file);
  return out;
}

// Sorting makes positions predictable: '.' comes before '_', so velquo.log precedes the dated
// files.
std::vector<std::string> sortedLogFiles() {
  auto names = VQLog::getInstance().listLogFiles();
  std::sort(names.begin(), names.end());
  return names;
}

class VQLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2026-06-03 01:05:07.042 UTC, 09:05:07.042 in the environment's zone
    // (Asia/Shanghai, eight hours east of UTC).
    environment.clock().setNow(1780448707.042);
    // The log outlives each test, so the level must be set back here; one of the tests raises it
    // to 1.
    log().setLogLevel(0);
    log().setLogPath(dir.path());
  }
  // Writes out what is pending while the folder still exists, since the members are destroyed
  // after this runs.
  void TearDown() override { log().flush(); }
  static VQLog& log() { return VQLog::getInstance(); }
  std::string current() { return readFile(dir.path() + "/velquo.log"); }

  supporttest::TestEnvironment environment;
  supporttest::TemporaryFolder dir;
};

TEST_F(VQLogTest, LinePrefixIsLocalTimeWithoutPadding) {
  // The hour, minute and second show as 9:5:7 and the 42 milliseconds as 42, all without leading
  // zeros; true prints as 1.
  log().infoStream() << "hello " << 42 << ' ' << true;
  log().flush();
  EXPECT_EQ(current(), "[2026/6/3 9:5:7:42]: hello 42 1\n");
}

TEST_F(VQLogTest, DebugLinesFollowTheLevel) {
  // Level 1 silences debug lines only; info and error lines still have to appear.
  log().setLogLevel(1);
  log().debugStream() << "hidden";
  // A suppressed stream reports itself closed, so a caller can find out before composing an
  // expensive line.
  EXPECT_FALSE(log().debugStream().isOpen());
  log().infoStream() << "info";
  log().errorStream() << "error";
  log().setLogLevel(0);
  log().debugStream() << "shown";
  log().flush();
  std::string text = current();
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("]: info\n"), std::string::npos);
  EXPECT_NE(text.find("]: error\n"), std::string::npos);
  EXPECT_NE(text.find("]: shown\n"), std::string::npos);
}

TEST_F(VQLogTest, TokensNeverReachTheFile) {
  log().infoStream() << "header Authorization:Bearer abc.def-123 sent";
  log().infoStream() << "login text $t$SECRETTOKEN";
  // Two secrets in JSON form on one line, with a harmless field between them that must survive the
  // masking.
  log().infoStream() << R"(reply {"access_token":"TOKEN2","expires_in":1} body {"password":"PW3"})";
  log().flush();
  std::string text = current();
  EXPECT_EQ(text.find("TOKEN2"), std::string::npos);
  EXPECT_EQ(text.find("PW3"), std::string::npos);
  EXPECT_NE(text.find(R"("expires_in":1)"), std::string::npos);
  EXPECT_EQ(text.find("abc.def-123"), std::string::npos);
  EXPECT_EQ(text.find("SECRETTOKEN"), std::string::npos);
  // Masking ends with the token, so the words after it stay readable.
  EXPECT_NE(text.find(" sent"), std::string::npos);
}

// A long line composed on the log's own thread keeps the time of the call,
// its place before later lines, and the masking of every line.
TEST_F(VQLogTest, LineComposedLaterKeepsItsTimePlaceAndMasking) {
  // Written by the callback, which runs on another thread; it may be read only after the flush has
  // waited for that line.
  std::thread::id composer;
  log().addLineLater([&composer] {
    composer = std::this_thread::get_id();
    return std::string("page login text $t$SECRETTOKEN");
  });
  // Moves the clock after the call but before the flush, so a time taken when the line is composed
  // could show up as 9:5:9 instead of 9:5:7.
  environment.clock().advance(2);
  log().infoStream() << "after";
  log().flush();
  const std::string text = current();
  EXPECT_EQ(text.rfind("[2026/6/3 9:5:7:42]: page login text $t$", 0), 0u) << text;
  EXPECT_EQ(text.find("SECRETTOKEN"), std::string::npos);
  EXPECT_NE(text.find("\n[2026/6/3 9:5:9:42]: after\n"), std::string::npos) << text;
  EXPECT_NE(composer, std::this_thread::get_id());
}

TEST_F(VQLogTest, RecreatesDeletedCurrentFile) {
  log().infoStream() << "first";
  log().flush();
  // Deletes the file behind the log's back. The next line must go to a new file at the same path,
  // not to the removed one.
  VQUtils::removePath(dir.path() + "/velquo.log");
  log().infoStream() << "second";
  log().flush();
  EXPECT_EQ(current(), "[2026/6/3 9:5:7:42]: second\n");
}

TEST_F(VQLogTest, RotatesPastLimitAndKeepsThreeDatedFiles) {
  // An existing 1 MiB file counts toward the limit.
  const std::string big(1 << 20, 'x');
  {
    std::ofstream existing(dir.path() + "/velquo.log", std::ios::binary);
    existing << big;
  }
  // Setting the same path again makes the log take up the file just placed there, along with its
  // size.
  log().setLogPath(dir.path());
  // The names of this file and of the folder below begin like log files, to show that the clean-up
  // of old logs leaves them alone.
  std::ofstream(dir.path() + "/velquoDB.keep") << "not a log file";
  VQUtils::makeDirectory(dir.path() + "/velquoDB");

  const std::string chunk(100000, 'a');
  int lines = 0;
  // Each line takes 100022 bytes with its prefix and line end. From 1048576 bytes, eleven lines
  // pass 2097152; without counting the existing file it would take 21. The bound of 100 ends the
  // loop if no rotation happens.
  while (sortedLogFiles().size() < 2 && lines < 100) {
    log().infoStream() << chunk;
    log().flush();
    ++lines;
  }
  // About 1 MiB of lines rotated the preloaded file, not 2 MiB.
  EXPECT_LE(lines, 12);
  auto names = sortedLogFiles();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "velquo.log");
  EXPECT_EQ(names[1], "velquo_2026-06-03_09-05-07.log");
  // The line that crossed the limit stayed in the old file.
  EXPECT_GT(VQUtils::fileSize(dir.path() + "/" + names[1]), 0x1fffff);
  // The new current file is created by the rotation itself, before there is any line for it.
  EXPECT_EQ(VQUtils::fileSize(dir.path() + "/velquo.log"), 0);

  // Four more rotations within the same second: a counter avoids clashes,
  // and only the three names that sort last remain.
  VQTunables small;
  // Any line is longer than 10 bytes, so every one written from here on triggers a rotation.
  small.logRotateBytes = 10;
  VQTunables::set(small);
  for (int i = 0; i < 4; ++i) log().infoStream() << "rotate me " << i;
  log().flush();
  names = sortedLogFiles();
  // The plain dated name is taken, so the four lines end up in _001 to _004. The plain name sorts
  // before the numbered ones and is removed first, followed by _001.
  EXPECT_EQ(names, (std::vector<std::string>{"velquo.log", "velquo_2026-06-03_09-05-07_002.log",
                                             "velquo_2026-06-03_09-05-07_003.log",
                                             "velquo_2026-06-03_09-05-07_004.log"}));
  EXPECT_NE(readFile(dir.path() + "/velquo_2026-06-03_09-05-07_004.log").find("rotate me 3"),
            std::string::npos);
  EXPECT_TRUE(VQUtils::isDirectory(dir.path() + "/velquoDB"));
  EXPECT_TRUE(VQUtils::fileExists(dir.path() + "/velquoDB.keep"));
}

TEST_F(VQLogTest, ArchivePacksEachLogFileBehindItsSeparator) {
  log().infoStream() << "current line";
  log().flush();
  // The length of 9 keeps the zero byte inside the content, which the packing must carry over
  // unchanged.
  std::ofstream(dir.path() + "/velquo_2026-01-01_00-00-00.log", std::ios::binary) << std::string("old\0bytes", 9);
  std::ofstream(dir.path() + "/other.txt") << "not packed";

  // The name is relative to the log folder, and the full path is returned.
  std::string archive = log().compressLogFiles("log1767225600000.gz");
  EXPECT_EQ(archive, dir.path() + "/log1767225600000.gz");
  std::string packed = gunzip(archive);

  std::string expected;
  // Uses the unsorted list on purpose, as the archive follows the order in which the log lists its
  // files. The archive's own name is not a log name and does not appear in it.
  for (const auto& name : log().listLogFiles()) {
    std::string path = dir.path() + "/" + name;
    expected += "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n" + readFile(path);
  }
  EXPECT_EQ(packed, expected);
  EXPECT_NE(packed.find(std::string("old\0bytes", 9)), std::string::npos);
  EXPECT_EQ(packed.find("not packed"), std::string::npos);
}

TEST(VQLogFileNameTest, OnlyTheLogsOwnNamesCount) {
  struct Case {
    const char* name;
    bool isLog;
  } cases[] = {
      {"velquo.log", true},
      {"velquo_2026-06-03_09-05-07.log", true},
      {"velquo_2026-06-03_09-05-07_012.log", true},
      {"velquoDB", false},
      {"velquo.log.bak", false},
      {"myvelquo.log", false},
      {"velquo_2026-6-3_9-5-7.log", false},
      {"log1767225600000.gz", false},
  };
  // A name counts only if it matches in full: date parts need two digits, the optional counter has
  // three, and nothing may stand before or after.
  for (const auto& c : cases) EXPECT_EQ(VQLog::isLogFileName(c.name), c.isLog) << c.name;
}

TEST(VQFileCompressorTest, MissingSourceOrClosedArchiveFails) {
  supporttest::TemporaryFolder dir;
  VQFileCompressor compressor;
  std::ofstream(dir.path() + "/src") << "data";
  EXPECT_FALSE(compressor.compressFile(dir.path() + "/src"));  // nothing open
  ASSERT_TRUE(compressor.open(dir.path() + "/a.gz"));
  // A missing source fails without spoiling the archive: the final comparison finds no separator
  // for it.
  EXPECT_FALSE(compressor.compressFile(dir.path() + "/missing"));
  EXPECT_TRUE(compressor.compressFile(dir.path() + "/src"));
  // Closing completes the gzip data, so it has to come before the archive is read back.
  compressor.close();
  EXPECT_EQ(gunzip(dir.path() + "/a.gz"), "\n\n<<<<<<<<<<File: " + dir.path() + "/src >>>>>>>>>>\n\ndata");
}

}  // namespace
}  // namespace velquo
