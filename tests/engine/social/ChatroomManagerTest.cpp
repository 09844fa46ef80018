/*
 * Drives chat-room managers against the fixture's shared message server and its scripted REST
 * replies, and checks error codes, listener events, stored rooms and server-side membership. Each
 * client is a RoomEngine, which ties a session and database to a manager and a recorder; engines
 * in one test share the same peers, so one user's action shows up in another user's recorder.
 * Events can arrive after the call that caused them has returned, so tests wait on the recorder or
 * the server before they read dependent state. A join succeeds only after login(), and room1 is on
 * the server before a test body starts.
 */
#include <gtest/gtest.h>

#include <future>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/social/VQChatroomManager.h"
#include "engine/social/VQGroupRequests.h"
#include "tests/engine/social/SocialTestSupport.h"

namespace velquo::socialtest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;

// Keeps the callbacks as "kind:room:detail" strings, for example "joined:room1:alice". Recording
// and lookup both build the string through line(), so the two formats cannot drift apart.
class RoomRecorder : public VQChatroomManagerListener {
 public:
  void onReceiveKickedFromChatroom(const std::shared_ptr<VQChatroom>& room, int reason) override {
    // The reason is kept as its decimal number: the tests below expect "0" after a kick and "1"
    // after the room was destroyed.
    add("kicked", room->chatroomId(), std::to_string(reason));
  }
  void onReceiveUserJoinedChatroom(const std::shared_ptr<VQChatroom>& room,
                                   const std::string& user) override {
    add("joined", room->chatroomId(), user);
  }
  void onReceiveUserLeavedChatroom(const std::shared_ptr<VQChatroom>& room,
                                   const std::string& user) override {
    add("left", room->chatroomId(), user);
  }
  // `kind` is "kicked", "joined" or "left"; `detail` the reason or user name.
  bool saw(const std::string& kind, const std::string& room, const std::string& detail) {
    return log_.saw(line(kind, room, detail));
  }
  // A snapshot that may still grow. Where more events are due, call it inside waitUntil or after
  // saw() has found the last one.
  size_t count() { return log_.events().size(); }
  // For changes that are not listener events: the list-update handler calls it after storing an
  // announcement, and count() must not rise because of it.
  void touch() { log_.touch(); }
  bool waitUntil(const std::function<bool()>& condition) { return log_.waitUntil(condition); }

 private:
  static std::string line(const std::string& kind, const std::string& room, const std::string& detail) {
    return kind + ":" + room + ":" + detail;
  }
  void add(const std::string& kind, const std::string& room, const std::string& detail) {
    log_.add(line(kind, room, detail));
  }
  EventLog log_;
};

// One user's engine with its chat-room manager.
struct RoomEngine {
  // An empty workDir selects the engine's own temporary folder; passing a path lets a later engine
  // open the store that an earlier one left.
  RoomEngine(SocialPeers& peers, const std::string& user, const std::string& workDir = "")
      : parts(peers, user, workDir.empty() ? dir.path() : workDir),
        manager(attachedManager<VQChatroomManager>(parts, recorder)) {
    manager->setMyChatroomListUpdateHandler([this](const VQChatroomManager::ChatroomList& rooms) {
      std::lock_guard lock(mutex);
      // Ids are copied instead of keeping the room pointers, so each entry still shows the list as
      // it was when announced, whatever happens to the rooms later.
      std::vector<std::string> ids;
      for (const auto& room : rooms) ids.push_back(room->chatroomId());
      announcements.push_back(ids);
      recorder.touch();
    });
  }
  // The recorder is unhooked first, so nothing that happens during shutdown is recorded. Members
  // are then destroyed in reverse order: the manager goes first, while the mutex, recorder and
  // session it uses still exist.
  ~RoomEngine() {
    manager->removeListener(&recorder);
    parts.session->shutDown();
  }
  // The session has to be logged in before onInit, because that call makes the manager leave the
  // rooms stored by an earlier run, which needs the server.
  void login() {
    parts.login();
    manager->onInit();
  }
  // Ends the joined state in memory but leaves the database alone: after two joins, storedRooms()
  // is still 2 while joinedChatroomById gives null.
  void logout() {
    parts.session->logout();
    manager->onDestroy();
  }
  // Uses a fresh VQError for each call, so a code from an earlier failure cannot show up in a
  // later result. 0 means success.
  int join(const std::string& id) {
    VQError error;
    manager->joinChatroom(id, error);
    return error.code;
  }
  int leave(const std::string& id) {
    VQError error;
    manager->leaveChatroom(id, error);
    return error.code;
  }
  // Counts the rooms in the database and not those the manager holds in memory; the two differ
  // after logout(). The cache starts empty on each call.
  size_t storedRooms() {
    VQMap<std::string, std::weak_ptr<VQChatroom>> cache;
    return parts.database->loadChatrooms(cache).size();
  }
  // Returns a copy made under the lock, since the handler may append from another thread while a
  // test reads.
  std::vector<std::vector<std::string>> announced() {
    std::lock_guard lock(mutex);
    return announcements;
  }

  // The order of these members matters: parts is built from dir's path and the manager from parts
  // and recorder, so each must be declared before its user.
  supporttest::TemporaryFolder dir;
  EngineParts parts;
  RoomRecorder recorder;
  // Before the manager, whose worker may still announce while it goes.
  std::mutex mutex;
  // One entry for each list update, oldest first.
  std::vector<std::vector<std::string>> announcements;
  std::unique_ptr<VQChatroomManager> manager;
};

class ChatroomManagerTest : public SocialTest {
 protected:
  void SetUp() override { peers.server.createChatroom("room1", "host"); }
};

TEST_F(ChatroomManagerTest, JoinSeenByOtherMemberThenLeaveAndAbsence) {
  RoomEngine alice(peers, "alice");
  RoomEngine bob(peers, "bob");
  alice.login();
  bob.login();
  // Bob has to be in the room first, or nobody would be there to hear of alice's join.
  ASSERT_EQ(bob.join("room1"), 0);
  ASSERT_EQ(alice.join("room1"), 0);
  EXPECT_TRUE(bob.recorder.saw("joined", "room1", "alice"));
  EXPECT_TRUE(member("room1", "alice"));
  EXPECT_NE(alice.manager->joinedChatroomById("room1"), nullptr);
  EXPECT_EQ(alice.storedRooms(), 1u);

  EXPECT_EQ(alice.leave("room1"), 0);
  EXPECT_TRUE(bob.recorder.saw("left", "room1", "alice"));
  EXPECT_FALSE(member("room1", "alice"));
  EXPECT_EQ(alice.manager->joinedChatroomById("room1"), nullptr);
  EXPECT_EQ(alice.storedRooms(), 0u);
  // Leaving also removes the room's conversation, handed on as the room id with the flag true.
  EXPECT_EQ(alice.parts.removedConversations.back(), std::make_pair(std::string("room1"), true));
}

TEST_F(ChatroomManagerTest, RefusalsBeforeAnyRequest) {
  RoomEngine alice(peers, "alice");
  EXPECT_EQ(alice.join("room1"), VQError::USER_NOT_LOGIN);
  alice.login();
  EXPECT_EQ(alice.join(""), VQError::CHATROOM_INVALID_ID);
  EXPECT_EQ(alice.leave("room1"), VQError::CHATROOM_NOT_JOINED);
  // The empty id is not a joined room either, so expecting CHATROOM_INVALID_ID fixes the order:
  // the id is checked before membership.
  EXPECT_EQ(alice.leave(""), VQError::CHATROOM_INVALID_ID);
  ASSERT_EQ(alice.join("room1"), 0);
  VQError again;
  // The repeated join reports an error and yet returns the room, the same object that
  // chatroomWithId gives, so a caller can go on using it.
  auto same = alice.manager->joinChatroom("room1", again);
  EXPECT_EQ(again.code, VQError::CHATROOM_ALREADY_JOINED);
  EXPECT_EQ(same, alice.manager->chatroomWithId("room1"));
  // The server refuses a room it does not know: the room is not joined.
  EXPECT_EQ(alice.join("nowhere"), VQError::CHATROOM_NOT_EXIST);
  EXPECT_EQ(alice.manager->joinedChatroomById("nowhere"), nullptr);
}

TEST_F(ChatroomManagerTest, KickNamingTheUserRemovesItAndDestroyEndsTheRoom) {
  RoomEngine host(peers, "host");
  RoomEngine bob(peers, "bob");
  host.login();
  bob.login();
  ASSERT_EQ(host.join("room1"), 0);
  ASSERT_EQ(bob.join("room1"), 0);
  // The requests are a reference reached through the room's private data, so the room is held in a
  // local for as long as they are used.
  auto room = host.manager->chatroomWithId("room1");
  auto& requests = VQGroupRequests::of(room->privateData());

  // A KICK of somebody else leaves bob in the room.
  ASSERT_EQ(requests.kick({"carol"}), 0);
  ASSERT_EQ(requests.kick({"bob"}), 0);
  EXPECT_TRUE(bob.recorder.saw("kicked", "room1", "0"));
  // Carol's kick was sent before bob's. Once bob's own event is in, a count of 1 shows that the
  // earlier kick raised none for him.
  EXPECT_EQ(bob.recorder.count(), 1u);
  EXPECT_EQ(bob.manager->joinedChatroomById("room1"), nullptr);
  EXPECT_EQ(bob.storedRooms(), 0u);

  // A kicked user may join again. Bob must be back inside for the destroy to have a member to
  // notify.
  ASSERT_EQ(bob.join("room1"), 0);
  ASSERT_EQ(requests.destroy(), 0);
  EXPECT_TRUE(bob.recorder.saw("kicked", "room1", "1"));
  EXPECT_EQ(bob.manager->joinedChatroomById("room1"), nullptr);
}

TEST_F(ChatroomManagerTest, DroppedJoinResultTimesOutAndALaterJoinAsksAgain) {
  RoomEngine alice(peers, "alice");
  alice.login();
  // Only the answer to the join is lost, so the client has to end the wait by itself.
  peers.server.addFault(FaultRule{Fault::kDropResult, pb::Meta::MUC, pb::MUCBody::JOIN});
  EXPECT_EQ(afterItsWaitRunsOut(VQTunables::current().mucWaitMs, [&] { return alice.join("room1"); }),
            VQError::SERVER_TIMEOUT);
  EXPECT_EQ(alice.manager->joinedChatroomById("room1"), nullptr);
  EXPECT_EQ(alice.storedRooms(), 0u);
  // The room is announced before the server has answered and withdrawn when the join fails, hence
  // two lists: {"room1"}, then an empty one.
  const auto announced = alice.announced();
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0], std::vector<std::string>{"room1"});
  EXPECT_TRUE(announced[1].empty());

  // The failed attempt must leave no trace: a leftover entry would turn this join into
  // CHATROOM_ALREADY_JOINED.
  EXPECT_EQ(alice.join("room1"), 0);
  EXPECT_NE(alice.manager->joinedChatroomById("room1"), nullptr);
}

TEST_F(ChatroomManagerTest, DisconnectOrLogoutDuringAJoinReportsTheCause) {
  // Each case has its own user. With a shared one, membership left over from the first case could
  // satisfy the second case's wait before its join arrived.
  struct Case {
    const char* user;
    std::function<void(RoomEngine&)> interrupt;
    int expected;
  };
  const Case cases[] = {
      {"alice", [](RoomEngine& engine) { engine.parts.session->disconnect(); },
       VQError::SERVER_NOT_REACHABLE},
      {"amy", [](RoomEngine& engine) { engine.manager->onDestroy(); }, VQError::USER_NOT_LOGIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    RoomEngine alice(peers, c.user);
    alice.login();
    peers.server.addFault(FaultRule{Fault::kHoldResult, pb::Meta::MUC, pb::MUCBody::JOIN});
    auto joined = std::async(std::launch::async, [&] { return alice.join("room1"); });
    // Membership on the server proves that the request got through while its result is held, so
    // the interruption hits a join that is waiting and not one still to be sent.
    ASSERT_TRUE(peers.server.waitUntil([&] { return member("room1", c.user); }, kWaitMs));
    c.interrupt(alice);
    EXPECT_EQ(joined.get(), c.expected);
    EXPECT_EQ(alice.manager->joinedChatroomById("room1"), nullptr);
    // Released only after the join has returned, so the held result cannot be what ended it.
    peers.server.releaseHeld();
  }
}

TEST_F(ChatroomManagerTest, StoredRoomsAreLeftAfterTheNextLogin) {
  peers.server.createChatroom("room2", "host");
  // Declared outside both engines, so the folder outlives the first and the second finds its
  // stored rooms.
  supporttest::TemporaryFolder work;
  {
    RoomEngine alice(peers, "alice", work.path());
    alice.login();
    ASSERT_EQ(alice.join("room1"), 0);
    ASSERT_EQ(alice.join("room2"), 0);
    alice.logout();
    EXPECT_EQ(alice.storedRooms(), 2u);
    EXPECT_EQ(alice.manager->joinedChatroomById("room1"), nullptr);
  }
  RoomEngine again(peers, "alice", work.path());
  // Nothing else in the test asks for the rooms to be left. The leaves need not be finished when
  // login() returns, so the checks below wait for them.
  again.login();
  EXPECT_TRUE(peers.server.waitUntil([&] { return !member("room1", "alice") && !member("room2", "alice"); },
                                     kWaitMs));
  // A stored room's conversation goes once the room left the store.
  EXPECT_TRUE(again.parts.removals.waitUntil(
      [&] { return again.parts.removedWithMessages("room1") && again.parts.removedWithMessages("room2"); }));
  EXPECT_EQ(again.storedRooms(), 0u);
}

TEST_F(ChatroomManagerTest, LeaveWhileOfflineIsReplayedOnReconnect) {
  RoomEngine alice(peers, "alice");
  alice.login();
  ASSERT_EQ(alice.join("room1"), 0);
  alice.parts.session->disconnect();
  // Makes sure that the leave below is tried with no connection.
  ASSERT_EQ(alice.parts.session->connectState(), 0);
  EXPECT_EQ(alice.leave("room1"), VQError::SERVER_NOT_REACHABLE);
  // The failed leave keeps the room joined on the client; it goes only after the reconnect, when
  // the leave has been replayed.
  EXPECT_NE(alice.manager->joinedChatroomById("room1"), nullptr);
  ASSERT_TRUE(alice.parts.session->connect());
  EXPECT_TRUE(peers.server.waitUntil([&] { return !member("room1", "alice"); }, kWaitMs));
  // The server can drop the member before the client has handled the answer, so the client's state
  // needs a wait of its own.
  EXPECT_TRUE(alice.recorder.waitUntil([&] { return alice.manager->joinedChatroomById("room1") == nullptr; }));
}

TEST_F(ChatroomManagerTest, OwnerKeepsTheRoomWhenOwnersMayNotLeave) {
  RoomEngine host(peers, "host");
  host.parts.options->isChatroomOwnerLeaveAllowed = false;
  host.login();
  // The owner reaches the client through this reply; owner() is checked below because the refusal
  // to leave depends on it.
  peers.rest.script("/org/app/chatrooms/room1",
                    peers::RestReply(200, R"({"data":[{"groupid":"room1","owner":"host"}]})"));
  ASSERT_EQ(host.join("room1"), 0);
  EXPECT_EQ(host.manager->joinedChatroomById("room1")->owner(), "host");
  // The call reports 0 although the room is kept, so success here does not mean that the user is
  // out.
  EXPECT_EQ(host.leave("room1"), 0);
  EXPECT_NE(host.manager->joinedChatroomById("room1"), nullptr);
}

TEST_F(ChatroomManagerTest, RoomListReadsEveryUsableElement) {
  RoomEngine alice(peers, "alice");
  alice.login();
  // Of the seven elements three are usable: "a", "b" and "a" again. A numeric id, a bare number
  // and a bare string are skipped, and so is the element with an empty id, whose groupid "c" is
  // not used instead. In "b", groupid and groupname stand in for the absent id and name.
  peers.rest.script("/org/app/chatrooms",
                    peers::RestReply(200, R"({"data":[
        {"id":"a","name":"A","groupname":"x","owner":"org#app_host@conference"},
        {"groupid":"b","groupname":"B"}, {"id":5}, {"id":"","groupid":"c"}, 7, "text",
        {"id":"a","name":"A2"}]})"));
  VQError error;
  const auto rooms = alice.manager->fetchAllChatrooms(error);
  EXPECT_EQ(error.code, 0);
  ASSERT_EQ(rooms.size(), 3u);
  // Both elements with id "a" lead to one room object, so the later name "A2" shows through
  // rooms[0] as well.
  EXPECT_EQ(rooms[0], rooms[2]);
  EXPECT_EQ(rooms[0]->subject(), "A2");
  EXPECT_EQ(rooms[1]->chatroomId(), "b");
  EXPECT_EQ(rooms[1]->subject(), "B");

  // Each case gives the replies in order, the expected code and the number of requests. A 401 is
  // tried once more, and a second one becomes an authentication failure; a 500 or a body that is
  // not an object fails at the first attempt.
  const std::vector<RestRetryCase> cases = {
      {{{401, "{}"}, {200, R"({"data":[{"id":"z"}]})"}}, 0, 2},
      {{{401, "{}"}, {401, "{}"}}, VQError::USER_AUTHENTICATION_FAILED, 2},
      {{{200, "[1]"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {{{500, "{}"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
  };
  expectRestRetries("/org/app/chatrooms", cases, [&] {
    VQError caseError;
    alice.manager->fetchAllChatrooms(caseError);
    return caseError.code;
  });
}

TEST_F(ChatroomManagerTest, TwoThreadsJoiningOneRoomSendOneJoin) {
  RoomEngine alice(peers, "alice");
  alice.login();
  auto first = std::async(std::launch::async, [&] { return alice.join("room1"); });
  auto second = std::async(std::launch::async, [&] { return alice.join("room1"); });
  // Which thread wins is open, so the codes are counted and not compared by position. The loser
  // gets CHATROOM_ALREADY_JOINED whether the winner's join is still waiting or already done.
  const std::vector<int> codes{first.get(), second.get()};
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), VQError::CHATROOM_ALREADY_JOINED), 1);
  EXPECT_NE(alice.manager->joinedChatroomById("room1"), nullptr);
}

// A listener that removes itself from inside its call is never called again;
// the other listener still hears every event.
TEST_F(ChatroomManagerTest, ListenerRemovedDuringACallback) {
  RoomEngine alice(peers, "alice");
  RoomEngine bob(peers, "bob");
  struct SelfRemoving : VQChatroomManagerListener {
    VQChatroomManager* manager = nullptr;
    // Atomic because the callback may run on an engine thread while the test thread reads the
    // total.
    std::atomic<int> calls{0};
    void onReceiveUserJoinedChatroom(const std::shared_ptr<VQChatroom>&, const std::string&) override {
      ++calls;
      manager->removeListener(this);
    }
  } selfRemoving;
  selfRemoving.manager = bob.manager.get();
  bob.manager->addListener(&selfRemoving);
  alice.login();
  bob.login();
  ASSERT_EQ(bob.join("room1"), 0);
  ASSERT_EQ(alice.join("room1"), 0);
  // Leaving and joining again produces a second join event, the one the removed listener must not
  // receive.
  ASSERT_EQ(alice.leave("room1"), 0);
  ASSERT_EQ(alice.join("room1"), 0);
  EXPECT_TRUE(bob.recorder.saw("left", "room1", "alice"));
  // The three events are joined, left and joined; waiting for the third makes sure the second join
  // has reached bob before the calls are read.
  EXPECT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.count() == 3; }));
  EXPECT_EQ(selfRemoving.calls.load(), 1);
}

}  // namespace
}  // namespace velquo::socialtest
