// Chat rooms through the interface, two clients against the local peers: a
// room message whose extension reaches the other delegate on its queue,
// joining and leaving with delegate events, the room list, and the checks
// made before the engine is asked.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/FileManager.h"
#include "engine/client/VQChatroomManager.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

using VQChatroomTest = ChatEnvironment;

// Chat events plus the members that join and leave rooms.
class RoomRecorder : public Recorder, public VQChatroomManagerDelegate {
 public:
  // Events become strings such as "joined:room1:bob", so that a test can wait for one with has()
  // as it does for chat events.
  void didReceiveUserJoinedChatroom(const VQChatroomPtr& room, const std::string& username) override {
    add("joined:" + room->chatroomId() + ":" + username);
  }
  void didReceiveUserLeavedChatroom(const VQChatroomPtr& room, const std::string& username) override {
    add("left:" + room->chatroomId() + ":" + username);
  }
};

// An extension with nested dictionaries, a list and several kinds of numbers goes from alice
// through the room to bob, whose delegate was added with a queue of its own.
TEST_F(VQChatroomTest, RoomMessageExtensionReachesTheOtherDelegateOnItsQueue) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto recorder = std::make_shared<Recorder>();
  const auto queue = foundation::DispatchQueue::createSerial("bob.chat");
  bob.client->chatManager()->addDelegate(recorder, queue);
  // Both users have to be in the room before alice sends, or bob would not be among those who get
  // the message.
  for (TestClient* entry : {&alice, &bob}) {
    VQErrorPtr error;
    ASSERT_TRUE(entry->client->roomManager()->joinChatroom(kRoom, error));
    ASSERT_EQ(error, nullptr);
  }

  Value user = Value::makeDictionary();
  user.setObject("7", "extUserInfoUid");
  // The list mixes an integer, a fraction and a boolean, because these are easily turned into one
  // another on the way.
  user.setObject(Value(Value::Array{Value(1), Value(2.5), Value(false)}), "list");
  Value detail = Value::makeDictionary();
  detail.setObject(user, "nested");
  Value ext = Value::makeDictionary();
  // The type is written out because the test later expects exactly an Int32 back.
  ext.setObject(int32_t{3}, "extMsgType");
  ext.setObject(user, "extMsgUserInfo");
  ext.setObject(detail, "extMsgDetailInfo");
  ext.setObject(true, "flag");
  ext.setObject(0.25, "ratio");
  ext.setObject("text", "note");
  Outcome sent;
  alice.client->chatManager()->asyncSendMessage(roomMessage("alice", ext), nullptr, sent.completionBlock());

  ASSERT_TRUE(supporttest::waitUntil([&] { return sent.isDone() && !recorder->received().empty(); }));
  EXPECT_EQ(sent.error, nullptr);
  EXPECT_TRUE(sent.completionOnMain);
  // The recorder notes the queue it was called on; it must be the one given with the delegate,
  // while alice's completion still runs on the main queue.
  EXPECT_EQ(recorder->queue(), queue.get());
  const auto received = recorder->received().front();
  EXPECT_EQ(received->from(), "alice");
  EXPECT_EQ(received->chatType(), VQChatTypeChatRoom);
  // A room message belongs to the conversation of the room, not to one with its sender.
  EXPECT_EQ(received->conversationId(), kRoom);
  const Value got = received->ext();
  EXPECT_EQ(got, ext);
  // The kinds are checked in addition to equality, so a flag that came back as a plain number
  // would be noticed.
  EXPECT_EQ(got["extMsgType"].numberKind(), foundation::NumberKind::Int32);
  EXPECT_EQ(got["flag"].numberKind(), foundation::NumberKind::Bool);
  EXPECT_EQ(got["ratio"].numberKind(), foundation::NumberKind::Double);
  // The path leads through the detail dictionary to the user dictionary nested in it; index 2 of
  // its list is the false that was put in third.
  EXPECT_EQ(got["extMsgDetailInfo"]["nested"]["list"][2].numberKind(), foundation::NumberKind::Bool);
}

TEST_F(VQChatroomTest, JoinAndLeaveWithTheirEventsAndTheRoomList) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto recorder = std::make_shared<RoomRecorder>();
  // Alice listens and joins first, so that she is a member who can be told of bob's coming and
  // going.
  alice.client->roomManager()->addDelegate(recorder);
  VQErrorPtr error;
  ASSERT_TRUE(alice.client->roomManager()->joinChatroom(kRoom, error));
  const auto joined = bob.client->roomManager()->joinChatroom(kRoom, error);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->chatroomId(), kRoom);
  EXPECT_EQ(joined->maxOccupantsCount(), 0);
  ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->has("joined:room1:bob"); }));

  // Joining twice is no error and still gives the room.
  EXPECT_TRUE(bob.client->roomManager()->joinChatroom(kRoom, error));  // already joined
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(bob.client->roomManager()->leaveChatroom(kRoom, error));
  EXPECT_EQ(error, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->has("left:room1:bob"); }));
  // Here null doesn't mean failure: leaving a room one isn't in gives no room and no error.
  // Callers have to look at the error to tell the two apart.
  EXPECT_EQ(bob.client->roomManager()->leaveChatroom(kRoom, error), nullptr);  // not joined
  EXPECT_EQ(error, nullptr);

  // The application's room list comes from the REST service.
  peer_.script("/org/app/chatrooms",
               peers::RestReply(200, R"({"data":[{"id":"room1","name":"Paris"},{"id":"room2","name":"Lima"}]})"));
  // The rooms keep the order of the reply, and its "name" field becomes the subject, so the second
  // entry is "Lima".
  const auto rooms = alice.client->roomManager()->getAllChatroomsFromServerWithError(error);
  EXPECT_EQ(error, nullptr);
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0]->chatroomId(), kRoom);
  EXPECT_EQ(rooms[1]->subject(), "Lima");
}

TEST_F(VQChatroomTest, RoomOperationsCheckLoginThenTheIdBeforeTheEngine) {
  // The client is started but not logged in, which the first checks need.
  TestClient& alice = startClient("alice");
  VQErrorPtr error;
  // Both things are wrong here, the missing login and the empty id. Getting 201 and not 700 shows
  // that the login is checked first.
  EXPECT_EQ(alice.client->roomManager()->joinChatroom("", error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 201);
  EXPECT_EQ(error->errorDescription, "User not login");
  alice.client->roomManager()->getAllChatroomsFromServerWithError(error);
  EXPECT_EQ(error->code, 201);

  ASSERT_EQ(alice.client->loginWithUsername("alice", kPassword), nullptr);
  // The id is still empty, but now the user is logged in, so the id check is reached and gives
  // 700.
  EXPECT_EQ(alice.client->roomManager()->leaveChatroom("", error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 700);
  EXPECT_EQ(error->errorDescription, "Chatroom ID invalid");

  foundation::Watched<bool> failed{false};
  alice.client->roomManager()->asyncJoinChatroom("", nullptr, [&](VQErrorPtr result) {
    // The block runs on another thread, so the three conditions are folded into one watched flag.
    // If any of them is false the flag stays false and the wait below runs out.
    failed.set(result && result->code == 700 && !foundation::RunLoop::isMainThread());
  });
  EXPECT_TRUE(supporttest::waitUntil([&] { return failed.get(); }));
}

}  // namespace
}  // namespace vqsdk::clienttest
