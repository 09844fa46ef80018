// Messages between two real engines through the local messaging server and
// REST peer, checked on the receiver and in both engines' files.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

// Waits until the engine's file holds the message's row as `done` wants it.
// The row is written by an engine task that reports to nobody, so every
// write into the engine's store folder wakes the check.
bool waitForRow(const ChatEngine& engine, const std::string& msgId,
                const std::function<bool(const StoredRow&)>& done) {
  // Non-blocking, so the loop that drains the events ends once the queue is empty instead of
  // hanging in read.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const std::string folder = engine.workPath + "/velquoDB";
  ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
  const auto deadline = std::chrono::steady_clock::now() + supporttest::kLocalEventLimit;
  // The watch is already in place when the row is first read, so a write landing between this
  // check and the poll leaves an event queued and is not missed.
  bool found = done(readRow(engine, msgId));
  while (!found) {
    // Worked out anew each round, so unrelated writes in the folder cannot stretch the wait beyond
    // the limit. The cast drops fractions: with 0.6 ms left the count is 0 and the loop ends.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{watch, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    // The events serve only as wake-ups and their content is ignored. They are drained before the
    // row is read, so a write during or after that read queues a new event and wakes the next
    // poll.
    while (::read(watch, events, sizeof events) > 0) {
    }
    found = done(readRow(engine, msgId));
  }
  ::close(watch);
  return found;
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. An existing file of that name is overwritten.
std::string writeFile(const std::string& path, size_t size, char fill = 'x') {
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
  return path;
}

// One kind of body to send. `make` builds a new body on each call and puts any file it needs in
// the folder it is given; `bodyType` is the type the receiver must report.
struct BodyCase {
  const char* name;
  int bodyType;
  std::function<std::shared_ptr<VQMessageBody>(const std::string& dir)> make;
};

std::vector<BodyCase> bodyCases() {
  return {
      {"text", VQMessageBodyType::TEXT,
       [](const std::string&) { return std::make_shared<VQTextMessageBody>("hello"); }},
      {"image", VQMessageBodyType::IMAGE,
       [](const std::string& dir) {
         auto image = std::make_shared<VQImageMessageBody>();
         image->setLocalPath(writeFile(dir + "/photo.jpg", 300));
         image->setDisplayName("photo.jpg");
         return image;
       }},
      {"voice", VQMessageBodyType::VOICE,
       [](const std::string& dir) {
         return std::make_shared<VQVoiceMessageBody>(writeFile(dir + "/clip.amr", 200), 3);
       }},
      {"file", VQMessageBodyType::FILE,
       [](const std::string& dir) {
         return std::make_shared<VQFileMessageBody>(writeFile(dir + "/notes.txt", 100),
                                                    VQMessageBodyType::FILE);
       }},
      {"location", VQMessageBodyType::LOCATION,
       [](const std::string&) {
         return std::make_shared<VQLocationMessageBody>(48.85, 2.35, "Paris");
       }},
      {"command", VQMessageBodyType::COMMAND,
       [](const std::string&) { return std::make_shared<VQCmdMessageBody>("app_refresh"); }},
  };
}

// Sends six body kinds to three targets, 18 messages in all, through the same two engines. The
// recorders keep what came before, so each round finds its own message by id.
TEST_F(ChatEngineTest, EveryBodyKindReachesTheReceiverInEveryChatType) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  joinMuc("g1", false, {&alice, &bob});
  joinMuc("r1", true, {&alice, &bob});
  const struct {
    int chatType;
    std::string to;
  } targets[] = {{VQChatType::SINGLE, "bob"}, {VQChatType::GROUP, "g1"}, {VQChatType::CHATROOM, "r1"}};
  for (const auto& target : targets) {
    for (const auto& bodyCase : bodyCases()) {
      SCOPED_TRACE(std::string(bodyCase.name) + " chat type " + std::to_string(target.chatType));
      const bool command = bodyCase.bodyType == VQMessageBodyType::COMMAND;
      auto message = VQMessage::createSendMessage(alice.user, target.to,
                                                  bodyCase.make(alice.workPath), target.chatType);
      // Taken before the send, because a successful send gives the message another id; the checks
      // below need both.
      const std::string queuedId = message->msgId();
      alice.chat->sendMessage(message);
      if (command) {
        // The id is read again on every check, since it changes while the send is under way and a
        // string built beforehand could name the old one.
        ASSERT_TRUE(alice.recorder.waitFor(
            [&] { return alice.recorder.countOf("status:" + message->msgId() + ":") > 0; }));
        ASSERT_EQ(message->status(), VQMessageStatus::SUCCEEDED);
      } else {
        ASSERT_TRUE(sendEndedWith(alice, message, VQMessageStatus::SUCCEEDED));
        // The sender's row must have moved to the new id: nothing is left under the queued one,
        // and the row under the new one carries a server time.
        EXPECT_FALSE(readRow(alice, queuedId).found);
        EXPECT_GT(readRow(alice, message->msgId()).serverTime, 0);
      }
      const std::string id = message->msgId();
      EXPECT_NE(id, queuedId);
      EXPECT_GT(message->serverTime(), 0);

      const std::string kind = command ? "cmd" : "received";
      ASSERT_TRUE(bob.recorder.waitFor([&] {
        for (const auto& got : bob.recorder.messagesOf(kind)) {
          if (got->msgId() == id) return true;
        }
        return false;
      }));
      std::shared_ptr<VQMessage> got;
      for (const auto& candidate : bob.recorder.messagesOf(kind)) {
        if (candidate->msgId() == id) got = candidate;
      }
      // Fatal on failure, because the checks below index the first body.
      ASSERT_EQ(got->bodies().size(), 1u);
      EXPECT_EQ(got->bodies()[0]->type(), bodyCase.bodyType);
      EXPECT_EQ(got->from(), "alice");
      EXPECT_EQ(got->chatType(), target.chatType);
      EXPECT_EQ(got->msgDirection(), VQMessageDirection::RECEIVE);
      // The cast gives null for a body that is not a file body, so text, for example, skips the
      // checks on remote path and secret.
      if (auto* file = dynamic_cast<VQFileMessageBody*>(got->bodies()[0].get())) {
        EXPECT_FALSE(file->remotePath().empty());
        EXPECT_FALSE(file->secretKey().empty());
      }
      const StoredRow row = readRow(bob, id);
      // A command reaches the listeners but leaves no row in the receiver's store.
      EXPECT_EQ(row.found, !command);
      if (!command) {
        EXPECT_EQ(row.status, VQMessageStatus::SUCCEEDED);
        // Bob files a single chat under the other side, so a message sent to "bob" is stored under
        // "alice"; one sent to "g1" is stored under "g1".
        EXPECT_EQ(row.conversation, target.chatType == VQChatType::SINGLE ? "alice" : target.to);
      }
    }
  }
}

TEST_F(ChatEngineTest, ReadAndDeliveryAcknowledgementsRoundTripAndForgedOnesChangeNothing) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  auto& carol = startEngine("carol");
  // Set before alice sends, because the delivered event she waits for below is bob's engine
  // answering her message.
  bob.options->enableDeliveryAck = true;
  auto message = textMessage(alice, "bob", "read me");
  alice.chat->sendMessage(message);
  ASSERT_TRUE(sendEndedWith(alice, message, VQMessageStatus::SUCCEEDED));
  const std::string id = message->msgId();
  ASSERT_TRUE(alice.recorder.waitForCount("delivered:" + id, 1));

  // Carol claims to have read and received alice's message to bob.
  auto forged = VQMessage::createReceiveMessage("alice", "carol",
                                                std::make_shared<VQTextMessageBody>("x"),
                                                VQChatType::SINGLE, id);
  // The forged message carries the real id, so only the acknowledging user sets this apart from
  // bob's own acknowledgement.
  carol.chat->sendReadAckForMessage(forged);
  // The marker may only go out once the server holds the forged acknowledgement; otherwise its
  // arrival would prove nothing about the order.
  ASSERT_TRUE(server_.waitUntil([&] { return chatUploadsFrom("carol") == 1; }, kEventWaitMs));
  // A marker after the forged acknowledgement shows it has been processed.
  auto marker = textMessage(carol, "alice", "after");
  carol.chat->sendMessage(marker);
  // No id is needed: the marker is the first message anyone sends to alice here.
  ASSERT_TRUE(alice.recorder.waitForCount("received:", 1));
  // The forgery must show in none of three places: the message object, the listeners' events and
  // the stored row.
  EXPECT_FALSE(message->isReadAcked());
  EXPECT_EQ(alice.recorder.countOf("read:"), 0u);
  EXPECT_FALSE(readRow(alice, id).isAcked);

  ASSERT_TRUE(bob.recorder.waitForCount("received:" + id, 1));
  auto received = bob.recorder.messagesOf("received").front();
  bob.chat->sendReadAckForMessage(received);
  ASSERT_TRUE(alice.recorder.waitForCount("read:" + id, 1));
  EXPECT_TRUE(message->isReadAcked());
  EXPECT_TRUE(message->isDeliverAcked());
  // The receiver of an acknowledgement stores it before telling the listeners.
  EXPECT_TRUE(readRow(alice, id).isAcked);
  EXPECT_TRUE(readRow(alice, id).isDelivered);
  // Bob's own row is written without an event to wait for, so it is watched, while alice's could
  // be read at once.
  EXPECT_TRUE(waitForRow(bob, id, [](const StoredRow& row) { return row.isAcked; }));
}

// Refusals from the server: the error reaches the callback, the message is
// failed and keeps the id it was sent with.
TEST_F(ChatEngineTest, RefusalsFailTheMessageWithTheirCode) {
  auto& alice = startEngine("alice");
  startEngine("bob");
  const struct {
    const char* name;
    int chatType;
    std::string to;
    std::string reason;
    int expected;
  } cases[] = {
      {"blocked single", VQChatType::SINGLE, "bob", "blocked", VQError::USER_PERMISSION_DENIED},
      {"blocked group", VQChatType::GROUP, "g1", "blocked", VQError::GROUP_PERMISSION_DENIED},
      {"blocked room", VQChatType::CHATROOM, "r1", "blocked", VQError::CHATROOM_PERMISSION_DENIED},
      {"group not found", VQChatType::GROUP, "nogroup", "group not found", VQError::GROUP_NOT_EXIST},
      {"room not found", VQChatType::CHATROOM, "noroom", "group not found", VQError::GROUP_NOT_EXIST},
      {"other reason", VQChatType::SINGLE, "bob", "too many", VQError::SERVER_UNKNOWN_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected code depends on chat type and reason together: "blocked" gives a different code
    // for each of the three chat types, "group not found" gives the same one for group and room,
    // and "too many" falls to the unknown error.
    server_.addFault({msgserver::Fault::kErrorStatus, velquo::pb::Meta::CHAT, msgserver::kAnyValue,
                      velquo::pb::Status::FAIL, c.reason});
    CallbackProbe probe;
    auto message = textMessage(alice, c.to, "no", c.chatType);
    message->setCallback(probe.make());
    const std::string id = message->msgId();
    alice.chat->sendMessage(message);
    ASSERT_TRUE(probe.waitForResult());
    // Comparing the whole list also catches a success or a second error reported beside the
    // expected one.
    EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:" + std::to_string(c.expected)});
    EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::FAILED));
    EXPECT_EQ(message->msgId(), id);
  }
}

// No fault is scripted here: the refusal has to come from the server's own blacklist.
TEST_F(ChatEngineTest, ServerBlockOfASingleChatIsRefusedAsBlocked) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  // Bob blacklists alice through a roster request of his own client.
  bob.session->chatClient()->sendRoster({protocol::JID("alice")}, velquo::pb::RosterBody::BAN, "",
                                        nullptr, 0, false, false);
  // Bob's request and alice's message travel on different connections with no order between them,
  // so the send waits until the server has the block.
  ASSERT_TRUE(server_.waitUntil([&] { return server_.roster("bob").blacklist.count("alice") == 1; },
                                kEventWaitMs));
  CallbackProbe probe;
  auto message = textMessage(alice, "bob", "hi");
  message->setCallback(probe.make());
  alice.chat->sendMessage(message);
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:210"});
}

}  // namespace
}  // namespace velquo::enginetest
