/*
 * Checks the tables for contacts, the blacklist, groups, chat rooms and the user profile. The
 * fixture opens the store for user "me"; the tests write through the store and then read back
 * either with its own loaders or with raw SQL on the database file. The SQL checks pin what is
 * really on disk, the loader checks what callers get. Groups and chat rooms are loaded through a
 * map of weak pointers the caller passes in, so those tests also check which object comes back.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace velquo {
namespace {

using enginetest::sqlValue;

class DatabaseRostersTest : public enginetest::StoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(store->open("me").code, 0); }
  // Reads the database file directly, so that an error in a store loader cannot hide an error in
  // what was written.
  std::string row(const std::string& sql) { return sqlValue(dbPath("me"), sql); }
};

VQVector<std::string> names(std::vector<std::string> items) {
  VQVector<std::string> list;
  list.items = std::move(items);
  return list;
}

TEST_F(DatabaseRostersTest, ContactsAndBlacklistKeepTheNamesLastStored) {
  // The empty name is not stored: after "b" is deleted only "a" and "c" are left.
  store->insertContacts(names({"a", "", "b"}));
  store->insertContact("c");
  store->insertContact("a");  // already stored: the row stays, nothing reported
  store->deleteContact("b");
  EXPECT_EQ(store->loadContacts(), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(store->clearContacts());
  EXPECT_TRUE(store->loadContacts().empty());

  store->insertBlackListUser("x");
  // Saving replaces the list, so "x" from the line before is gone. The quote in "o'brien" would
  // end an SQL string literal early if the name were pasted into the statement, and the delete
  // below has to match it as well.
  store->saveBlackList(names({"o'brien", "y"}));
  EXPECT_EQ(store->loadBlackList(), (std::vector<std::string>{"o'brien", "y"}));
  store->deleteBlackListUser("o'brien");
  EXPECT_EQ(store->loadBlackList(), (std::vector<std::string>{"y"}));
  EXPECT_TRUE(store->clearBlackList());
}

TEST_F(DatabaseRostersTest, GroupsRoundTripIntoTheManagersLiveObjects) {
  // The null stands for a list of banned names that is not there; after the load below it reads as
  // an empty list, not as null.
  auto group = VQDatabase::createGroup("g1", "subject", "desc", 2, 500, "owner",
                                       std::make_unique<VQNameList>(VQNameList{"a", "b", "c"}),
                                       nullptr, true);
  // The count is not derived from the three member names passed in.
  EXPECT_EQ(group->occupantsCount(), 0);
  ASSERT_TRUE(store->insertGroup(group));
  auto bare = std::make_shared<VQGroup>("g2");
  ASSERT_TRUE(store->insertGroup(bare));
  // Empty lists must be stored as empty text. With a NULL in one column the || chain would give
  // NULL for the whole row. The table name is quoted because GROUP is an SQL keyword.
  EXPECT_EQ(row("SELECT groupstyle||','||maxuserscount||','||members||','||bannedlist FROM "
                "'group' WHERE groupid='g2'"),
            "0,200,,");
  EXPECT_EQ(row("SELECT members||'|'||isblocked FROM 'group' WHERE groupid='g1'"), "a,b,c|1");

  // The map holds weak pointers, so `held` has to own the group during the load. The load then
  // fills that object from the row and returns it instead of making a second one.
  VQMap<std::string, std::weak_ptr<VQGroup>> live;
  auto held = std::make_shared<VQGroup>("g1");
  live.items["g1"] = held;
  auto loaded = store->loadGroups(live);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], held);
  EXPECT_EQ(held->subject(), "subject");
  EXPECT_EQ(*held->members(), (VQNameList{"a", "b", "c"}));
  EXPECT_TRUE(held->bans()->empty());
  EXPECT_EQ(held->setting()->maxUsersCount(), 500);
  EXPECT_TRUE(held->isBlocked());
  // The load also enters "g2", which the map did not have before.
  EXPECT_EQ(live.items.size(), 2u);

  held->privateData().setSubject("changed");
  EXPECT_TRUE(store->updateGroup(held));
  EXPECT_EQ(row("SELECT groupsubject FROM 'group' WHERE groupid='g1'"), "changed");
}

TEST_F(DatabaseRostersTest, GroupRemovalAndReplacement) {
  store->insertConversation(VQDatabase::createConversation("g1", 1, ""));
  store->insertMessage(textMessage("m", "x", "g1", 1));
  store->insertGroup(std::make_shared<VQGroup>("g1"));
  EXPECT_TRUE(store->removeGroup("g1", true));
  // Three counts in one string: 0 groups, 0 conversations, 1 message. Removing the group with
  // `true` takes its conversation row along but leaves its messages.
  EXPECT_EQ(row("SELECT (SELECT count(*) FROM 'group')||(SELECT count(*) FROM conversation)||"
                "(SELECT count(*) FROM message)"),
            "001");

  store->insertGroup(std::make_shared<VQGroup>("old"));
  VQVector<std::shared_ptr<VQGroup>> groups;
  groups.items = {std::make_shared<VQGroup>("n1"), std::make_shared<VQGroup>("n2")};
  EXPECT_TRUE(store->replaceGroups(groups));
  EXPECT_EQ(row("SELECT group_concat(groupid) FROM 'group'"), "n1,n2");
  // An empty list is a valid replacement and empties the table; it does not mean "nothing to do".
  EXPECT_TRUE(store->replaceGroups({}));
  EXPECT_EQ(row("SELECT count(*) FROM 'group'"), "0");
}

TEST_F(DatabaseRostersTest, BulkWritesWithoutAnOpenStoreReportFailure) {
  store->close();
  VQVector<std::shared_ptr<VQGroup>> groups;
  groups.items = {std::make_shared<VQGroup>("g")};
  EXPECT_FALSE(store->insertGroups(groups));
  EXPECT_FALSE(store->replaceGroups(groups));
  // Empty lists fail too: the result reports the closed store, even when there is no row to write.
  EXPECT_FALSE(store->insertChatrooms({}));
  EXPECT_FALSE(store->insertMessages({}));
}

TEST_F(DatabaseRostersTest, ChatroomsKeepTheirFirstRow) {
  auto room = VQDatabase::createChatroom("r1", "subject", "desc", "owner");
  EXPECT_TRUE(store->insertChatroom(room));
  // The repeated id counts as success, yet the first row stays, as the subject and owner below
  // show.
  EXPECT_TRUE(store->insertChatroom(VQDatabase::createChatroom("r1", "other", "", "")));
  VQMap<std::string, std::weak_ptr<VQChatroom>> live;
  auto loaded = store->loadChatrooms(live);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->subject(), "subject");
  EXPECT_EQ(loaded[0]->privateData().owner(), "owner");
  // The first load entered the room in `live`, and `loaded` keeps it alive, so the second load
  // must return the same object.
  EXPECT_EQ(store->loadChatrooms(live)[0], loaded[0]);
  EXPECT_TRUE(store->removeChatroom("r1"));
  EXPECT_TRUE(store->loadChatrooms(live).empty());
}

TEST_F(DatabaseRostersTest, TokensAreSavedInTheRowOfTheirUser) {
  // No row exists yet: this creates the one of the open user, with an empty token and time 0.
  store->saveRosterVersion("v1");
  EXPECT_EQ(row("SELECT username||','||token||','||token_savedtime||','||rosterversion FROM "
                "profile"),
            "me,,0,v1");
  store->saveToken("me", "t-me", 42);
  // Regression: a token for another user goes to that user's row.
  store->saveToken("other", "t-other", 7);
  std::string token;
  int64_t time = 0;
  ASSERT_TRUE(store->loadToken("me", token, time));
  EXPECT_EQ(token, "t-me");
  EXPECT_EQ(time, 42);
  ASSERT_TRUE(store->loadToken("other", token, time));
  EXPECT_EQ(token, "t-other");
  EXPECT_EQ(time, 7);
  // Saving a token changes only the token columns of the row. Replacing the whole row would lose
  // the roster version stored before it.
  EXPECT_EQ(row("SELECT rosterversion FROM profile WHERE username='me'"), "v1");
  EXPECT_EQ(store->loadRosterVersion(), "v1");

  store->saveRosterVersion("v2");
  ASSERT_TRUE(store->loadToken("me", token, time));
  EXPECT_EQ(token, "t-me");
  // A miss must leave the output arguments as they were, so a caller can keep a default in them.
  token = "untouched";
  EXPECT_FALSE(store->loadToken("nobody", token, time));
  EXPECT_EQ(token, "untouched");
}

}  // namespace
}  // namespace velquo
