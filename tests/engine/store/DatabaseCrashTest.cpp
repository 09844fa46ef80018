#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StoreFixture.h"

namespace velquo {
namespace {

using test::sqlValue;

constexpr int kBatchSize = 2000;
constexpr int kBatchesBeforeKill = 3;

VQMessageList batch(int number) {
  VQMessageList messages;
  for (int i = 0; i < kBatchSize; ++i) {
    messages.push_back(
        test::StoreTest::textMessage("b" + std::to_string(number) + "-" + std::to_string(i), "bob",
                                     "bob", number * 100000 + i, std::string(200, 'x')));
  }
  return messages;
}

// Stores batches forever, reporting each committed batch number on the pipe.
[[noreturn]] void insertUntilKilled(const std::string& work, int reportFd) {
  auto store = std::make_shared<VQDatabase>(
      std::make_shared<VQPathUtil>(work, work + "/log", work + "/appdata"));
  if (store->open("crash").code != 0) _exit(2);
  for (int number = 0;; ++number) {
    if (!store->insertMessages(batch(number))) _exit(3);
    if (write(reportFd, &number, sizeof number) != sizeof number) _exit(4);
  }
}

class DatabaseCrashTest : public test::StoreTest {};

TEST_F(DatabaseCrashTest, AKillInTheMiddleOfABatchLosesOrKeepsItWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    insertUntilKilled(dir.path(), fds[1]);
  }
  close(fds[1]);
  int committed = -1;
  for (int i = 0; i < kBatchesBeforeKill; ++i) {
    ASSERT_EQ(read(fds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
  }
  // The child has started the next batch by now.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  ASSERT_EQ(store->open("crash").code, 0);
  EXPECT_EQ(sqlValue(dbPath("crash"), "PRAGMA integrity_check"), "ok");
  for (int number = 0; number <= committed + 2; ++number) {
    const std::string rows =
        sqlValue(dbPath("crash"), "SELECT count(*) FROM message WHERE msgid LIKE 'b" +
                                      std::to_string(number) + "-%'");
    if (number <= committed) {
      EXPECT_EQ(rows, std::to_string(kBatchSize)) << "batch " << number;
    } else {
      EXPECT_TRUE(rows == "0" || rows == std::to_string(kBatchSize))
          << "batch " << number << ": " << rows;
    }
  }
  EXPECT_TRUE(store->loadMessage("b0-0"));
}

}  // namespace
}  // namespace velquo
