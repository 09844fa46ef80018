/*
 * Exercises the conversation and message queries of the store against a real database file opened
 * for the user "me". Tests write through the store's own calls, then check either what the store
 * loads back or the raw rows, which sqlValue reads straight from the file. They cover row keys,
 * unread counts, list order, removal, and paging by type, time, keyword and sender. A second
 * fixture gives each message opposing local and server times to show which of them sorts the
 * queries.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "engine/runtime/VQConfigManager.h"

namespace velquo {
namespace {

using enginetest::sqlValue;

class DatabaseConversationsTest : public enginetest::StoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(store->open("me").code, 0); }

  // Builds the object only; no row exists until a test inserts it.
  std::shared_ptr<VQConversation> conversation(const std::string& id, int type = 0) {
    return VQDatabase::createConversation(id, type, "");
  }
};

TEST_F(DatabaseConversationsTest, ConversationRowsAreKeyedWithoutLetterCase) {
  auto bob = VQDatabase::createConversation("Bob", 0, "{\"a\":1}");
  EXPECT_TRUE(store->insertConversation(bob));
  // The id differs only in letter case, so this reaches the existing row. The call succeeds, yet
  // the first row wins: the type stays 0 and the extension is kept.
  EXPECT_TRUE(store->insertConversation(conversation("BOB", 1)));
  EXPECT_EQ(
      sqlValue(dbPath("me"), "SELECT count(*)||','||id||','||type||','||ext FROM conversation"),
      "1,bob,0,{\"a\":1}");
  EXPECT_TRUE(store->updateConversationExt("bOb", "x"));
  EXPECT_TRUE(store->updateUnreadCount("BOB", 3));
  EXPECT_EQ(sqlValue(dbPath("me"), "SELECT ext||','||unreadcount FROM conversation"), "x,3");
  // An empty id is refused, while an empty list counts as a successful insert.
  EXPECT_FALSE(store->updateUnreadCount("", 3));
  EXPECT_TRUE(store->insertConversations({}));
  EXPECT_TRUE(store->insertConversations({conversation("a"), conversation("b")}));
}

TEST_F(DatabaseConversationsTest, LoadingCountsStoredAndUnreadMessages) {
  store->insertConversation(conversation("bob"));
  store->updateUnreadCount("bob", 3);
  VQMessageList messages;
  for (int i = 0; i < 10; ++i) {
    auto message = textMessage("m" + std::to_string(i), "bob", "bob", 100 + i);
    // Only m0 and m1 are unread, which gives two unread rows among the ten messages.
    message->setIsRead(i >= 2);
    messages.push_back(message);
  }
  store->insertMessages(messages);

  auto loaded = conversation("BOB");
  ASSERT_TRUE(store->loadConversation(loaded));
  EXPECT_EQ(loaded->messagesCount(), 10);
  // The stored counter and the unread rows add up: 3 + 2 = 5.
  EXPECT_EQ(loaded->unreadMessagesCount(), 5);
  // This compares pointers, so the store must hand back the inserted object itself and not an
  // equal copy.
  EXPECT_EQ(loaded->latestMessage(), messages[9]);

  // 30 + 2 would give 32, so the result is capped at the ten stored messages.
  store->updateUnreadCount("bob", 30);  // never more unread than stored
  store->loadConversation(loaded);
  EXPECT_EQ(loaded->unreadMessagesCount(), 10);

  auto empty = conversation("nobody");
  store->insertConversation(empty);
  EXPECT_TRUE(store->loadConversation(empty));
  EXPECT_EQ(empty->latestMessage(), nullptr);
  EXPECT_EQ(empty->messagesCount(), 0);
  // A conversation without messages still loads, as above, but one without a row fails.
  EXPECT_FALSE(store->loadConversation(conversation("unknown")));
}

TEST_F(DatabaseConversationsTest, LoadAllListsConversationsWithMessagesFirst) {
  for (const char* id : {"zed", "amy", "bob", "cat"}) store->insertConversation(conversation(id));
  // Message 4 belongs to "orphan", which has no conversation row. Messages alone do not create a
  // list entry, so orphan is missing from the result, as is the removed cat.
  store->insertMessages({textMessage("1", "bob", "bob", 1), textMessage("2", "bob", "bob", 2),
                         textMessage("3", "zed", "zed", 3), textMessage("4", "x", "orphan", 4)});
  store->removeConversation("cat", false);

  VQMap<std::string, std::shared_ptr<VQConversation>> known;
  auto held = conversation("zed");
  // The caller passes in the conversations it already holds. For zed the list must return this
  // same object, so that existing holders see the loaded values.
  known.items["zed"] = held;
  auto all = store->loadAllConversations(known);
  std::vector<std::string> order;
  for (const auto& c : all) order.push_back(c->conversationId());
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
            (std::vector<std::string>{"bob", "zed"}));
  // amy has no messages and therefore comes after the two that do.
  EXPECT_EQ(order[2], "amy");
  auto bob = all[0]->conversationId() == "bob" ? all[0] : all[1];
  EXPECT_EQ(bob->messagesCount(), 2);
  EXPECT_EQ(bob->latestMessage()->msgId(), "2");
  EXPECT_EQ(all[0]->conversationId() == "zed" ? all[0] : all[1], held);
}

TEST_F(DatabaseConversationsTest, RemovingAConversationMayKeepItsMessages) {
  store->insertConversation(conversation("bob"));
  store->insertMessage(textMessage("1", "bob", "bob", 1));
  // With false only the conversation row goes and the message row stays. Inserting bob again and
  // removing with true then deletes that leftover message too.
  EXPECT_TRUE(store->removeConversation("BOB", false));
  EXPECT_EQ(sqlValue(dbPath("me"), "SELECT count(*) FROM message"), "1");
  store->insertConversation(conversation("bob"));
  EXPECT_TRUE(store->removeConversation("bob", true));
  EXPECT_EQ(sqlValue(dbPath("me"), "SELECT count(*) FROM message"), "0");
}

TEST_F(DatabaseConversationsTest, TypeAndTimePagesFollowDirectionCountAndTies) {
  VQMessageList messages;
  // Odd messages come from bob and even ones from me, at times 10 to 60. Together with img and
  // tie30 below, three messages share time 30.
  for (int t = 1; t <= 6; ++t) {
    messages.push_back(textMessage("txt" + std::to_string(t), t % 2 ? "bob" : "me", "bob", t * 10));
  }
  auto image = textMessage("img", "bob", "bob", 30);
  // textMessage supplies a text body, which has to be cleared first so that the image body alone
  // decides the type of this message.
  image->clearBodies();
  image->addBody(std::make_shared<VQImageMessageBody>());
  messages.push_back(image);
  messages.push_back(textMessage("tie30", "bob", "bob", 30));
  messages.push_back(textMessage("elsewhere", "bob", "eve", 25));
  store->insertMessages(messages);

  struct Case {
    // An empty conversation id searches all of them: before time 30, bob's texts are txt1 in "bob"
    // and elsewhere in "eve".
    const char* conversation;
    // The time itself is excluded. With time 40 and direction 0, txt4 at exactly 40 is left out.
    int64_t time;
    int type;
    // The count keeps the messages nearest to the time. Before 40 there are txt1, txt2, txt3 and
    // tie30, so a count of 2 leaves txt3 and tie30.
    int count;
    const char* sender;
    // 0 looks back to older messages and 1 looks forward to newer ones. Either way the result runs
    // from oldest to newest, with ties in insertion order.
    int direction;
    std::vector<std::string> expected;
  } cases[] = {
      {"bob", 40, VQMessageBodyType::TEXT, 20, "", 0, {"txt1", "txt2", "txt3", "tie30"}},
      {"bob", 40, VQMessageBodyType::TEXT, 2, "", 0, {"txt3", "tie30"}},
      {"bob", 20, VQMessageBodyType::TEXT, 2, "", 1, {"txt3", "tie30"}},
      {"bob", 40, VQMessageBodyType::TEXT, 20, "me", 0, {"txt2"}},
      {"bob", 100, VQMessageBodyType::IMAGE, 20, "", 0, {"img"}},
      {"", 30, VQMessageBodyType::TEXT, 20, "bob", 0, {"txt1", "elsewhere"}},
      {"bob", 0, VQMessageBodyType::VOICE, 20, "", 1, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(store->loadMoreConversationMessages(c.conversation, c.time, c.type, c.count,
                                                      c.sender, c.direction)),
              c.expected)
        << c.conversation << " " << c.time << " " << c.type << " " << c.direction;
  }
  // A time page never includes its two bounds.
  EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", int64_t{20}, int64_t{50}, 10)),
            (std::vector<std::string>{"txt3", "img", "tie30", "txt4"}));
  // Four messages lie between the bounds; when the count is too small for them, the newest are
  // kept.
  EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", int64_t{20}, int64_t{50}, 2)),
            (std::vector<std::string>{"tie30", "txt4"}));
}

TEST_F(DatabaseConversationsTest, KeywordAndSenderMatchLiterally) {
  // The texts come in near pairs, such as "100% sure" with "100 sure" and "a_b" with "axb". In an
  // SQL LIKE pattern a bare % or _ would match far more than the one text holding that character,
  // so each expected list shows that the keyword is taken as plain characters.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"quote", "it's"},        {"percent", "100% sure"}, {"under", "a_b"},
      {"slash", "back\\slash"}, {"plain", "100 sure"},    {"ab", "axb"},
      {"dq", "say \"hi\""},     {"zh", "你好世界"}};
  VQMessageList messages;
  int64_t t = 1;
  for (const auto& [id, text] : texts) messages.push_back(textMessage(id, "bob", "bob", t++, text));
  // The sender holds a quote, both wildcards and a backslash. Searching for just "o'b" finds
  // nothing, so a sender must match as a whole, unlike a keyword, which matches a part of the
  // text.
  messages.push_back(textMessage("odd", "o'b%_\\", "bob", t++, "from an odd sender"));
  store->insertMessages(messages);

  struct Case {
    std::string keyword;
    std::string sender;
    std::vector<std::string> expected;
  } cases[] = {
      {"'", "", {"quote"}},    {"%", "", {"percent"}},
      {"_", "", {"under"}},    {"\\", "", {"slash"}},
      {"\"hi\"", "", {"dq"}},  {"世界", "", {"zh"}},
      {"' OR 1=1 --", "", {}}, {"", "o'b%_\\", {"odd"}},
      {"", "o'b", {}},         {"sure", "bob", {"percent", "plain"}},
  };
  // Where a case has both a keyword and a sender, both must match. The quoted SQL fragment is
  // searched for as text and finds nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(
        ids(store->loadMoreConversationMessages("bob", int64_t{100}, c.keyword, 20, c.sender, 0)),
        c.expected)
        << c.keyword << " / " << c.sender;
  }
  // No keyword and no sender: a plain time page.
  EXPECT_EQ(
      store->loadMoreConversationMessages("bob", int64_t{100}, std::string(), 20, "", 0).size(),
      messages.size());
  // The row count is read from the file after all the searches, to show that none of the odd
  // keywords changed the table.
  EXPECT_EQ(sqlValue(dbPath("me"), "SELECT count(*) FROM message"),
            std::to_string(messages.size()));
}

}  // namespace
}  // namespace velquo

namespace velquo {
namespace {

// Local and server times run in opposite orders, so each query shows which
// one it follows.
class ServerTimeOrderTest : public enginetest::StoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(store->open("me").code, 0);
    for (int i = 1; i <= 4; ++i) {
      auto message = textMessage("m" + std::to_string(i), "bob", "bob", i * 10);
      // m1 gets local time 10 and server time 90, and m4 gets 40 and 60. By server time the order
      // is therefore m4, m3, m2, m1.
      message->setServerTime(100 - i * 10);
      store->insertMessage(message);
    }
    options->sortMessageByServerTime = true;
  }
  // Declared before config, which is built from it during member initialization.
  std::shared_ptr<VQChatConfigs> options =
      std::make_shared<VQChatConfigs>("", dir.path(), "org#app", 0);
  std::shared_ptr<VQConfigManager> config = std::make_shared<VQConfigManager>(nullptr, options);
};

TEST_F(ServerTimeOrderTest, TheOptionOrdersEveryQueryByServerTime) {
  store->setConfigManager(config);
  // m1 has the highest server time, 90, although it is the oldest by local time.
  EXPECT_EQ(store->latestMessage("bob")->msgId(), "m1");
  // Paging back from a message id uses that message's server time: below m1's 90 the nearest two
  // are m3 at 70 and m2 at 80.
  EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", "m1", 2, 0)),
            (std::vector<std::string>{"m3", "m2"}));
  // Here the given time is compared with server times: 60 and 70 lie below 75. By local time all
  // four messages would qualify.
  EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", int64_t{75}, VQMessageBodyType::TEXT, 9,
                                                    "", 0)),
            (std::vector<std::string>{"m4", "m3"}));
  auto conversation = VQDatabase::createConversation("bob", 0, "");
  store->insertConversation(conversation);
  store->loadConversation(conversation);
  EXPECT_EQ(conversation->latestMessage()->msgId(), "m1");

  // Without a configuration manager the local time decides again.
  store->setConfigManager(nullptr);
  EXPECT_EQ(store->latestMessage("bob")->msgId(), "m4");
  // Now m3 stands at local time 30, with m1 at 10 and m2 at 20 before it. By server time only m4
  // would precede it.
  EXPECT_EQ(ids(store->loadMoreConversationMessages("bob", "m3", 2, 0)),
            (std::vector<std::string>{"m1", "m2"}));
}

}  // namespace
}  // namespace velquo
