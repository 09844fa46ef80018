/*
 * Checks what opening the store does to the file on disk and to the state in memory. On the file
 * side it covers a new schema, the upgrade from version 1 and a file of a higher version, which
 * stays as it is. On the memory side it covers refused names, a failed open, and the message
 * cache, which belongs to one user and is dropped when another one opens. The files are prepared
 * and inspected with raw SQL, next to the store's own connection.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "StoreFixture.h"

namespace velquo {
namespace {

using enginetest::sqlRun;
using enginetest::sqlValue;

// Opens no store by itself, because some tests must put a file in place before the first open.
class DatabaseSchemaTest : public enginetest::StoreTest {};

// The message table of the earlier schema: no servertime column.
constexpr const char* kVersion1Schema =
    "CREATE TABLE message (msgid TEXT NOT NULL UNIQUE, msgtime INT8, msgdirection INT1, "
    "conversation TEXT NOT NULL, isread INT1, isacked INT1, isdelivered INT1, islistened INT1, "
    "status INT1, msgbody TEXT NOT NULL, msgtype INT1, bodytype INT1);"
    "INSERT INTO message VALUES ('m1', 100, 1, 'bob', 0, 0, 0, 0, 2, "
    "'{\"from\":\"bob\",\"to\":\"me\",\"bodies\":[]}', 0, 0);"
    "INSERT INTO message VALUES ('m2', 250, 1, 'bob', 0, 0, 0, 0, 2, "
    "'{\"from\":\"bob\",\"to\":\"me\",\"bodies\":[]}', 0, 0);";

TEST_F(DatabaseSchemaTest, ANewFileGetsTheWholeSchemaVersionTwoAndWal) {
  ASSERT_EQ(store->open("alice").code, 0);
  EXPECT_TRUE(store->isOpen());
  const std::string path = dbPath("alice");
  // The inner query sorts by name, which makes the joined text stable. The sqlite_autoindex
  // entries come from the UNIQUE constraints, one for each of the seven tables. A new table or
  // index has to be added here at its sorted place.
  EXPECT_EQ(
      sqlValue(path,
               "SELECT group_concat(type || ':' || name, ',') FROM "
               "(SELECT type, name FROM sqlite_master ORDER BY name)"),
      "table:blacklist,table:chatroom,table:contact,table:conversation,table:group,"
      "table:message,index:message_conversation_msgtime,index:message_conversation_servertime,"
      "index:message_index,table:profile,index:sqlite_autoindex_blacklist_1,"
      "index:sqlite_autoindex_chatroom_1,index:sqlite_autoindex_contact_1,"
      "index:sqlite_autoindex_conversation_1,index:sqlite_autoindex_group_1,"
      "index:sqlite_autoindex_message_1,index:sqlite_autoindex_profile_1");
  // The first twelve columns stand in the order of kVersion1Schema and servertime comes last.
  EXPECT_EQ(sqlValue(path,
                     "SELECT group_concat(name || ' ' || type, ', ') FROM "
                     "pragma_table_info('message')"),
            "msgid TEXT, msgtime INT8, msgdirection INT1, conversation TEXT, isread INT1, "
            "isacked INT1, isdelivered INT1, islistened INT1, status INT1, msgbody TEXT, "
            "msgtype INT1, bodytype INT1, servertime INT8");
  // SQLite keeps the text of the CREATE statement, so a change of spacing alone fails this check.
  EXPECT_EQ(sqlValue(path, "SELECT sql FROM sqlite_master WHERE name = 'group'"),
            "CREATE TABLE 'group' (groupid TEXT NOT NULL UNIQUE, groupsubject TEXT, "
            "groupdescription TEXT, groupstyle INTEGER, maxuserscount INTEGER, groupowner TEXT, "
            "members TEXT, bannedlist TEXT, isblocked INTEGER, memberscount INTEGER)");
  EXPECT_EQ(sqlValue(path, "PRAGMA user_version"), "2");
  EXPECT_EQ(store->userVersion(), 2);
  EXPECT_EQ(sqlValue(path, "PRAGMA journal_mode"), "wal");

  // The -wal and -shm files exist only while a connection is open, so this must run before the
  // store closes. Message rows pass through the -wal file, which therefore needs the same
  // owner-only mode as the database. The mask strips the file type bits from st_mode.
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
}

TEST_F(DatabaseSchemaTest, AVersionOneFileIsUpgradedToVersionTwo) {
  // SQLite creates a missing file but not a missing folder, and the store has not been opened yet.
  std::filesystem::create_directories(dir.path() + "/velquoDB");
  // A fresh file has user_version 0; the explicit 1 marks it as one to upgrade.
  sqlRun(dbPath("alice"), std::string(kVersion1Schema) + "PRAGMA user_version = 1;");

  ASSERT_EQ(store->open("alice").code, 0);
  EXPECT_EQ(sqlValue(dbPath("alice"), "PRAGMA user_version"), "2");
  // The upgrade fills the new column from msgtime: 100 for "m1" and 250 for "m2".
  EXPECT_EQ(sqlValue(dbPath("alice"),
                     "SELECT group_concat(msgid || '=' || servertime, ',') FROM message"),
            "m1=100,m2=250");
  EXPECT_EQ(sqlValue(dbPath("alice"),
                     "SELECT count(*) FROM sqlite_master WHERE name = "
                     "'message_conversation_servertime'"),
            "1");
  ASSERT_TRUE(store->loadMessage("m2"));
  EXPECT_EQ(store->loadMessage("m2")->serverTime(), 250);
}

TEST_F(DatabaseSchemaTest, AVersionThreeFileIsLeftAlone) {
  std::filesystem::create_directories(dir.path() + "/velquoDB");
  // The old layout under a higher version number: if the upgrade ran by mistake, the servertime
  // column would appear.
  sqlRun(dbPath("alice"), std::string(kVersion1Schema) + "PRAGMA user_version = 3;");

  ASSERT_EQ(store->open("alice").code, 0);
  EXPECT_EQ(sqlValue(dbPath("alice"), "PRAGMA user_version"), "3");
  EXPECT_EQ(sqlValue(dbPath("alice"),
                     "SELECT count(*) FROM pragma_table_info('message') WHERE name='servertime'"),
            "0");
}

TEST_F(DatabaseSchemaTest, UserNamesThatCouldLeaveTheFolderAreRefused) {
  // A store is open before the first bad name, so a refusal must also close it and clear the user
  // name, not just return the error.
  ASSERT_EQ(store->open("alice").code, 0);
  // The explicit length 3 keeps the NUL inside the name; without it the string would end at "a"
  // and be a valid name.
  for (const std::string& name : {std::string("../evil"), std::string("a/b"), std::string("a\\b"),
                                  std::string("a\0b", 3), std::string(".."), std::string("")}) {
    EXPECT_EQ(store->open(name).code, VQError::INVALID_USER_NAME);
    EXPECT_FALSE(store->isOpen());
    EXPECT_EQ(store->currentUserName(), "");
  }
  // Seen from the velquoDB folder, "../evil" would put its file here.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/evil.db"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/velquoDB"),
                          std::filesystem::directory_iterator()),
            1);  // alice.db only (its WAL files are gone with the connection)
}

TEST_F(DatabaseSchemaTest, AFailedOpenLeavesTheStoreClosedAndEmpty) {
  std::ofstream(dir.path() + "/velquoDB") << "a file where the folder should be";
  EXPECT_NE(store->open("alice").code, 0);
  EXPECT_FALSE(store->isOpen());
  EXPECT_EQ(store->currentUserName(), "");
  // On a closed store the calls return neutral values: false for a write, null, 0 or empty for a
  // read.
  EXPECT_FALSE(store->insertMessage(textMessage("m1", "bob", "bob", 1)));
  EXPECT_EQ(store->loadMessage("m1"), nullptr);
  EXPECT_EQ(store->userVersion(), 0);
  EXPECT_TRUE(store->loadContacts().empty());
  EXPECT_EQ(store->loadRosterVersion(), "");
}

TEST_F(DatabaseSchemaTest, ReopeningKeepsTheCacheButSwitchingUserClearsIt) {
  ASSERT_EQ(store->open("alice").code, 0);
  auto message = textMessage("m1", "bob", "bob", 1);
  ASSERT_TRUE(store->insertMessage(message));

  store->open("alice");
  EXPECT_EQ(store->cachedMessage("m1"), message);

  // Regression: user B must never receive user A's live message objects.
  ASSERT_EQ(store->open("bob").code, 0);
  EXPECT_EQ(store->currentUserName(), "bob");
  EXPECT_EQ(store->cachedMessage("m1"), nullptr);
  // Each user has a file of their own, so the message is missing from bob's table as well as from
  // the cache.
  EXPECT_EQ(store->loadMessage("m1"), nullptr);

  store->close();
  EXPECT_FALSE(store->isOpen());
  // A plain close keeps the user name, unlike a refused or failed open, which clears it.
  EXPECT_EQ(store->currentUserName(), "bob");
  ASSERT_EQ(store->open("alice").code, 0);
  auto reloaded = store->loadMessage("m1");
  ASSERT_TRUE(reloaded);
  // `message` is still held here, so a cache that had survived the switch to bob would return it.
  // The different pointer shows that the object was built anew from alice's row.
  EXPECT_NE(reloaded, message);
}

}  // namespace
}  // namespace velquo
