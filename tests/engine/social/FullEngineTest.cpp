// The chat-room manager on the engine's own session and chat manager: room
// messages travel both ways between two engines that joined the room.
#include <gtest/gtest.h>

#include "engine/social/VQChatroomManager.h"
#include "engine/social/VQSessionManagerAccess.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

class FullEngineTest : public ChatEngineTest {
 protected:
  // The engine's chat-room manager, wired as the engine client wires it.
  std::unique_ptr<VQChatroomManager> roomsOf(ChatEngine& engine) {
    VQChatManager* chat = engine.chat.get();
    auto rooms = std::make_unique<VQChatroomManager>(
        engine.config, std::make_shared<VQSessionManagerAccess>(engine.session), engine.database,
        [chat](const std::string& id, bool deleteMessages) { chat->removeConversation(id, deleteMessages); });
    rooms->setMyChatroomListUpdateHandler(
        [chat](const VQChatroomManager::ChatroomList& list) { chat->updateChatroomCache(list); });
    engine.session->addConnectionListener(rooms.get());
    rooms->onInit();
    return rooms;
  }
};

TEST_F(FullEngineTest, RoomMessagesBothWays) {
  server_.createChatroom("room1", "host");
  ChatEngine& alice = startEngine("alice");
  ChatEngine& bob = startEngine("bob");
  auto aliceRooms = roomsOf(alice);
  auto bobRooms = roomsOf(bob);
  VQError error;
  ASSERT_NE(aliceRooms->joinChatroom("room1", error), nullptr);
  ASSERT_NE(bobRooms->joinChatroom("room1", error), nullptr);

  alice.chat->sendMessage(textMessage(alice, "room1", "hello room", VQChatType::CHATROOM));
  ASSERT_TRUE(bob.recorder.waitForCount("received", 1));
  bob.chat->sendMessage(textMessage(bob, "room1", "hello back", VQChatType::CHATROOM));
  ASSERT_TRUE(alice.recorder.waitForCount("received", 1));
  const auto received = alice.recorder.messagesOf("received");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->from(), "bob");
  EXPECT_EQ(received[0]->conversationId(), "room1");

  // After bob left, the room's messages no longer reach him. A direct
  // message sent once the server took the room message comes after it on
  // bob's connection: the room message would have come first.
  ASSERT_NE(bobRooms->leaveChatroom("room1", error), nullptr);
  EXPECT_EQ(error.code, 0);
  CallbackProbe roomSend;
  auto late = textMessage(alice, "room1", "still there?", VQChatType::CHATROOM);
  late->setCallback(roomSend.make());
  alice.chat->sendMessage(late);
  ASSERT_TRUE(roomSend.waitForResult());
  EXPECT_EQ(roomSend.snapshot(), std::vector<std::string>{"success"});
  alice.chat->sendMessage(textMessage(alice, "bob", "marker"));
  ASSERT_TRUE(bob.recorder.waitForCount("received", 2));
  const auto bobReceived = bob.recorder.messagesOf("received");
  ASSERT_EQ(bobReceived.size(), 2u);
  EXPECT_EQ(bobReceived[1]->conversationId(), "alice");

  for (auto* engine : {&alice, &bob}) engine->session->clearQueues();
  alice.session->removeConnectionListener(aliceRooms.get());
  bob.session->removeConnectionListener(bobRooms.get());
}

}  // namespace
}  // namespace velquo::enginetest
