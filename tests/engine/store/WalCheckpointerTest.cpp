#include "engine/store/WalCheckpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "StoreFixture.h"
#include "engine/store/Connection.h"
#include "tests/support/Gate.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace velquo {
namespace {

constexpr int kRowsPerCommit = 1000;
// Log frames from which the test's commit handler asks for a checkpoint.
constexpr int kThresholdFrames = 50;
// Enough commits while the checkpointer is held to pass SQLite's own
// automatic checkpoint (1000 frames) several hundred frames over.
constexpr int kCommitsWhileHeld = 14;

// Records each checkpoint's result and thread; the first one is held until
// the test lets it end.
class Checkpoints {
 public:
  void done(int logFrames, int copiedFrames) {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      results_.push_back({logFrames, copiedFrames});
      thread_ = std::this_thread::get_id();
      first = results_.size() == 1;
      changes_.notify();
    }
    if (first) released_.wait();
  }
  // Waits for a checkpoint that copied the whole log, once `count` ended.
  bool waitForWholeCopy(size_t count) {
    return changes_.waitUntil([&] {
      std::lock_guard lock(mutex_);
      return results_.size() >= count && results_.back().first > 0 &&
             results_.back().first == results_.back().second;
    });
  }
  bool waitForCount(size_t count) {
    return changes_.waitUntil([&] {
      std::lock_guard lock(mutex_);
      return results_.size() >= count;
    });
  }
  void release() { released_.open(); }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  supporttest::Gate released_;
  supporttest::Changes changes_;
  std::vector<std::pair<int, int>> results_;
  std::thread::id thread_;
};

void commitRows(Connection& connection, int first) {
  ASSERT_EQ(connection.execute("BEGIN"), SQLITE_DONE);
  for (int i = first; i < first + kRowsPerCommit; ++i) {
    ASSERT_EQ(connection.execute("INSERT INTO t VALUES (?, ?)",
                                 {VQAttributeValue(std::string(400, 'x')), VQAttributeValue(i)}),
              SQLITE_DONE);
  }
  ASSERT_EQ(connection.execute("COMMIT"), SQLITE_DONE);
}

// Regression: SQLite's own checkpoint ran inside the commit that filled the
// log, on the committing thread (the store's callback thread in a storm).
// The checkpoint now runs on the checkpointer's thread: while that thread is
// held, commits past the threshold leave the main file as it was.
TEST(WalCheckpointerTest, CommitsPastTheThresholdAreCheckpointedOnTheCheckpointersThreadOnly) {
  supporttest::TemporaryFolder dir;
  const std::string path = dir.path() + "/w.db";
  Connection connection;
  ASSERT_TRUE(connection.open(path));
  ASSERT_EQ(connection.execute("PRAGMA journal_mode=WAL"), SQLITE_ROW);
  ASSERT_EQ(connection.execute("CREATE TABLE t (a TEXT, b INT)"), SQLITE_DONE);
  Checkpoints checkpoints;
  WalCheckpointer checkpointer(path, [&](int logFrames, int copied) { checkpoints.done(logFrames, copied); });
  connection.setWalCommitHandler([&](int logFrames) {
    if (logFrames >= kThresholdFrames) checkpointer.request();
  });

  int rows = 0;
  commitRows(connection, rows);
  rows += kRowsPerCommit;
  ASSERT_TRUE(checkpoints.waitForCount(1));  // held inside its report
  EXPECT_NE(checkpoints.thread(), std::this_thread::get_id());
  const auto fileSize = std::filesystem::file_size(path);
  for (int commit = 0; commit < kCommitsWhileHeld; ++commit, rows += kRowsPerCommit) commitRows(connection, rows);
  EXPECT_EQ(std::filesystem::file_size(path), fileSize) << "a commit checkpointed on its own thread";

  checkpoints.release();
  ASSERT_TRUE(checkpoints.waitForWholeCopy(2));
  EXPECT_GT(std::filesystem::file_size(path), fileSize);
  auto count = connection.prepare("SELECT count(*) FROM t");
  ASSERT_EQ(count->step(), SQLITE_ROW);
  EXPECT_EQ(count->column(0).intValue(), rows);
}

}  // namespace
}  // namespace velquo
