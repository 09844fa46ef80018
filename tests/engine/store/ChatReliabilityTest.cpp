// Sends whose acknowledgement is lost, delayed or answered oddly, and the
// receive path's duplicates, ordering and single reports.
#include <future>

#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQLog.h"
#include "tests/engine/protocol/ChatItems.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;
using protocoltest::chatItem;
using protocoltest::textContent;

// The action string decides what becomes of the command: "app_cmd" in the tests below is heard by
// listeners as a "cmd:" event, while "vq_start_debug" is taken by the engine itself.
std::unique_ptr<protocol::MessageBodyContent> commandContent(const std::string& action) {
  auto content = std::make_unique<protocol::MessageBodyContent>(pb::MessageBody_Content::COMMAND);
  content->setAction(action);
  return content;
}

// An acknowledgement as the server would send it.
protocol::SyncDL ackOf(uint64_t metaId, uint64_t serverId, uint64_t timestamp,
                       const std::string& refusal = "") {
  // The acknowledgement is built as protobuf and handed over as serialized bytes, so the engine
  // parses it as it would parse one from the wire.
  pb::CommSyncDL ack;
  ack.set_meta_id(metaId);
  // A server id of 0 leaves the field unset, which lets a test send an acknowledgement without an
  // id. In the same way, an empty refusal leaves the status out, and any other text makes it a
  // FAIL with that reason.
  if (serverId != 0) ack.set_server_id(serverId);
  ack.set_timestamp(timestamp);
  if (!refusal.empty()) {
    ack.mutable_status()->set_error_code(pb::Status::FAIL);
    ack.mutable_status()->set_reason(refusal);
  }
  return protocol::SyncDL(ack.SerializeAsString());
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ChatReliabilityTest : public ChatEngineTest {};

TEST_F(ChatReliabilityTest, LostAcknowledgementIsResentAndStoredOnceByTheReceiver) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  // One rule spoils one acknowledgement, so the upload that follows the lost one is answered
  // normally and the send can end in success.
  server_.addFault(FaultRule(Fault::kDropAck, pb::Meta::CHAT));
  CallbackProbe probe;
  auto message = textMessage(alice, "bob", "again");
  message->setCallback(probe.make());
  alice.chat->sendMessage(message);
  // The upload has to be at the server before the acknowledgement wait is made to run out;
  // otherwise the test would not show a lost answer.
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 1; }, kEventWaitMs));
  ASSERT_TRUE(passAckWait());
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"success"});
  EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::SUCCEEDED));
  // A lower bound, because the test asks for a resend and not for an exact number of them. That
  // repeated uploads do no harm is checked on bob's side, by one row and one event.
  EXPECT_GE(chatUploadsFrom("alice"), 2u);
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 1));
  // Compared after the send has ended, when the sender's id is final: both sides must then know
  // the message by the same id.
  EXPECT_EQ(bob.recorder.messagesOf("received").front()->msgId(), message->msgId());
  EXPECT_EQ(countRows(bob, "alice"), 1);
  EXPECT_EQ(bob.recorder.countOf("received:"), 1u);
}

TEST_F(ChatReliabilityTest, DisconnectWhileWaitingRetriesOnTheNewConnection) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  // The acknowledgement is held back, so the message is still waiting for it when the connection
  // is closed below.
  server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
  auto message = textMessage(alice, "bob", "through a drop");
  alice.chat->sendMessage(message);
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 1; }, kEventWaitMs));
  server_.closeUser("alice");
  ASSERT_TRUE(passReconnectDelay());
  ASSERT_TRUE(sendEndedWith(alice, message, VQMessageStatus::SUCCEEDED));
  // Exactly two: one upload on the connection that was closed and one on its successor. Bob must
  // still end up with a single row.
  EXPECT_EQ(chatUploadsFrom("alice"), 2u);
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 1));
  EXPECT_EQ(countRows(bob, "alice"), 1);
}

TEST_F(ChatReliabilityTest, LogoutWhileSendingLeavesTheMessageFailedWithoutACallback) {
  auto& alice = startEngine("alice");
  startEngine("bob");
  server_.addFault(FaultRule(Fault::kDropAck, pb::Meta::CHAT));
  CallbackProbe probe;
  auto message = textMessage(alice, "bob", "cut short");
  message->setCallback(probe.make());
  alice.chat->sendMessage(message);
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 1; }, kEventWaitMs));
  alice.logout();
  // Read without waiting, so logout() must have ended the pending send, in the object as well as
  // in the row, by the time it returns.
  EXPECT_EQ(message->status(), VQMessageStatus::FAILED);
  EXPECT_EQ(readRow(alice, message->msgId()).status, VQMessageStatus::FAILED);
  EXPECT_TRUE(probe.snapshot().empty());
}

TEST_F(ChatReliabilityTest, AcknowledgementsOfTheServerAreReadSafely) {
  auto& alice = startEngine("alice");
  startEngine("bob");
  // Every acknowledgement of the server is dropped; the test answers itself.
  for (int i = 0; i < 3; ++i) server_.addFault(FaultRule(Fault::kDropAck, pb::Meta::CHAT));

  // Without a server id the message keeps its own id instead of "0".
  auto plain = textMessage(alice, "bob", "no server id");
  const std::string plainId = plain->msgId();
  alice.chat->sendMessage(plain);
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 1; }, kEventWaitMs));
  // The acknowledgement finds its message by the meta id, which is the message id read as a
  // decimal number. It is handed straight to the chat manager, and its timestamp 456 must come out
  // as the message's server time.
  alice.chat->handleSyncAck(ackOf(std::stoull(plainId), 0, 456), -1);
  ASSERT_TRUE(sendEndedWith(alice, plain, VQMessageStatus::SUCCEEDED));
  EXPECT_EQ(plain->msgId(), plainId);
  EXPECT_EQ(plain->serverTime(), 456);

  // A rename the store refuses (the id is taken) leaves object and row alike.
  auto taken = textMessage(alice, "bob", "taken");
  // This row occupies id 777 in alice's store, so the acknowledgement below, which carries server
  // id 777, asks for a rename that collides with it. The send still has to succeed, under the old
  // id.
  taken->setMsgId("777");
  ASSERT_TRUE(alice.database->insertMessage(taken));
  auto renamed = textMessage(alice, "bob", "rename refused");
  const std::string renamedId = renamed->msgId();
  alice.chat->sendMessage(renamed);
  // The upload count runs on through the whole test: 1 was the message without a server id, 2 is
  // this one, and 3 will be the one with the id that is not decimal.
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 2; }, kEventWaitMs));
  alice.chat->handleSyncAck(ackOf(std::stoull(renamedId), 777, 457), -1);
  ASSERT_TRUE(sendEndedWith(alice, renamed, VQMessageStatus::SUCCEEDED));
  EXPECT_EQ(renamed->msgId(), renamedId);

  // A refusal of a message nobody knows stays a refusal.
  CallbackProbe probe;
  auto unknown = textMessage(alice, "bob", "not decimal");
  // "m-1" cannot be read as a number, so the test cannot derive the meta id from it with stoull
  // and takes it from the upload the server received.
  unknown->setMsgId("m-1");
  unknown->setCallback(probe.make());
  alice.chat->sendMessage(unknown);
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("alice") == 3; }, kEventWaitMs));
  // Zero stands for "not found" and is ruled out by the assertion after the loop. The loop
  // overwrites the value on every match, so it ends with alice's latest upload that carries a
  // meta; frames of other users or without a meta are passed over.
  uint64_t wireId = 0;
  for (const auto& received : server_.received()) {
    pb::CommSyncUL upload;
    if (received.user == "alice" && upload.ParseFromString(received.frame->payload()) &&
        upload.has_meta()) {
      wireId = upload.meta().id();
    }
  }
  ASSERT_NE(wireId, 0u);
  // The refusal text turns the status into FAIL, which the sender must see as error 210 and a
  // failed message, not as a success for want of a server id.
  alice.chat->handleSyncAck(ackOf(wireId, 0, 0, "blocked"), -1);
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:210"});
  EXPECT_EQ(unknown->status(), VQMessageStatus::FAILED);
}

TEST_F(ChatReliabilityTest, InvalidAndLoggedOutSendsAreRefusedBeforeAnythingIsStored) {
  auto& alice = startEngine("alice");
  // The false leaves this engine started but not logged in, which the third case needs.
  auto& idle = startEngine("bob", false);
  const struct {
    const char* name;
    ChatEngine* engine;
    std::shared_ptr<VQMessage> message;
    int expected;
  } cases[] = {
      {"no body", &alice,
       VQMessage::createSendMessage("alice", "bob", nullptr, VQChatType::SINGLE),
       VQError::MESSAGE_INVALID},
      {"no id", &alice,
       [] {
         // The message is created complete and loses its id afterwards, so the id is the one thing
         // that can cause the refusal.
         auto message = VQMessage::createSendMessage(
             "alice", "bob", std::make_shared<VQTextMessageBody>("x"), VQChatType::SINGLE);
         message->setMsgId("");
         return message;
       }(),
       VQError::MESSAGE_INVALID},
      {"logged out", &idle, textMessage(idle, "alice", "x"), VQError::USER_NOT_LOGIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackProbe probe;
    c.message->setCallback(probe.make());
    c.engine->chat->sendMessage(c.message);
    ASSERT_TRUE(probe.waitForResult());
    EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:" + std::to_string(c.expected)});
    // A refused message must leave no trace in either place: no row in the store, and nothing that
    // findMessage can return.
    EXPECT_FALSE(readRow(*c.engine, c.message->msgId()).found);
    EXPECT_EQ(c.engine->chat->findMessage(c.message->msgId()), nullptr);
  }
}

TEST_F(ChatReliabilityTest, NoConnectionForEveryAttemptFailsWith300AndAResendStartsAgain) {
  // The tunables are changed before the engines start, so the engines run with them from the
  // beginning. At 100 ms an attempt, five attempts would use about 500 ms, well below the
  // reconnect base of 1000 ms.
  VQTunables tunables = VQTunables::current();
  tunables.sendConnectionWaitMs = 100;
  // The engines' reconnects wait longer than those waits together, so moving
  // the clock past them lets none of them happen meanwhile.
  tunables.reconnectShortBaseMs = 1000;
  VQTunables::set(tunables);
  auto& alice = startEngine("alice");
  startEngine("bob");
  // The session marks itself disconnected before it tells its listeners.
  EventRecorder connection;
  alice.session->addConnectionListener(&connection);
  server_.stop();
  // The result is kept and asserted after the listener is removed. An ASSERT that fails returns
  // from the test at once, and the session would be left with a pointer to a recorder that no
  // longer exists.
  const bool lost = connection.waitForCount(1);
  alice.session->removeConnectionListener(&connection);
  ASSERT_TRUE(lost);
  // rfind with position 0 matches at the start of the string alone, so a result of 0 means the
  // first event begins with "disconnect:".
  EXPECT_EQ(connection.events().front().rfind("disconnect:", 0), 0u);
  ASSERT_NE(alice.session->connectState(), VQSessionManager::kConnected);
  CallbackProbe probe;
  auto message = textMessage(alice, "bob", "nobody home");
  message->setCallback(probe.make());
  alice.chat->sendMessage(message);
  // Every attempt waits for a connection until its wait runs out.
  for (int attempt = 0; attempt < VQTunables::current().sendAttempts; ++attempt) ASSERT_TRUE(passConnectionWait());
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:300"});
  EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::FAILED));
  // The send ended in error 300 without a single frame reaching the server, so the attempts were
  // spent waiting for a connection.
  EXPECT_EQ(chatUploadsFrom("alice"), 0u);

  ASSERT_TRUE(startServer(server_));
  // The restarted server may listen on another port, so the engines are given its current one
  // before the resend.
  useImServers({server_.port()});
  // Without a callback the outcome of the resend goes to the listeners, where the recorder can see
  // it.
  message->setCallback(nullptr);
  alice.chat->resendMessage(message);
  ASSERT_TRUE(alice.recorder.waitForCount("status:" + message->msgId() + ":0", 1));
  // Being the first event also shows that the earlier failure, which went to the callback, was not
  // reported to the listeners as well.
  EXPECT_EQ(alice.recorder.events().front(), "status:" + message->msgId() + ":0");
}

// A repeated item (a page read again after a reconnect) reaches the
// listeners once, in every chat type. Regression: single-chat repeats were
// stored once but reported again.
TEST_F(ChatReliabilityTest, RepeatedMessagesAreHeardOnceInEveryChatType) {
  // Bob is not logged in yet, so the items queued below gather at the server and arrive together
  // once he logs in.
  auto& bob = startEngine("bob", false);
  const int room = pb::MessageBody::CHATROOM;
  const int single = pb::MessageBody::CHAT;
  // One page with the same room item twice and the same single item twice.
  server_.enqueue("bob", chatItem(5001, "alice", "r1", room, textContent("a")));
  server_.enqueue("bob", chatItem(5001, "alice", "r1", room, textContent("a")));
  server_.enqueue("bob", chatItem(5002, "alice", "bob", single, textContent("b")));
  server_.enqueue("bob", chatItem(5002, "alice", "bob", single, textContent("b")));
  // The room is put in the cache before the login, so it is already there when the page with its
  // message is handled.
  bob.chat->updateChatroomCache({std::make_shared<VQChatroom>("r1")});
  ASSERT_EQ(bob.session->login("bob", kPassword)->code, 0);
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 1));
  // A page is stored before the listeners hear of it.
  EXPECT_EQ(countRows(bob, "r1"), 1);
  EXPECT_EQ(countRows(bob, "alice"), 1);
  // Four items become one event with two ids: the second 5001 and the second 5002 are gone, and
  // both chat types share one report.
  EXPECT_EQ(bob.recorder.events(), std::vector<std::string>{"received:5001:5002"});

  // Later pages: both stored items are dropped; a new one still comes.
  server_.enqueue("bob", chatItem(5001, "alice", "r1", room, textContent("a")));
  server_.enqueue("bob", chatItem(5002, "alice", "bob", single, textContent("b")));
  server_.enqueue("bob", chatItem(5003, "alice", "bob", single, textContent("c")));
  ASSERT_TRUE(bob.recorder.waitForCount("received:", 2));
  // However the server splits the three items into pages, 5003 is the one id not yet stored, so
  // exactly one further event with that id alone is right.
  EXPECT_EQ(bob.recorder.events(), (std::vector<std::string>{"received:5001:5002", "received:5003"}));
}

// A page that repeats a room message the callback thread has not stored yet.
TEST_F(ChatReliabilityTest, RoomMessageRepeatedBeforeItIsStoredIsDeliveredOnce) {
  auto& bob = startEngine("bob");
  bob.chat->updateChatroomCache({std::make_shared<VQChatroom>("r1")});
  // A gate for the callback thread: its task blocks until release is set, so whatever is queued
  // behind it stays undone. The future is shared because the lambda captures it by value and needs
  // a copyable one.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bob.session->callbackThread()->addTask([released] { released.wait(); });
  for (int page = 0; page < 2; ++page) {
    std::vector<std::unique_ptr<protocol::Message>> batch;
    batch.push_back(std::make_unique<protocol::Message>(
        chatItem(5101, "alice", "r1", pb::MessageBody::CHATROOM, textContent("once"))));
    // Both pages are handed in on the test's own thread while the callback thread is blocked. The
    // second therefore cannot be recognised by a stored row; the repeat has to be noticed in some
    // other way.
    bob.chat->handleReceivedMessages(batch);
  }
  release.set_value();
  std::promise<void> drained;
  // This task is queued behind the pages, so its running means they are done. Capturing the
  // promise by reference works because the test waits for it before leaving the scope.
  bob.session->callbackThread()->addTask([&drained] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(bob.recorder.events(), std::vector<std::string>{"received:5101"});
  EXPECT_EQ(countRows(bob, "r1"), 1);
}

// Pages that wait for the callback thread are stored in one go; each is
// still heard on its own, in the order they came, after all are stored.
TEST_F(ChatReliabilityTest, WaitingPagesAreStoredTogetherAndHeardPageByPage) {
  auto& bob = startEngine("bob");
  bob.chat->updateChatroomCache({std::make_shared<VQChatroom>("r1")});
  // Counts the stored rows at the first report and keeps that number; -1 means that no report has
  // come yet, so later calls do not overwrite it.
  struct RowsAtFirstHearing : VQChatManagerListener {
    ChatEngine* engine = nullptr;
    int rows = -1;
    void didReceiveMessages(const VQMessageList&) override {
      if (rows < 0) rows = countRows(*engine, "r1");
    }
  } probe;
  probe.engine = &bob;
  bob.chat->addListener(&probe);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bob.session->callbackThread()->addTask([released] { released.wait(); });
  const auto roomItem = [](uint64_t id) {
    return std::make_unique<protocol::Message>(
        chatItem(id, "alice", "r1", pb::MessageBody::CHATROOM, textContent("storm")));
  };
  // The last page repeats 5201 from the first. Five room items thus hold four different ids, which
  // is where the 4 rows and the lone 5204 in the last event come from.
  const std::vector<std::vector<uint64_t>> pages = {{5201, 5202}, {5203}, {5204, 5201}};
  for (const auto& ids : pages) {
    std::vector<std::unique_ptr<protocol::Message>> batch;
    for (uint64_t id : ids) batch.push_back(roomItem(id));
    // The page with a single id, the second one, also gets a command. It stands after the text in
    // the batch but must be heard before it, as "cmd:5205" ahead of "received:5203".
    if (ids.size() == 1) {
      batch.push_back(std::make_unique<protocol::Message>(
          chatItem(5205, "alice", "bob", pb::MessageBody::CHAT, commandContent("app_cmd"))));
    }
    bob.chat->handleReceivedMessages(batch);
  }
  release.set_value();
  std::promise<void> drained;
  bob.session->callbackThread()->addTask([&drained] { drained.set_value(); });
  drained.get_future().wait();
  // The probe lives on the stack, so it is taken off the listener list before the test ends, and
  // after the drained task, when no report can still be on its way to it.
  bob.chat->removeListener(&probe);
  EXPECT_EQ(bob.recorder.events(), (std::vector<std::string>{"received:5201:5202", "cmd:5205",
                                                             "received:5203", "received:5204"}));
  // Four rows at the first report means that 5203 and 5204 were stored before 5201 and 5202 were
  // heard. Storing page by page would give 2 here.
  EXPECT_EQ(probe.rows, 4);
  EXPECT_EQ(countRows(bob, "r1"), 4);
}

// One engine, one work directory: alice logs out while a page of hers waits
// for the callback thread, and bob logs in before it runs. Her page is
// stored in her file at log-out; one read after log-out is dropped; bob's
// file holds neither.
TEST_F(ChatReliabilityTest, PagesOfALeavingUserNeverReachTheNextUsersStore) {
  auto& engine = startEngine("alice");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  engine.session->callbackThread()->addTask([released] { released.wait(); });
  // Hands a one-message page directly to the chat manager, so the test decides exactly on which
  // side of the logout it falls.
  const auto receive = [&engine](uint64_t id) {
    std::vector<std::unique_ptr<protocol::Message>> batch;
    batch.push_back(std::make_unique<protocol::Message>(
        chatItem(id, "carol", "alice", pb::MessageBody::CHAT, textContent("for alice"))));
    engine.chat->handleReceivedMessages(batch);
  };
  receive(7001);
  // The callback thread is still blocked here, so logout() has to store the waiting page without
  // that thread's help.
  engine.logout();
  receive(7002);
  engine.database->close();
  // Bob's store is open and bob is logged in before the gate is released. The task left over from
  // alice's session therefore runs at the worst moment, when a careless write would land in his
  // file.
  ASSERT_EQ(engine.database->open("bob").code, 0);
  ASSERT_EQ(engine.session->login("bob", kPassword)->code, 0);
  release.set_value();
  std::promise<void> drained;
  engine.session->callbackThread()->addTask([&drained] { drained.set_value(); });
  // The wait has a limit, so a callback thread that got stuck fails the test here instead of
  // hanging it.
  ASSERT_EQ(drained.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);

  // This engine is not started; it carries the path and user by which the helpers find a file.
  // Changing the user switches from bob's file to alice's in the same work directory.
  ChatEngine files;
  files.workPath = engine.workPath;
  files.user = "bob";
  EXPECT_FALSE(readRow(files, "7001").found);
  EXPECT_FALSE(readRow(files, "7002").found);
  EXPECT_EQ(countRows(files, "carol"), 0);
  files.user = "alice";
  EXPECT_TRUE(readRow(files, "7001").found);
  EXPECT_EQ(readRow(files, "7001").conversation, "carol");
  EXPECT_FALSE(readRow(files, "7002").found);
  // Page 7001 is saved but not announced: its owner had left before the callback thread could
  // report it, and bob must not hear it.
  EXPECT_EQ(engine.recorder.countOf("received:"), 0u);
}

TEST_F(ChatReliabilityTest, OnePageReachesListenersInTheFixedOrder) {
  auto& bob = startEngine("bob");
  // The read and delivery items below need a message of bob's own to refer to. Its id is taken
  // after the send has succeeded, because the acknowledgement can change it.
  auto own = textMessage(bob, "alice", "mine");
  bob.chat->sendMessage(own);
  ASSERT_TRUE(sendEndedWith(bob, own, VQMessageStatus::SUCCEEDED));
  const uint64_t ownId = std::stoull(own->msgId());
  bob.logout();
  // The logout closes the connection on the receive thread: items queued
  // while the server still has bob online would go to the closing one.
  ASSERT_TRUE(server_.waitUntil([&] { return !server_.online("bob"); }, kEventWaitMs));
  // Chat, command, read and delivery in reverse of the order heard.
  server_.enqueue("bob", chatItem(6001, "alice", "bob", pb::MessageBody::CHAT, textContent("hi")));
  server_.enqueue("bob", chatItem(6002, "alice", "bob", pb::MessageBody::CHAT,
                                  commandContent("app_cmd")));
  server_.enqueue("bob", chatItem(6003, "alice", "bob", pb::MessageBody::READ_ACK, nullptr, ownId));
  server_.enqueue("bob",
                  chatItem(6004, "alice", "bob", pb::MessageBody::DELIVER_ACK, nullptr, ownId));
  ASSERT_EQ(bob.session->login("bob", kPassword)->code, 0);
  // The chat message comes last in the expected order, so once it is heard the three events before
  // it have been recorded too.
  ASSERT_TRUE(bob.recorder.waitForCount("received:6001", 1));
  const std::string id = std::to_string(ownId);
  const std::vector<std::string> expected = {"delivered:" + id, "read:" + id, "cmd:6002",
                                             "received:6001"};
  auto events = bob.recorder.events();
  // Events from bob's first session, such as those of his own send, come earlier in the list; the
  // last four belong to the page under test.
  events.erase(events.begin(), events.end() - 4);
  EXPECT_EQ(events, expected);
}

TEST_F(ChatReliabilityTest, CallbacksAndListenersAreEachToldOnce) {
  auto& alice = startEngine("alice");
  startEngine("bob");
  alice.chat->addListener(&alice.recorder);  // a second registration is no second entry
  CallbackProbe taking;
  CallbackProbe declining;
  auto taken = textMessage(alice, "bob", "taken");
  // The value given to make() is the callback's answer. With true the callback has taken the
  // result and the listeners are not told; with false they are told as well; a message without a
  // callback is reported to the listeners alone.
  taken->setCallback(taking.make(true));
  auto declined = textMessage(alice, "bob", "declined");
  declined->setCallback(declining.make(false));
  auto bare = textMessage(alice, "bob", "bare");
  for (const auto& message : {taken, declined, bare}) alice.chat->sendMessage(message);
  ASSERT_TRUE(taking.waitForResult());
  ASSERT_TRUE(declining.waitForResult());
  ASSERT_TRUE(sendEndedWith(alice, bare, VQMessageStatus::SUCCEEDED));
  for (const auto& message : {taken, declined}) {
    EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::SUCCEEDED));
  }
  // The taken message was sent first, so waiting for the reports of the two later ones gives a
  // wrong report about it time to show up before the zero is checked.
  ASSERT_TRUE(alice.recorder.waitForCount("status:" + bare->msgId(), 1));
  ASSERT_TRUE(alice.recorder.waitForCount("status:" + declined->msgId(), 1));
  EXPECT_EQ(taking.snapshot(), std::vector<std::string>{"success"});
  EXPECT_EQ(declining.snapshot(), std::vector<std::string>{"success"});
  EXPECT_EQ(alice.recorder.countOf("status:" + taken->msgId()), 0u);
  EXPECT_EQ(alice.recorder.countOf("status:" + declined->msgId()), 1u);
  EXPECT_EQ(alice.recorder.countOf("status:" + bare->msgId()), 1u);
}

TEST_F(ChatReliabilityTest, EngineCommandsRunOnlyForTheServiceSender) {
  auto& bob = startEngine("bob");
  auto& log = VQLog::getInstance();
  // The log is shared by the whole process, so its level is remembered here and put back at the
  // end for the tests that follow.
  const int level = log.logLevel();
  log.setLogLevel(1);
  // Alice is a chat peer: her engine command is consumed and not run.
  server_.enqueue("bob", chatItem(7001, "alice", "bob", pb::MessageBody::CHAT,
                                  commandContent("vq_start_debug")));
  // The text marks the point by which the command has been dealt with. A level still at 1 then
  // means it was not run, rather than not run yet.
  server_.enqueue("bob", chatItem(7002, "alice", "bob", pb::MessageBody::CHAT, textContent("m")));
  ASSERT_TRUE(bob.recorder.waitForCount("received:7002", 1));
  EXPECT_EQ(log.logLevel(), 1);
  EXPECT_EQ(bob.recorder.countOf("cmd:"), 0u);

  bob.chat->setEngineCommandSender("service");
  // Items are handled in order: a text after a command is heard once the
  // command has run.
  server_.enqueue("bob", chatItem(7003, "service", "bob", pb::MessageBody::CHAT,
                                  commandContent("vq_start_debug")));
  server_.enqueue("bob", chatItem(7006, "service", "bob", pb::MessageBody::CHAT, textContent("m")));
  ASSERT_TRUE(bob.recorder.waitForCount("received:7006", 1));
  // The start command takes the level from 1 to 0, and the stop command below brings it back to 1,
  // so each of the two leaves a visible change.
  EXPECT_EQ(log.logLevel(), 0);
  server_.enqueue("bob", chatItem(7004, "service", "bob", pb::MessageBody::CHAT,
                                  commandContent("vq_stop_debug")));
  server_.enqueue("bob", chatItem(7007, "service", "bob", pb::MessageBody::CHAT, textContent("m")));
  ASSERT_TRUE(bob.recorder.waitForCount("received:7007", 1));
  EXPECT_EQ(log.logLevel(), 1);
  // Letter case matters: this one is an ordinary command for the listeners.
  server_.enqueue("bob", chatItem(7005, "service", "bob", pb::MessageBody::CHAT,
                                  commandContent("VQ_START_DEBUG")));
  ASSERT_TRUE(bob.recorder.waitForCount("cmd:7005", 1));
  log.setLogLevel(level);
}

}  // namespace
}  // namespace velquo::enginetest
