/*
 * Runs SQL through a Connection on a database file in a temporary folder and checks binding,
 * stepping, column reads and the outcome of failures. SetUp opens the file and creates table t
 * before each test, while a log listener gathers what the engine writes. Log lines arrive on
 * another thread, so the failure tests wait for a fragment instead of reading the text at once. A
 * prepared row has to be stepped before its columns are read, whereas execute runs the statement
 * itself and returns the SQLite result code.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <mutex>

#include "StoreFixture.h"
#include "engine/runtime/VQLog.h"
#include "engine/store/Connection.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace velquo {
namespace {

// Collects the engine log's lines, which reach listeners on the log's own
// thread.
class LogLines : public VQLogCallbackInterface {
 public:
  LogLines() { VQLog::getInstance().addLogCallback(this); }
  // The log holds a raw pointer to this object, so it must be unregistered before the members it
  // writes to are destroyed.
  ~LogLines() override { VQLog::getInstance().removeLogCallback(this); }
  void onLogData(const std::string& line) override {
    std::lock_guard guard(mutex);
    text += line + "\n";
    arrived.notify();
  }
  // True once a line holding the fragment has arrived.
  bool has(const std::string& fragment) {
    // The condition takes the mutex itself on each check, because onLogData may be appending to
    // the text at that moment.
    return arrived.waitUntil([&] {
      std::lock_guard guard(mutex);
      return text.find(fragment) != std::string::npos;
    });
  }

 private:
  std::mutex mutex;
  supporttest::Changes arrived;
  std::string text;
};

class ConnectionTest : public supporttest::VirtualTimeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection.open(dir.path() + "/c.db"));
    ASSERT_EQ(connection.execute("CREATE TABLE t (a TEXT, b INT)"), SQLITE_DONE);
  }
  supporttest::TemporaryFolder dir;
  Connection connection;
  LogLines log;
};

TEST_F(ConnectionTest, OpenInAMissingFolderFailsAndIsLogged) {
  Connection missing;
  EXPECT_FALSE(missing.open(dir.path() + "/no/such/folder/x.db"));
  EXPECT_TRUE(log.has("Failed to open conn: "));
}

TEST_F(ConnectionTest, ASyntaxErrorIsLoggedWithItsTextAndNothingSteps) {
  EXPECT_EQ(connection.prepare("SELEC nonsense"), nullptr);
  // The same bad statement yields a null row from prepare but an error code from execute.
  EXPECT_EQ(connection.execute("SELEC nonsense"), SQLITE_ERROR);
  EXPECT_TRUE(log.has("sqlite failed to prepare statement (SELEC nonsense): "));
}

TEST_F(ConnectionTest, ValuesAreBoundInOrderAndAListValueIsRefused) {
  EXPECT_EQ(
      connection.execute("INSERT INTO t VALUES (?, ?)",
                         {VQAttributeValue(std::string("it's 'quoted'")), VQAttributeValue(7)}),
      SQLITE_DONE);
  auto row = connection.prepare("SELECT a, b FROM t WHERE b = ?", {VQAttributeValue(7)});
  ASSERT_TRUE(row);
  ASSERT_EQ(row->step(), SQLITE_ROW);
  EXPECT_EQ(row->column(0).textString(), "it's 'quoted'");
  EXPECT_EQ(row->column("b").intValue(), 7);
  EXPECT_EQ(row->step(), SQLITE_DONE);

  VQAttributeValue list = VQAttributeValue::fromStringList({"a", "b"});
  EXPECT_EQ(connection.prepare("SELECT ?, ?", {VQAttributeValue(1), list}), nullptr);
  // Positions count from zero: the 1 binds at position 0 and the list is refused at position 1.
  // One refused value makes the whole prepare return null.
  EXPECT_TRUE(log.has("Failed to bind type: 12 to position 1, "));
}

TEST_F(ConnectionTest, ColumnsByNameTakeTheFirstOfARepeatedName) {
  auto row = connection.prepare("SELECT 1 AS x, 2 AS x, NULL AS n");
  ASSERT_EQ(row->step(), SQLITE_ROW);
  EXPECT_EQ(row->column("x").intValue(), 1);
  // An unknown column name is no error: it reads as 0 or as null text, just like the SQL NULL in
  // column n. textString turns that null into an empty string.
  EXPECT_EQ(row->column("missing").int64Value(), 0);
  EXPECT_EQ(row->column("missing").text(), nullptr);
  EXPECT_EQ(row->column("n").text(), nullptr);
  EXPECT_EQ(row->column("n").textString(), "");
}

}  // namespace
}  // namespace velquo
