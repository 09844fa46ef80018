/*
 * Checks that user defaults reach their file and read back through a second instance opened on the
 * same path. The tests cover a writer killed after its sets, typed reads with removals, and a file
 * that cannot be parsed. Each creates its TestEnvironment before asking for any path.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/foundation/FileManager.h"
#include "tests/support/TestEnvironment.h"

using foundation::FileManager;
using supporttest::TestEnvironment;
using foundation::UserDefaults;
using foundation::Value;

TEST(UserDefaultsTest, SurvivesAChildKilledRightAfterASet) {
  supporttest::TestEnvironment env;
  const std::string path = UserDefaults::standardUserDefaults()->filePath();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UserDefaults defaults(path);
    defaults.setObject("LocalIDFAKey", "LocalIDFAKey");
    defaults.setInteger(15, "todayFirstActiveInPHP");
    char byte = 1;
    // The byte is sent only after both sets have returned, and the parent's read blocks until it
    // arrives, so the kill cannot come before them.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    // The child stays here until SIGKILL, so neither a destructor nor a normal exit can do the
    // saving; the parent confirms this with WIFSIGNALED.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  close(ready[0]);
  close(ready[1]);

  UserDefaults reopened(path);
  EXPECT_EQ(reopened.stringForKey("LocalIDFAKey"), "LocalIDFAKey");
  EXPECT_EQ(reopened.integerForKey("todayFirstActiveInPHP"), 15);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits, which must allow reading and writing by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileManager::contentsOfDirectoryAtPath(FileManager::preferencesDirectory()).size(), 1u)
      << "no temporary files are left behind";
}

TEST(UserDefaultsTest, TypedReadsAndRemoval) {
  supporttest::TestEnvironment env;
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject("7", "text");
  defaults->setObject(Value(Value::Array{foundation::Data{1, 2}}), "list");
  defaults->setBool(true, "flag");
  // A string is parsed when read as an integer, but is not turned into an array: arrayForKey gives
  // null for it.
  EXPECT_EQ(defaults->integerForKey("text"), 7);
  EXPECT_EQ(defaults->integerForKey("absent"), 0);
  EXPECT_TRUE(defaults->objectForKey("absent").isNull());
  EXPECT_TRUE(defaults->arrayForKey("text").isNull());
  EXPECT_EQ(defaults->arrayForKey("list")[0].dataValue(), (foundation::Data{1, 2}));
  EXPECT_TRUE(defaults->boolForKey("flag"));
  defaults->removeObjectForKey("text");
  // Storing a null value removes the key. With "text" removed as well, only "list" remains, hence
  // the count of 1 after reopening.
  defaults->setObject(Value(), "flag");
  EXPECT_TRUE(defaults->synchronize());

  UserDefaults reopened(defaults->filePath());
  EXPECT_TRUE(reopened.objectForKey("text").isNull());
  EXPECT_TRUE(reopened.objectForKey("flag").isNull());
  EXPECT_EQ(reopened.dictionaryRepresentation().count(), 1u);
}

TEST(UserDefaultsTest, UnreadableFileIsMovedAsideNotLost) {
  supporttest::TestEnvironment env;
  const std::string path = FileManager::appendingPathComponent(FileManager::preferencesDirectory(), "x.defaults");
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // UserDefaults opens it.
  std::ofstream(path) << "not a property list";
  UserDefaults defaults(path);
  EXPECT_TRUE(defaults.dictionaryRepresentation().dictionaryValue().empty());
  // A set after the failed load must not cost the original bytes, which are looked for under the
  // suffixed name.
  defaults.setInteger(1, "k");
  auto kept = FileManager::contentsAtPath(path + foundation::kCorruptFileSuffix);
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::string(kept->begin(), kept->end()), "not a property list");
}
