/*
 * Writes a legacy database file, runs the migration over it and compares the new store, row by
 * row, with what each legacy row must become. One generator produces both the legacy rows and the
 * expected values, so a change to a rule in it has to be made on both sides. The tests share the
 * fixture's open store and legacy folder, and a second run of the migration shows what is left to
 * do after a success or a failure. The path rule for user names is tested alone, and the last
 * tests go through a real client, before and after login.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/client/VQDataMigration.h"
#include "engine/client/VQMessage.h"
#include "engine/client/VQMessageBody.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/store/VQDatabase.h"
#include "platform/foundation/FileManager.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/engine/client/LegacyStoreFixture.h"

namespace vqsdk::clienttest {
namespace {

// With pages of 200 this makes two full pages and a last one of 50, so the paging is exercised at
// a full and at a partial page.
constexpr int kMessageCount = 450;
// Typed at login with capitals; the engine keeps "alice".
constexpr const char* kTypedUser = "Alice";
const char* const kConversations[] = {"bob", "carol", "group1"};

// What one generated legacy row must become in the new store.
struct ExpectedMessage {
  int index = 0;
  std::string id, conversation, from, to;
  int chatType = 0, status = 0, direction = 0;
  bool read = false, readAcked = false, deliverAcked = false;
  int64_t time = 0;
  int bodyType = 0;  // interface kind; 0 for no body
  std::string ext;   // "" for none; else the JSON text written
};

class DataMigrationTest : public ::testing::Test {
 protected:
  // The store is opened as "alice" while the migration gets the typed "Alice", so each test also
  // depends on the name being lowercased. The open is checked with EXPECT because a fatal
  // assertion cannot be used in a constructor.
  DataMigrationTest()
      : pathUtil_(std::make_shared<velquo::VQPathUtil>(work_.path(), work_.path() + "/log", work_.path() + "/appdata")),
        store_(std::make_shared<velquo::VQDatabase>(pathUtil_)),
        legacyFolder_(home_.path() + "/Library/velquoDB") {
    foundation::FileManager::createDirectoryAtPath(legacyFolder_);
    EXPECT_EQ(store_->open("alice").code, velquo::VQError::NO_ERROR);
    legacyPath_ = legacyFolder_ + "/alice.db";
  }

  // Builds a new migration object on each call, so a second call knows only what the first one
  // left on disk and in the store.
  void migrate() { VQDataMigration(store_, kTypedUser).run(legacyFolder_); }

  // The body column of row i: every kind in turn, plus rows without a body.
  static std::string bodyJson(int i, int& bodyType) {
    // The comma expression sets the out-parameter to 0 and then returns the text. Rows 7 and 14
    // would otherwise be text rows, as 7 % 7 + 1 = 1; they stand for an empty array and for an
    // object where an array is expected.
    if (i == 7) return bodyType = 0, "[]";
    if (i == 14) return bodyType = 0, R"({"messageBodyType":1,"text":"not an array"})";
    // Kinds run from 1 to 7 in turn: row 1 gives 2 (an image), row 5 gives 6 (a file) and row 21
    // gives 1 (text). The tests pick their messages by this sum.
    bodyType = i % 7 + 1;
    switch (bodyType) {
      case 1: return R"([{"messageBodyType":1,"text":"hello )" + std::to_string(i) + R"("}])";
      case 2:
        return R"([{"messageBodyType":2,"filename":"p.jpg","url":"http://files/p","secret":"s","length":99,)"
               R"("size":{"width":640,"height":480},"thumbUrl":"http://files/t","thumbSize":{"thumbWidth":64,"thumbHeight":48}}])";
      case 3: return R"([{"messageBodyType":3,"filename":"v.mp4","url":"http://files/v","duration":12,"length":5000}])";
      case 4: return R"([{"messageBodyType":4,"address":"Lhasa","latitude":29.65,"longitude":91.1}])";
      case 5: return R"([{"messageBodyType":5,"filename":"a.amr","url":"http://files/a","duration":3}])";
      // The length is a string here, while the image and video rows carry a number; the file body
      // must still report 1234.
      case 6: return R"([{"messageBodyType":6,"filename":"f.pdf","url":"http://files/f","length":"1234"}])";
      default: return R"([{"messageBodyType":7,"action":"refresh"}])";
    }
  }

  // Writes the legacy file: three conversations, three groups, one room and
  // 450 messages, and answers what each message must become.
  std::vector<ExpectedMessage> writeLegacyStore() {
    SqlFile file(legacyPath_);
    createLegacySchema(file);
    for (int c = 0; c < 3; ++c) {
      // Only the third conversation, group1, gets type 1. The ext holds the loop index, so carol,
      // at index 1, must come back with {"pinned":1}.
      file.insert("insert into 'Conversation' values (?, ?, 0, ?)",
                  {kConversations[c], std::to_string(c == 2 ? 1 : 0), std::string(R"({"pinned":)") + std::to_string(c) + "}"});
    }
    // Owner, members and bans are encrypted columns. The member text has empty pieces, "a,,b,",
    // which must be dropped to leave a and b.
    file.insert("insert into 'Group' values (?, ?, ?, ?, ?, ?, 0, ?, ?)",
                {"group1", "Trip", "Tibet trip", "2", "500", legacyEncrypt("alice"), legacyEncrypt("a,,b,"),
                 legacyEncrypt("mallory")});
    // This owner was not produced by legacyEncrypt. The group must still be carried over, with an
    // empty owner, and the two list columns have no value at all.
    file.insert("insert into 'Group' values (?, ?, ?, ?, ?, ?, 0, ?, ?)",
                {"group2", "Undecryptable", "", "0", "200", "bm90IGEgY2lwaGVy", std::nullopt, std::nullopt});
    file.insert("insert into 'Chatroom' values (?, ?, ?, 0, 0, ?)", {"room1", "Live", "a room", legacyEncrypt("host")});

    std::vector<ExpectedMessage> expected;
    // One transaction around all inserts spares SQLite a separate commit for each row; the commit
    // after the loop is what makes them visible to the migration.
    file.run("begin");
    for (int i = 0; i < kMessageCount; ++i) {
      ExpectedMessage m;
      m.index = i;
      m.id = "m" + std::to_string(1000 + i);
      m.conversation = kConversations[i % 3];
      m.chatType = i % 3 == 2 ? 1 : 0;
      // Even rows are sent by the user, every fourth one in capitals, and odd rows by the other
      // side. Row 4 is from "ALICE" to carol. Group rows replace this value just below.
      std::string sender = i % 2 == 0 ? (i % 4 == 0 ? "ALICE" : "alice") : m.conversation;
      std::optional<std::string> groupSender;
      if (m.chatType == 1) {
        sender = "group1";
        // Group rows have a sender of their own only when the index is odd: row 5 is from dave,
        // row 11 from "Alice". Row 2 has none and falls back to the sender column, so it is
        // expected from "group1" and as received.
        if (i % 4 == 1) groupSender = "dave";
        if (i % 4 == 3) groupSender = "Alice";
      }
      m.from = groupSender.value_or(sender);
      m.to = i % 2 == 0 ? m.conversation : "alice";
      // Direction 0 means sent. The spelling of the user's name must not matter for it, yet the
      // from field is expected back exactly as it was written.
      m.direction = (m.from == "ALICE" || m.from == "alice" || m.from == "Alice") ? 0 : 1;
      const int status = i % 4;
      m.status = status == 1 ? 0 : status;  // the store keeps DELIVERING as PENDING
      // The three flags repeat after 2, 4 and 6 rows, so columns that were swapped show up: row 1
      // has only read set, row 2 only readAcked and row 4 only deliverAcked.
      m.read = i % 2 == 1;
      m.readAcked = (i / 2) % 2 == 1;
      m.deliverAcked = (i / 3) % 2 == 1;
      // The fraction is cut towards zero. Rounding would turn 100000.9 into 100001, and rounding
      // down would turn -12.9 into -13 instead of -12.
      const double time = i == 9 ? -12.9 : 100000 + i + 0.9;
      m.time = i == 9 ? -12 : 100000 + i;
      const std::string bodies = bodyJson(i, m.bodyType);
      std::optional<std::string> ext;
      // The chained assignment gives the same text to the row and to the expectation. Row 11 gets
      // text that is not JSON while its expected ext stays empty, so such an ext must read as
      // null.
      if (i % 5 == 0) ext = m.ext = R"({"extMsgType":3,"name":"x)" + std::to_string(i) + R"(","flag":true,"info":{"uid":7}})";
      if (i == 11) ext = "not json";
      file.insert("insert into 'MessageV1' values (?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?)",
                  {m.id, m.conversation, sender, m.to, std::to_string(m.chatType), groupSender, std::to_string(status),
                   bodies, ext, std::to_string(time), std::to_string(m.read), std::to_string(m.readAcked),
                   std::to_string(m.deliverAcked)});
      expected.push_back(m);
    }
    file.run("commit");
    return expected;
  }

  void expectMessagesStored(const std::vector<ExpectedMessage>& expected) {
    for (const ExpectedMessage& m : expected) {
      SCOPED_TRACE(m.id);
      const auto core = store_->loadMessage(m.id);
      // A fatal failure leaves only this helper, at the first lost message; the calling test goes
      // on. The trace above names the message.
      ASSERT_NE(core, nullptr);
      EXPECT_EQ(core->conversationId(), m.conversation);
      EXPECT_EQ(core->from(), m.from);
      EXPECT_EQ(core->to(), m.to);
      EXPECT_EQ(core->chatType(), m.chatType);
      EXPECT_EQ(core->msgDirection(), m.direction);
      EXPECT_EQ(core->status(), m.status);
      EXPECT_EQ(core->isRead(), m.read);
      EXPECT_EQ(core->isReadAcked(), m.readAcked);
      EXPECT_EQ(core->isDeliverAcked(), m.deliverAcked);
      EXPECT_EQ(core->timestamp(), m.time);
      // The legacy row has a single time, and both times of the stored message are taken from it.
      EXPECT_EQ(core->serverTime(), m.time);
      const VQMessage message(core);
      EXPECT_EQ(message.body() ? message.body()->type() : 0, m.bodyType);
      if (m.ext.empty()) {
        EXPECT_TRUE(message.ext().isNull());
      } else {
        const foundation::Value ext = message.ext();
        EXPECT_EQ(ext.objectForKey("extMsgType").intValue(), 3);
        EXPECT_EQ(ext.objectForKey("name").stringValue(), "x" + std::to_string(m.index));
        EXPECT_TRUE(ext.objectForKey("flag").boolValue());
        EXPECT_EQ(ext.objectForKey("info").objectForKey("uid").intValue(), 7);
      }
    }
  }

  // Counts through a connection of its own on the store's file. Loading the expected ids one by
  // one would not reveal duplicates or extra rows.
  int storedMessageCount() {
    SqlFile file(pathUtil_->userDatabasePath("alice"));
    return std::stoi(file.value("select count(*) from message"));
  }

  // First: the engine's single instances the store reaches start afresh.
  supporttest::TestEnvironment environment_;
  // Members are built in this order, and the initialisers of the path helper and the legacy folder
  // read both temporary folders, so the folders have to be declared first. They also outlive the
  // fixture's hold on the store.
  supporttest::TemporaryFolder work_;
  supporttest::TemporaryFolder home_;
  std::shared_ptr<velquo::VQPathUtil> pathUtil_;
  std::shared_ptr<velquo::VQDatabase> store_;
  std::string legacyFolder_;
  std::string legacyPath_;
};

TEST_F(DataMigrationTest, CarriesEveryRowAndRemovesTheOldFile) {
  const auto expected = writeLegacyStore();
  migrate();

  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(legacyPath_));
  EXPECT_EQ(storedMessageCount(), kMessageCount);
  expectMessagesStored(expected);

  // Bodies keep their kind's fields.
  const auto image = std::dynamic_pointer_cast<VQImageMessageBody>(VQMessage(store_->loadMessage("m1001")).body());
  // Row 1 is an image row; the cast gives null if the stored body came back as another kind.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->remotePath(), "http://files/p");
  EXPECT_EQ(image->secretKey(), "s");
  EXPECT_EQ(image->fileLength(), 99);
  EXPECT_EQ(image->size(), VQSize(640, 480));
  EXPECT_EQ(image->thumbnailSize(), VQSize(64, 48));
  const auto file = std::dynamic_pointer_cast<VQFileMessageBody>(VQMessage(store_->loadMessage("m1005")).body());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->fileLength(), 1234);
  const auto text = std::dynamic_pointer_cast<VQTextMessageBody>(VQMessage(store_->loadMessage("m1021")).body());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello 21");

  velquo::VQMap<std::string, std::weak_ptr<velquo::VQGroup>> liveGroups;
  std::map<std::string, std::shared_ptr<velquo::VQGroup>> groups;
  for (const auto& group : store_->loadGroups(liveGroups)) groups[group->groupId()] = group;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups["group1"]->owner(), "alice");
  EXPECT_EQ(*groups["group1"]->members(), (velquo::VQNameList{"a", "b"}));
  EXPECT_EQ(*groups["group1"]->bans(), velquo::VQNameList{"mallory"});
  EXPECT_EQ(groups["group1"]->setting()->style(), 2);
  EXPECT_EQ(groups["group1"]->setting()->maxUsersCount(), 500);
  EXPECT_EQ(groups["group2"]->owner(), "");

  velquo::VQMap<std::string, std::weak_ptr<velquo::VQChatroom>> liveRooms;
  const auto rooms = store_->loadChatrooms(liveRooms);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0]->owner(), "host");

  velquo::VQMap<std::string, std::shared_ptr<velquo::VQConversation>> liveConversations;
  std::map<std::string, std::shared_ptr<velquo::VQConversation>> conversations;
  for (const auto& c : store_->loadAllConversations(liveConversations)) conversations[c->conversationId()] = c;
  ASSERT_EQ(conversations.size(), 3u);
  EXPECT_EQ(conversations["group1"]->type(), 1);
  EXPECT_EQ(conversations["carol"]->ext(), R"({"pinned":1})");

  // A second run finds no file and changes nothing.
  migrate();
  EXPECT_EQ(storedMessageCount(), kMessageCount);
}

// A store table that refuses inserts stands for a failing store call; the
// legacy table of that step stays, the others are dropped, the file stays,
// and the next run finishes without duplicates.
TEST_F(DataMigrationTest, AFailedStepKeepsItsRowsForTheNextRun) {
  // The table name goes into the trigger's SQL as written, which is why group, an SQL keyword,
  // carries quotes. A condition of "1" refuses every insert, while the message case refuses one
  // single row.
  struct Case {
    const char* storeTable;
    const char* condition;
    const char* legacyTable;
  };
  const Case cases[] = {
      {"chatroom", "1", "Chatroom"},
      {"conversation", "1", "Conversation"},
      {"'group'", "1", "Group"},
      // Page 2 (rows 200-399 of the newest first) fails part-way.
      {"message", "NEW.msgid = 'm1150'", "MessageV1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacyTable);
    // Each round writes the same ids again, so the store starts empty: it is closed before its
    // folder is deleted and then reopened. The legacy file is already gone, removed by the last
    // run of the round before.
    store_->close();
    std::filesystem::remove_all(work_.path() + "/velquoDB");
    ASSERT_EQ(store_->open("alice").code, velquo::VQError::NO_ERROR);
    const auto expected = writeLegacyStore();
    {
      SqlFile storeFile(pathUtil_->userDatabasePath("alice"));
      // In SQLite, raise(abort) in a before-insert trigger makes that insert fail, so the store
      // call fails without any change to the engine.
      storeFile.run(std::string("create trigger refuse before insert on ") + c.storeTable + " when " + c.condition +
                    " begin select raise(abort, 'refused'); end");
    }
    migrate();
    ASSERT_TRUE(foundation::FileManager::fileExistsAtPath(legacyPath_));
    {
      SqlFile legacy(legacyPath_);
      for (const char* table : {"Conversation", "Group", "Chatroom", "MessageV1"}) {
        // A table must exist exactly when it belongs to the failed step, which shows both that its
        // rows are kept and that the other steps still ran.
        EXPECT_EQ(legacy.hasTable(table), std::string(table) == c.legacyTable) << table;
      }
      // Newest first, m1150 stands at position 449 - 150 = 299, inside the second page. Only the
      // first 200 rows may be gone by then, which leaves 450 - 200 = 250.
      if (std::string(c.legacyTable) == "MessageV1") {
        // The fully stored first page was trimmed; the failed page and the
        // rest remain.
        EXPECT_EQ(legacy.value("select count(*) from 'MessageV1'"), "250");
      }
    }
    {
      SqlFile storeFile(pathUtil_->userDatabasePath("alice"));
      storeFile.run("drop trigger refuse");
    }
    // With the trigger gone, the same call picks up what was left. The count below shows that rows
    // from the half-done page are not stored twice.
    migrate();
    EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(legacyPath_));
    EXPECT_EQ(storedMessageCount(), kMessageCount);
    expectMessagesStored(expected);
  }
}

TEST_F(DataMigrationTest, NothingHappensWithoutAFileForTheUser) {
  // No folder at all.
  VQDataMigration(store_, kTypedUser).run(home_.path() + "/Library/missing");
  // A folder without this user's file.
  SqlFile other(legacyFolder_ + "/bob.db");
  // Bob's file lies in the very folder that is searched, so finding its table afterwards shows
  // that the run for Alice goes by file name.
  createLegacySchema(other);
  migrate();
  EXPECT_TRUE(other.hasTable("MessageV1"));
  EXPECT_EQ(storedMessageCount(), 0);
}

// Outer spaces are trimmed and capitals lowered before the name becomes a file name. A name that
// is empty or holds a slash, two dots or an inner space gives an empty path.
TEST(DataMigrationPathTest, OnlyNamesTheEngineAcceptsNameAFile) {
  EXPECT_EQ(VQDataMigration::legacyDatabasePath("/h", " Alice "), "/h/alice.db");
  for (const char* name : {"", "../alice", "a/b", "a..b", "al ice"}) {
    EXPECT_EQ(VQDataMigration::legacyDatabasePath("/h", name), "") << name;
  }
}

class MigrationClientTest : public vqsdk::clienttest::ClientEnvironment {
 protected:
  // The logouts come first, while the environment that the base class tears down still stands.
  void TearDown() override {
    for (auto& entry : clients_) entry.client->logout(false);
    ClientEnvironment::TearDown();
  }
};

TEST_F(MigrationClientTest, RunsOnlyForALoggedInUserAndFindsTheFileUnderTheHome) {
  // dataMigrationTo3 takes no path, so the file has to lie where the client itself looks, under
  // the home directory.
  const std::string folder = foundation::FileManager::homeDirectory() + "/Library/velquoDB";
  foundation::FileManager::createDirectoryAtPath(folder);
  {
    SqlFile legacy(folder + "/alice.db");
    createLegacySchema(legacy);
  }
  auto& entry = startClient("alice");
  // The client is started but not logged in: the call answers false and must leave the file alone.
  EXPECT_FALSE(entry.client->dataMigrationTo3());
  EXPECT_TRUE(foundation::FileManager::fileExistsAtPath(folder + "/alice.db"));

  ASSERT_EQ(entry.client->loginWithUsername("Alice", vqsdk::clienttest::kPassword), nullptr);
  EXPECT_TRUE(entry.client->dataMigrationTo3());
  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(folder + "/alice.db"));
  // No file is left by now, and having nothing to migrate still counts as success.
  EXPECT_TRUE(entry.client->dataMigrationTo3());
}

}  // namespace
}  // namespace vqsdk::clienttest
