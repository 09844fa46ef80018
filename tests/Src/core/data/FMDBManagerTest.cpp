/*
 * Runs the account table through its life: create, insert, update, delete, alter, drop and reopen.
 * Fixture tests share the path from path() and call open(), which makes the manager and the user
 * table; rows then go in as dictionaries whose keys are column names and come back as an array of
 * dictionaries. Calling open() a second time on the same file stands for a restart of the app.
 * Several tests also check that text from a reply stays data and never becomes part of a
 * statement.
 */
#include "Src/core/data/FMDBManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/EnvironmentTrouble.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/support/TestEnvironment.h"

using foundation::Value;

namespace {

Value json(const std::string& text) { return foundation::JSONSerialization::JSONObjectWithData(text).value; }

// The account table as the login session creates it.
Value userColumns() {
  // These 27 columns are counted in two tests below, so a column added here changes 27 and 28
  // there. As INTEGER PRIMARY KEY, id accepts only integers in SQLite: the text "1001" is
  // converted, while "1 or 1=1" is an error.
  return json(R"({
    "id": "INTEGER PRIMARY KEY", "username": "TEXT", "accesskey": "TEXT", "mobile": "TEXT",
    "head_pic": "TEXT", "head_pic_big": "TEXT", "zq_username": "TEXT", "zq_password": "TEXT",
    "fans_num": "INTEGER", "focus_num": "INTEGER", "is_new": "INTEGER", "can_talk": "INTEGER",
    "sex": "INTEGER", "signature": "TEXT", "superscript": "TEXT", "country": "TEXT", "province": "TEXT",
    "city": "TEXT", "received_prasie_num": "TEXT", "live_all_dur": "TEXT", "has_live_country_num": "INTEGER",
    "money": "TEXT", "income": "TEXT", "auth": "INTEGER", "is_bind_weixin": "INTEGER", "noDisturb": "INTEGER",
    "isLogin": "INTEGER"
  })");
}

// Shaped like a loosely typed reply: numbers arrive as text, and km_go_type and has_live_country
// have no column in the table. The row is already marked as logged in.
Value loginRow(const std::string& id, const std::string& name) {
  Value row = json(R"({"mobile": "138", "fans_num": "12", "km_go_type": 2, "has_live_country": [{"name": "JP"}],
                       "isLogin": "1"})");
  row.setObject(id, "id");
  row.setObject(name, "username");
  return row;
}

class FMDBManagerTest : public ::testing::Test {
 protected:
  std::string path() const { return FMDBManager::getDBPathWithDBName("accounts.sqlite"); }
  std::unique_ptr<FMDBManager> open() {
    auto db = std::make_unique<FMDBManager>(path());
    // This has to succeed on a table that already exists and keep its rows, because the reopening
    // test calls open() twice on one file.
    EXPECT_TRUE(db->createTableWithTableName("user", userColumns()));
    return db;
  }
  Value loggedIn(FMDBManager& db) { return db.selectWithSQLString("select * from user where isLogin = 1"); }

  // As a fixture member it is built before the test body and destroyed after it, so a manager held
  // in the body is closed while the environment still exists.
  supporttest::TestEnvironment env_;
};

TEST_F(FMDBManagerTest, FreshFileIsPrivateAndEmpty) {
  auto db = open();
  ASSERT_TRUE(db->isOpen());
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  // The mask keeps the permission bits alone; 0600 is read and write for the owner and nothing for
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(loggedIn(*db).count(), 0u);
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 0);
  EXPECT_EQ(db->showColumnsNameWithTableName("user").size(), 27u);
}

TEST_F(FMDBManagerTest, ClearedAndDeletedValuesLeaveNoCopyInTheFile) {
  auto db = open();
  Value row = loginRow("1", "a");
  row.setObject("SECRET-SHORTENED-1234567890", "accesskey");
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", row, "id"));
  Value other = loginRow("2", "b");
  other.setObject("SECRET-DELETED-0987654321", "accesskey");
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", other, "id"));
  // Two ways to lose a value are covered: row 1 has its key overwritten by an empty text, row 2 is
  // deleted whole. SQLite by default may leave the old bytes in free space of the file, where no
  // select shows them, so the raw file is searched instead.
  ASSERT_TRUE(db->updateWithTableName("user", json(R"({"accesskey": ""})"), json(R"({"id": 1})")));
  ASSERT_TRUE(db->deleteWithTableName("user", json(R"({"id": 2})")));
  // The manager is still open here, so the old bytes must be gone once the statements return, not
  // only after closing.
  const auto bytes = foundation::FileManager::contentsAtPath(path());
  ASSERT_TRUE(bytes);
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_EQ(text.find("SECRET-SHORTENED"), std::string::npos);
  EXPECT_EQ(text.find("SECRET-DELETED"), std::string::npos);
}

TEST_F(FMDBManagerTest, LoginRowIsRestoredAfterReopening) {
  {
    // The inner block destroys the first manager before the second one opens the same file, so the
    // row can only come from storage.
    auto db = open();
    ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("1001", "Lin"), "id"));
  }
  auto db = open();
  Value rows = loggedIn(*db);
  ASSERT_EQ(rows.count(), 1u);
  const Value& row = rows[std::size_t{0}];
  EXPECT_EQ(row["id"].longLongValue(), 1001);
  EXPECT_EQ(row["username"].stringValue(), "Lin");
  EXPECT_EQ(row["fans_num"].longLongValue(), 12);
  // Columns the reply lacked are the empty text; keys that are not columns are not stored.
  EXPECT_TRUE(row["accesskey"].isString());
  EXPECT_EQ(row["accesskey"].stringValue(), "");
  EXPECT_FALSE(row.containsKey("km_go_type"));
  EXPECT_FALSE(row.containsKey("has_live_country"));
}

TEST_F(FMDBManagerTest, OneRowPerUserAndLogoutMark) {
  auto db = open();
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("1001", "Lin"), "id"));
  // noDisturb is set apart from any login reply. The next insert does not carry it, which shows
  // whether an insert on a known id wipes other columns.
  Value update = json(R"({"noDisturb": 1})");
  ASSERT_TRUE(db->updateWithTableName("user", update, json(R"({"id": "1001"})")));
  // The same user again updates the row and keeps columns the reply does not carry.
  Value again = json(R"({"id": 1001, "username": "Lin2", "isLogin": "1"})");
  // The id is the number 1001 here and was the text "1001" before. Both must name the same row, so
  // the insert acts as an update and the count stays 1.
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", again, "id"));
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 1);
  Value row = db->selectWithSQLString("select * from user where id = ?", {Value("1001")})[std::size_t{0}];
  EXPECT_EQ(row["username"].stringValue(), "Lin2");
  EXPECT_EQ(row["noDisturb"].longLongValue(), 1);
  EXPECT_EQ(row["mobile"].stringValue(), "138");

  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("2002", "Wu"), "id"));
  // Logging out sets isLogin to 0 and keeps the row. Two rows remain in the table, and the query
  // for the current user finds only 2002.
  ASSERT_TRUE(db->updateWithTableName("user", json(R"({"isLogin": "0"})"), json(R"({"id": "1001"})")));
  Value rows = loggedIn(*db);
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[std::size_t{0}]["id"].longLongValue(), 2002);
}

TEST_F(FMDBManagerTest, HostileRepliesAreStoredLiterallyOrRefused) {
  auto db = open();
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("1001", "Lin"), "id"));
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("2002", "Wu"), "id"));

  // An id that would widen a where-clause matches no row and cannot be stored.
  EXPECT_FALSE(db->insertWithTableNameAndWithDict("user", loginRow("1 or 1=1", "evil"), "id"));
  // An update that matches no row still answers true; the result tells that the statement ran, not
  // that something changed. The loop below proves that 999 reached no row.
  EXPECT_TRUE(db->updateWithTableName("user", json(R"({"money": "999"})"), json(R"({"id": "1 or 1=1"})")));
  // Spliced into a statement, the first quote would end the text, isLogin = 0 would become an
  // assignment and -- would hide the rest. The loop expects isLogin to be 1 in all three rows.
  const std::string quotes = "O'Brien', isLogin = 0 --\"";
  ASSERT_TRUE(db->insertWithTableNameAndWithDict("user", loginRow("3003", quotes), "id"));
  ASSERT_TRUE(db->updateWithTableName("user", json(R"({"signature": "a'b"})"), json(R"({"id": "3003"})")));

  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 3);
  Value all = db->selectWithSQLString("select * from user");
  for (const Value& row : all.arrayValue()) {
    EXPECT_EQ(row["money"].stringValue(), "") << row["id"].longLongValue();
    EXPECT_EQ(row["isLogin"].longLongValue(), 1);
  }
  Value stored = db->selectWithSQLString("select * from user where id = ?", {Value(3003)})[std::size_t{0}];
  EXPECT_EQ(stored["username"].stringValue(), quotes);
  EXPECT_EQ(stored["signature"].stringValue(), "a'b");

  // Where-keys and table names that are not the table's own are refused.
  EXPECT_FALSE(db->updateWithTableName("user", json(R"({"money": "1"})"), json(R"({"1=1 or id": "1"})")));
  EXPECT_FALSE(db->deleteWithTableName("user", json(R"({"id = id or id": "1"})")));
  // A refused table name reads as 0 rows, the same answer as for an empty table. The count of 3
  // that follows shows that the drop did not run.
  EXPECT_EQ(db->getCountsOfDataWithTableName("user; drop table user"), 0);
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 3);
  // Column types are checked as well as names: this one would otherwise declare a second column b.
  EXPECT_FALSE(db->createTableWithTableName("t", json(R"({"a": "TEXT, b TEXT"})")));
}

TEST_F(FMDBManagerTest, UpdatesDeletesAndManyRows) {
  auto db = open();
  EXPECT_FALSE(db->updateWithTableName("user", Value::makeDictionary(), Value::makeDictionary()));
  // Keys without a column are left out, so nothing remains to set and the update is refused just
  // like the empty one above.
  EXPECT_FALSE(db->updateWithTableName("user", json(R"({"km_go_type": 1})"), Value::makeDictionary()));
  EXPECT_FALSE(db->insertWithTableNameAndWithArray("user", Value::makeArray(), "id"));

  Value rows = json(R"([{"id": "1", "username": "a"}, {"id": "2", "username": "b'c"}])");
  ASSERT_TRUE(db->insertWithTableNameAndWithArray("user", rows, "id"));
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 2);
  // Id 2 exists, id 3 is new and "x y" cannot be an integer key. The call answers false and row 3
  // is absent, yet row 2 reads "B" afterwards: updates of existing rows stay even when the inserts
  // fail.
  Value mixed = json(R"([{"id": "2", "username": "B"}, {"id": "3"}, {"id": "x y"}])");
  EXPECT_FALSE(db->insertWithTableNameAndWithArray("user", mixed, "id"));
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 2);  // the failed batch inserted nothing
  EXPECT_EQ(db->selectWithSQLString("select username from user where id = 2")[std::size_t{0}]["username"]
                .stringValue(),
            "B");
  // A batch made up of known ids succeeds although it has no row to insert.
  EXPECT_TRUE(db->insertWithTableNameAndWithArray("user", json(R"([{"id": "1"}])"), "id"));

  // Only note is new; username already exists and is passed over, so 27 columns become 28.
  db->alterTableWithTableName("user", json(R"({"note": "TEXT", "username": "TEXT"})"));
  EXPECT_EQ(db->showColumnsNameWithTableName("user").size(), 28u);
  ASSERT_TRUE(db->deleteWithTableName("user", json(R"({"id": "1"})")));
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 1);
  EXPECT_TRUE(db->dropTableWithName("user"));
  // After the drop, reads answer 0 and an empty array instead of failing.
  EXPECT_EQ(db->getCountsOfDataWithTableName("user"), 0);
  EXPECT_TRUE(db->selectWithSQLString("select * from user").arrayValue().empty());
}

TEST_F(FMDBManagerTest, SharedInstanceUsesBundleIdentifierInDocuments) {
  auto shared = FMDBManager::sharedInstance();
  EXPECT_EQ(shared->path(), foundation::FileManager::documentsDirectory() + "/" +
                                foundation::Bundle::bundleIdentifier() + ".sqlite");
  EXPECT_TRUE(shared->isOpen());
  // Compares the pointers, so a second manager for the same path would not pass.
  EXPECT_EQ(FMDBManager::sharedInstance(), shared);
}

TEST(FMDBManagerTextTest, RemovesOnlyATrailingSuffix) {
  // The suffix "and " takes its own space along, but the space before it stays. In the next case
  // only the last of two commas goes.
  EXPECT_EQ(FMDBManager::removeTheCharacter("and ", "a = '1' and "), "a = '1' ");
  EXPECT_EQ(FMDBManager::removeTheCharacter(",", "a,b,"), "a,b");
  EXPECT_EQ(FMDBManager::removeTheCharacter(",", "a,b"), "a,b");
  EXPECT_EQ(FMDBManager::removeTheCharacter(",", ""), "");
}

// A database file that cannot be made (its folder missing, the home a
// file) keeps the account table in memory: every statement works for the
// session, and the trouble is said once.
TEST_F(FMDBManagerTest, ADatabaseThatCannotBeOpenedKeepsTheAccountInMemory) {
  const std::string home = foundation::FileManager::homeDirectory();
  for (const std::string& file : {std::string("/nonexistent-folder/x/y.sqlite"), home + "/a-file/y.sqlite"}) {
    SCOPED_TRACE(file);
    // Puts a regular file where the second path needs a folder, so that path cannot be created
    // either.
    std::ofstream(home + "/a-file") << "not a folder";
    FMDBManager db(file);
    EXPECT_TRUE(db.inMemory());
    EXPECT_TRUE(db.createTableWithTableName("user", userColumns()));
    EXPECT_TRUE(db.insertWithTableNameAndWithDict("user", loginRow("1", "a"), "id"));
    EXPECT_EQ(loggedIn(db).count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // Two managers failed to open their files, yet the list holds a single entry.
  EXPECT_EQ(foundation::EnvironmentTrouble::said(), std::vector<foundation::Trouble>{foundation::Trouble::AccountNotKept});
}

}  // namespace
