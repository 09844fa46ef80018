// Conversations and their manager over a real store file.
#include "engine/store/VQConversationManager.h"
#include "tests/engine/store/StoreFixture.h"

namespace velquo::enginetest {
namespace {

// Stores the list size from each announcement, so the vector shows both how many announcements
// came and how long the list was each time.
class ListRecorder : public VQConversationManagerListener {
 public:
  void onUpdateConversationList(const VQConversationList& conversations) override {
    sizes.push_back(conversations.size());
  }
  std::vector<size_t> sizes;
};

class ConversationManagerTest : public StoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(store->open("me").code, 0); }

  static std::shared_ptr<VQMessage> sentMessage(const std::string& id, const std::string& to,
                                                int64_t time) {
    auto message = VQMessage::createSendMessage("me", to, std::make_shared<VQTextMessageBody>("s"),
                                                VQChatType::SINGLE);
    message->setMsgId(id);
    message->setTimestamp(time);
    return message;
  }

  // Declared before the manager, which receives its address on construction; members are destroyed
  // in reverse order, so the listener also outlives the manager.
  ListRecorder listener;
  VQConversationManager manager{&listener, store};
};

TEST_F(ConversationManagerTest, IdsAreKeptLowerCasedAndAnnouncedOnlyAfterTheFullLoad) {
  auto first = manager.getConversation("Bob", VQChatType::SINGLE, true, true);
  EXPECT_EQ(first->conversationId(), "bob");
  // With the third argument false nothing is created: a known id returns the very same object and
  // an unknown one returns null.
  EXPECT_EQ(manager.getConversation("bob", VQChatType::SINGLE, false, true), first);
  EXPECT_EQ(manager.getConversation("nobody", VQChatType::SINGLE, false, true), nullptr);
  EXPECT_TRUE(listener.sizes.empty());

  // This call does the full load. It announces nothing itself, since the first recorded size is
  // the 2 that comes from adding carol afterwards.
  EXPECT_EQ(manager.getConversations().size(), 1u);
  manager.getConversation("carol", VQChatType::SINGLE, true, true);
  EXPECT_EQ(listener.sizes, std::vector<size_t>{2});

  // With the last argument false the new conversation is not kept: a second call builds another
  // object, and the listener hears of neither.
  auto passing = manager.getConversation("dave", VQChatType::SINGLE, true, false);
  EXPECT_NE(manager.getConversation("dave", VQChatType::SINGLE, true, false), passing);
  // Removing an unknown id is silent. Removing "CAROL" matches the lower-cased entry and leaves
  // bob alone, hence the single further size of 1.
  manager.removeConversation("nobody", false);
  manager.removeConversation("CAROL", true);
  EXPECT_EQ(listener.sizes, (std::vector<size_t>{2, 1}));
  manager.clear();
  EXPECT_EQ(manager.getConversation("bob", VQChatType::SINGLE, false, true), nullptr);
}

TEST_F(ConversationManagerTest, CountsFollowInsertsRemovalsAndReads) {
  auto conversation = manager.getConversation("bob", VQChatType::SINGLE, true, true);
  ASSERT_TRUE(conversation->insertMessage(textMessage("1", "bob", "bob", 100)));
  ASSERT_TRUE(conversation->insertMessage(sentMessage("2", "bob", 200)));
  // An older message does not replace the latest; an equal time does.
  ASSERT_TRUE(conversation->insertMessage(textMessage("3", "bob", "bob", 150)));
  EXPECT_EQ(conversation->latestMessage()->msgId(), "2");
  ASSERT_TRUE(conversation->insertMessage(textMessage("4", "bob", "bob", 200)));
  EXPECT_EQ(conversation->latestMessage()->msgId(), "4");
  EXPECT_EQ(conversation->messagesCount(), 4);
  // Four messages are held, but the one sent by "me" does not count as unread.
  EXPECT_EQ(conversation->unreadMessagesCount(), 3);

  EXPECT_TRUE(conversation->markMessageAsRead("1", true));
  EXPECT_EQ(conversation->unreadMessagesCount(), 2);
  EXPECT_FALSE(conversation->markMessageAsRead("1", true));  // already read, nothing stored
  EXPECT_FALSE(conversation->markMessageAsRead("missing", true));

  // Message 4 was both the latest and unread. The latest falls back to message 2 at time 200
  // rather than message 3 at 150, the count drops from 4 to 3, and the unread count from 2 to 1,
  // leaving only message 3.
  EXPECT_TRUE(conversation->removeMessage("4"));
  EXPECT_EQ(conversation->latestMessage()->msgId(), "2");
  EXPECT_EQ(conversation->messagesCount(), 3);
  EXPECT_EQ(conversation->unreadMessagesCount(), 1);

  // Passing false marks everything unread, and this includes the sent message 2, so all three
  // remaining messages count.
  EXPECT_TRUE(conversation->markAllMessagesAsRead(false));
  EXPECT_EQ(conversation->unreadMessagesCount(), 3);
  EXPECT_TRUE(conversation->markAllMessagesAsRead(true));
  EXPECT_EQ(conversation->unreadMessagesCount(), 0);

  EXPECT_TRUE(conversation->removeAllMessages());
  EXPECT_EQ(conversation->messagesCount(), 0);
  EXPECT_EQ(conversation->latestMessage(), nullptr);
  EXPECT_TRUE(conversation->setExt("{\"k\":1}"));
  EXPECT_EQ(manager.loadAllConversationsFromDB().front()->ext(), "{\"k\":1}");
}

TEST_F(ConversationManagerTest, FailedStoreWritesLeaveTheConversationAsItWas) {
  auto conversation = manager.getConversation("bob", VQChatType::SINGLE, true, true);
  ASSERT_TRUE(conversation->insertMessage(textMessage("1", "bob", "bob", 100)));
  conversation->setExt("kept");
  // From here on each write fails. The checks below show that memory changes only after the store
  // has accepted the write: the refused insert adds nothing to the counts, the refused removal
  // clears nothing, and the extension stays "kept".
  store->close();
  EXPECT_FALSE(conversation->insertMessage(textMessage("2", "bob", "bob", 200)));
  EXPECT_FALSE(conversation->setExt("lost"));
  EXPECT_FALSE(conversation->removeAllMessages());
  EXPECT_EQ(conversation->messagesCount(), 1);
  EXPECT_EQ(conversation->unreadMessagesCount(), 1);
  EXPECT_EQ(conversation->ext(), "kept");
}

}  // namespace
}  // namespace velquo::enginetest
