/*
 * Checks how the config manager loads, falls back, filters and saves its settings file, and how it
 * keeps the login record, without any network peer. Each test writes a config.json into a
 * temporary work or resource directory, or leaves both empty, then builds a manager through
 * initManager() and looks at the settings or the file on disk. Files must be written before that
 * call, because loading happens during set-up of the manager.
 */
#include "engine/runtime/VQConfigManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/runtime/VQDNSManager.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/TemporaryFolder.h"

namespace velquo {
namespace {

// Binary mode here and in writeFile keeps line ends as they are, so files can be compared byte for
// byte.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& content) {
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before a manager reads it.
  std::ofstream(path, std::ios::binary) << content;
}

class VQConfigManagerTest : public supporttest::VirtualTimeTest {
 protected:
  VQConfigManagerTest() {
    std::filesystem::create_directory(resourceDir());
    options_ = std::make_shared<VQChatConfigs>(resourceDir(), work_.path(), "org#app", 0);
  }
  std::string resourceDir() const { return resource_.path(); }
  std::string workConfig() const { return work_.path() + "/config.json"; }
  std::shared_ptr<VQConfigManager> initManager() {
    // No token store is given, as no test here fetches a token.
    auto manager = std::make_shared<VQConfigManager>(nullptr, options_);
    manager->init(options_);
    return manager;
  }

  supporttest::TemporaryFolder work_;
  supporttest::TemporaryFolder resource_;
  std::shared_ptr<VQChatConfigs> options_;
};

TEST_F(VQConfigManagerTest, CopiesTheResourceFileUnchangedWhenTheWorkDirectoryHasNone) {
  // The uneven spacing would be lost if the file were parsed and written out again, so equality
  // proves a plain copy.
  const std::string content = "{ \"dns_time\" :\"-1\",\n  \"flag\": true }\n";
  writeFile(resourceDir() + "/config.json", content);
  auto manager = initManager();
  EXPECT_EQ(readFile(workConfig()), content);
  std::string value;
  EXPECT_TRUE(manager->getConfigValue("flag", value));
  // A JSON true reads as the text "1".
  EXPECT_EQ(value, "1");
  EXPECT_NE(manager->dnsManager(), nullptr);
}

TEST_F(VQConfigManagerTest, KeepsSupportedMembersAndRewritesThemSortedAndIndented) {
  // Null, arrays and integers beyond 32 bits (4294967296 is 2^32) are dropped. For the repeated
  // "n" the later value, 8, wins.
  writeFile(workConfig(),
            "{\"z\":true,\"n\":7,\"f\":2.5,\"s\":\"text\",\"nul\":null,\"arr\":[1],\"big\":4294967296,"
            "\"n\":8}");
  auto manager = initManager();
  std::string value = "untouched";
  for (const char* dropped : {"nul", "arr", "big", "absent"}) {
    EXPECT_FALSE(manager->getConfigValue(dropped, value)) << dropped;
  }
  // A failed lookup leaves the output argument as it was.
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(manager->getConfigValue("n", value));
  EXPECT_EQ(value, "8");

  manager->setConfigValue("dns_time", "1767225600000");
  manager->saveConfigs();
  EXPECT_EQ(readFile(workConfig()),
            "{\n"
            "    \"dns_time\": \"1767225600000\",\n"
            "    \"f\": 2.5,\n"
            "    \"n\": 8,\n"
            "    \"s\": \"text\",\n"
            "    \"z\": true\n"
            "}");
  // The write went through a temporary file that is gone afterwards.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_.path()), {}), 1);
}

// A broken work file (for instance one cut short by a crash) counts as
// missing: the resource file is taken and replaces it.
TEST_F(VQConfigManagerTest, BrokenWorkFileIsTreatedAsMissing) {
  // Cut off in the middle of a string, so the text is not valid JSON.
  writeFile(workConfig(), "{\"dns_time\": \"17");
  writeFile(resourceDir() + "/config.json", "{\"origin\":\"resource\"}");
  auto manager = initManager();
  std::string value;
  EXPECT_TRUE(manager->getConfigValue("origin", value));
  EXPECT_EQ(readFile(workConfig()), "{\"origin\":\"resource\"}");
}

// A number too large for a double makes the file unreadable like any other
// JSON error, so no infinity is kept and written back as a broken file.
TEST_F(VQConfigManagerTest, NumberBeyondTheDoubleRangeMakesTheFileBroken) {
  // 10e308 equals 1e309 and, like 1e400, exceeds the largest double, about 1.8e308. Both spellings
  // are tried, and each pass rewrites both files, so nothing carries over from the pass before.
  for (const char* number : {"10e308", "1e400"}) {
    SCOPED_TRACE(number);
    writeFile(workConfig(), std::string("{\"f\":") + number + ",\"s\":\"work\"}");
    writeFile(resourceDir() + "/config.json", "{\"origin\":\"resource\"}");
    auto manager = initManager();
    std::string value;
    EXPECT_FALSE(manager->getConfigValue("f", value));
    EXPECT_TRUE(manager->getConfigValue("origin", value));
    manager->saveConfigs();
    // Only the resource's member is saved: the valid "s" beside the bad number is discarded with
    // the rest of the work file.
    EXPECT_EQ(readFile(workConfig()), "{\n    \"origin\": \"resource\"\n}");
  }
}

TEST_F(VQConfigManagerTest, NonObjectFileGivesNoSettingsButAServerList) {
  // This is valid JSON but has no named members, and an index such as "0" does not count as a
  // name.
  writeFile(workConfig(), "[1,2,3]");
  auto manager = initManager();
  std::string value;
  EXPECT_FALSE(manager->getConfigValue("0", value));
  EXPECT_NE(manager->dnsManager(), nullptr);
}

TEST_F(VQConfigManagerTest, SaveIntoAMissingDirectoryChangesNothing) {
  // Has to be replaced before initManager(), which builds the manager from options_. The parent
  // directory exists, but "gone" does not and must not be created by saving.
  options_ = std::make_shared<VQChatConfigs>("", work_.path() + "/gone", "org#app", 0);
  auto manager = initManager();
  manager->setConfigValue("k", 1);
  manager->saveConfigs();
  EXPECT_FALSE(std::filesystem::exists(work_.path() + "/gone"));
}

TEST_F(VQConfigManagerTest, OptionReadersFallBackToDefaults) {
  auto manager = initManager();
  EXPECT_EQ(manager->sdkVersion(), "3.1.1");
  EXPECT_EQ(manager->resource(), "mobile");
  // The manager shares the options object and reads it on each call, so changes made after init()
  // are seen.
  options_->sdkVersion = "3.1.3";
  options_->resource = "phone";
  EXPECT_EQ(manager->sdkVersion(), "3.1.3");
  EXPECT_EQ(manager->resource(), "phone");
}

TEST_F(VQConfigManagerTest, ClearLoginInfoEmptiesTheRecord) {
  auto manager = initManager();
  manager->setLoginInfo("alice", "pw");
  EXPECT_EQ(manager->loginUserName(), "alice");
  manager->clearLoginInfo();
  EXPECT_EQ(manager->loginUserName(), "");
  EXPECT_EQ(manager->loginInfo().password(), "");
  EXPECT_EQ(manager->loginInfo().token(), "");
}

// The password is copied under the record's lock, so a reader on another
// thread always sees one whole value that was written.
TEST_F(VQConfigManagerTest, LoginPasswordIsReadWhileTheRecordChanges) {
  auto manager = initManager();
  // The two values differ in length and letter, so a mixture of them would equal neither.
  const std::string first(64, 'a');
  const std::string second(80, 'b');
  manager->setLoginInfo("alice", first);
  EXPECT_EQ(manager->loginPassword(), first);
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) manager->setLoginInfo(i % 2 ? "alice" : "bob", i % 2 ? first : second);
  });
  int torn = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string password = manager->loginPassword();
    // Either password is a correct answer at any moment; only a value that matches neither counts.
    if (password != first && password != second) ++torn;
  }
  // Joining before the record is cleared matters: a writer still running could set a password
  // again and spoil the last check.
  writer.join();
  EXPECT_EQ(torn, 0);
  manager->clearLoginInfo();
  EXPECT_EQ(manager->loginPassword(), "");
}

}  // namespace
}  // namespace velquo
