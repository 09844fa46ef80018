#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "StoreFixture.h"
#include "tests/support/Timeouts.h"

// The kill tests fork a child that opens a store, which starts the store's
// checkpoint thread. ThreadSanitizer kills such a child when the parent had
// other threads at the fork, which it has when the tests before these ran in
// the same program. The child runs only store code and is killed; the parent
// waits for it.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }

namespace velquo {
namespace {

using enginetest::sqlValue;

constexpr int kBatchSize = 2000;
constexpr int kRoundsBeforeKill = 3;
// Rounds the child prepares before it starts (more than it can reach).
constexpr int kPreparedRounds = kRoundsBeforeKill + 4;

VQMessageList batch(int number) {
  VQMessageList messages;
  for (int i = 0; i < kBatchSize; ++i) {
    messages.push_back(
        enginetest::StoreTest::textMessage("b" + std::to_string(number) + "-" + std::to_string(i), "bob",
                                     "bob", number * 100000 + i, std::string(200, 'x')));
  }
  return messages;
}

VQVector<std::string> blackList(int round) {
  VQVector<std::string> names;
  const std::string prefix = round % 2 ? "odd" : "even";
  for (int i = 0; i < kBatchSize; ++i) names.items.push_back(prefix + std::to_string(i));
  return names;
}

class DatabaseCrashTest : public enginetest::StoreTest {
 protected:
  using Round = std::function<bool(VQDatabase&, int)>;

  // Runs `round` in a child on its own store, round after round, the start
  // of each reported on a pipe. Once the round after kRoundsBeforeKill
  // finished ones starts, `beforeKill` runs and the child is killed with
  // SIGKILL, inside that round. Returns the last round that finished.
  int killMidRound(
      const Round& round, const std::function<void()>& beforeKill = [] {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The fixture's store is closed while the child runs: the child is forked
    // from a process without the store's checkpoint thread, as a fork wants.
    store->close();
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      VQDatabase childStore(pathUtil);
      if (childStore.open("crash").code != 0) _exit(2);
      for (int number = 0; number < kPreparedRounds; ++number) {
        if (write(fds[1], &number, sizeof number) != sizeof number) _exit(4);
        if (!round(childStore, number)) _exit(3);
      }
      _exit(5);
    }
    close(fds[1]);
    int started = -1;
    for (int i = 0; i <= kRoundsBeforeKill; ++i) {
      EXPECT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    }
    beforeKill();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(store->open("crash").code, 0);
    EXPECT_EQ(sqlValue(dbPath("crash"), "PRAGMA integrity_check"), "ok");
    return started - 1;
  }
};

TEST_F(DatabaseCrashTest, AKillInTheMiddleOfABatchLosesOrKeepsItWhole) {
  std::vector<VQMessageList> batches;
  for (int number = 0; number < kPreparedRounds; ++number) batches.push_back(batch(number));
  const int committed = killMidRound(
      [&](VQDatabase& childStore, int number) { return childStore.insertMessages(batches[number]); });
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

// Regression: saving the blacklist replaces it whole or not at all. The child
// is killed as soon as a reader sees the list differ from the last whole one.
TEST_F(DatabaseCrashTest, AKillWhileSavingTheBlacklistLeavesOneWholeList) {
  std::vector<VQVector<std::string>> lists;
  for (int round = 0; round < kPreparedRounds; ++round) lists.push_back(blackList(round));
  killMidRound(
      [&](VQDatabase& childStore, int round) {
        childStore.saveBlackList(lists[round]);
        return true;
      },
      [&] {
        sqlite3* reader = nullptr;
        sqlite3_open_v2(dbPath("crash").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* unchanged = nullptr;
        sqlite3_prepare_v2(reader,
                           "SELECT count(*) = 2000 AND min(username) LIKE 'even%' FROM blacklist",
                           -1, &unchanged, nullptr);
        // Reads as fast as it can, to catch the list mid-write; the limit
        // (a count of reads ran out under ThreadSanitizer before the slower
        // child wrote) is reached only when the child never writes.
        const auto deadline = std::chrono::steady_clock::now() + supporttest::kBulkLimit;
        while (std::chrono::steady_clock::now() < deadline) {
          const bool same =
              sqlite3_step(unchanged) == SQLITE_ROW && sqlite3_column_int(unchanged, 0);
          sqlite3_reset(unchanged);
          if (!same) break;
        }
        sqlite3_finalize(unchanged);
        sqlite3_close(reader);
      });
  const auto names = store->loadBlackList();
  ASSERT_EQ(names.size(), static_cast<size_t>(kBatchSize));
  EXPECT_EQ(names.front().rfind("odd", 0), 0u) << names.front();
  for (const auto& name : names) EXPECT_EQ(name.substr(0, 3), names.front().substr(0, 3));
}

}  // namespace
}  // namespace velquo
