// Chat through the interface, two clients against the local peers: sending
// with progress and completion on the main queue, attachments moved out of
// the buffer folder, resending after a failure, downloading an attachment,
// a message the engine never sees, and conversations read and written
// through the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/client/VQClientTunables.h"
#include "engine/runtime/VQLog.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/store/VQMessageBody.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Timer.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/engine/client/H264Clip.h"
#include "tests/engine/protocol/ChatItems.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

using VQChatTest = ChatEnvironment;

// The null message is answered through the completion block with error 500, and that block runs on
// the main queue like the one of a real send. The wait is needed because the outcome is only known
// once the block has run.
TEST_F(VQChatTest, InvalidMessageCompletesOnTheMainQueueWithoutTheEngine) {
  TestClient& alice = loggedIn("alice");
  Outcome outcome;
  alice.client->chatManager()->asyncSendMessage(nullptr, outcome.progressBlock(), outcome.completionBlock());
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.isDone(); }));
  // This is an ASSERT because the next lines dereference the error; a null one must end the test
  // here.
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 500);
  EXPECT_EQ(outcome.error->errorDescription, "Message invalid");
  EXPECT_TRUE(outcome.completionOnMain);
  // A refused message reports no progress at all, so a caller can't count on a progress call
  // before the completion.
  EXPECT_TRUE(outcome.progress.empty());
}

// The shared options get the same work path as alice's client before the body is made, because the
// body writes its file into the buffer folder of the shared options. The send then has a file to
// move into the attachment folder of the conversation with bob.
TEST_F(VQChatTest, SendMovesTheAttachmentAndReportsProgressAndCompletionOnTheMainQueue) {
  VQOptions::optionsWithAppkey(kAppkey);
  TestClient& alice = startClient("alice", makeOptions("alice"));
  VQOptions::sharedOptions()->setWorkPath(alice.options->workPath());
  ASSERT_EQ(alice.client->loginWithUsername("alice", kPassword), nullptr);
  loggedIn("bob");
  const auto body = std::make_shared<VQFileMessageBody>(foundation::Data(4096, 'x'), "notes.txt");
  // The path is kept now because the send changes the body's localPath; without this copy the old
  // place could not be checked afterwards.
  const std::string buffered = body->localPath();
  auto message = std::make_shared<VQMessage>("bob", "alice", "bob", body, Value());
  Outcome outcome;
  alice.client->chatManager()->asyncSendMessage(message, outcome.progressBlock(), outcome.completionBlock());
  // The status is already Delivering when the call returns, before the completion has been waited
  // for, so an interface can show the message as being sent at once.
  EXPECT_EQ(message->status(), VQMessageStatusDelivering);
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.isDone(); }));
  EXPECT_EQ(outcome.error, nullptr);
  EXPECT_TRUE(outcome.completionOnMain);
  EXPECT_TRUE(outcome.progressOnMain);
  EXPECT_EQ(message->status(), VQMessageStatusSuccessed);
  const std::string folder = alice.client->chatManager()->getMessageAttachmentPath("bob");
  // Only the folder changes and the file name stays. For a buffered path of "/w/buffer/f1", rfind
  // finds the last slash, substr gives "f1", and the expected path is the conversation's folder
  // followed by "/f1".
  EXPECT_EQ(body->localPath(), folder + "/" + buffered.substr(buffered.rfind('/') + 1));
  // The file was moved, not copied: nothing may stay behind in the buffer folder.
  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(buffered));
  // An id that would lead out of the attachment folder gives an empty path, so callers must treat
  // "" as having no folder.
  EXPECT_EQ(alice.client->chatManager()->getMessageAttachmentPath("../x"), "");
}

// The account whose commands may run engine actions is a client option,
// none by default; a command from it reaches the engine and runs there.
TEST_F(VQChatTest, EngineCommandSenderIsAClientOption) {
  // The log is one object for the whole process, so its level is kept here and set back on the
  // last line; other tests would otherwise run with the level the command leaves.
  auto& log = velquo::VQLog::getInstance();
  const int level = log.logLevel();
  // The level starts at 1 so that the command's effect, a level of 0, can be told from a command
  // that did nothing.
  log.setLogLevel(1);
  auto options = makeOptions("bob");
  EXPECT_EQ(options->engineCommandSender(), "");
  // The sender is set before the client starts with these options, and it names the account alice
  // logs in with below.
  options->setEngineCommandSender("alice");
  TestClient& bob = startClient("bob", options);
  ASSERT_EQ(bob.client->loginWithUsername("bob", kPassword), nullptr);
  TestClient& alice = loggedIn("alice");
  auto recorder = std::make_shared<Recorder>();
  // The delegate is added before anything is sent, so a command that was wrongly passed on would
  // be recorded.
  bob.client->chatManager()->addDelegate(recorder);

  auto command = std::make_shared<VQMessage>("bob", "alice", "bob",
                                             std::make_shared<VQCmdMessageBody>("vq_start_debug"), Value());
  Outcome outcome;
  alice.client->chatManager()->asyncSendMessage(command, outcome.progressBlock(), outcome.completionBlock());
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.isDone(); }));
  EXPECT_EQ(outcome.error, nullptr);
  // Bob's engine handles what it receives in order, so once the text sent
  // after the command reaches his delegate the command has run.
  auto after = std::make_shared<VQMessage>("bob", "alice", "bob", std::make_shared<VQTextMessageBody>("after"), Value());
  Outcome sent;
  alice.client->chatManager()->asyncSendMessage(after, nullptr, sent.completionBlock());
  // The sender's completion and the delivery to bob are separate events that may come in either
  // order, so both are waited for.
  ASSERT_TRUE(supporttest::waitUntil([&] { return sent.isDone() && !recorder->received().empty(); }));
  // Messages are recorded in the order they arrive. Had the command been handed to the delegate,
  // it would stand at the front, ahead of the text sent after it.
  EXPECT_EQ(recorder->received().front()->messageId(), after->messageId()) << "the command reached no delegate";
  EXPECT_EQ(log.logLevel(), 0) << "bob's engine ran alice's command";
  log.setLogLevel(level);
}

// The same message object goes through both outcomes: Failed when no connection comes in time,
// then Successed after a resend over the restored network.
TEST_F(VQChatTest, FailedSendCanBeResent) {
  TestClient& alice = loggedIn("alice");
  loggedIn("bob");
  auto events = std::make_shared<ClientEvents>();
  alice.client->addDelegate(events);
  alice.network->set(net::NetworkType::None);
  // Both the event and the client's own state are awaited, so the message below is certain to
  // start without a connection.
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("state:1") && !alice.client->isConnected(); }));
  auto message = std::make_shared<VQMessage>("bob", "alice", "bob", std::make_shared<VQTextMessageBody>("1"), Value());
  Outcome failed;
  // The send has to be started before the virtual clock moves, since its wait is counted from
  // then. The tunable is in milliseconds and the clock in seconds, hence the division by 1000
  // below.
  alice.client->chatManager()->asyncSendMessage(message, nullptr, failed.completionBlock());
  // The send waits for a connection until its wait runs out.
  ASSERT_TRUE(supporttest::advanceOnceWaiting(
      environment_.clock(), static_cast<double>(velquo::VQTunables::current().sendConnectionWaitMs) / 1000.0));
  ASSERT_TRUE(supporttest::waitUntil([&] { return failed.isDone(); }));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(message->status(), VQMessageStatusFailed);

  // The count of events so far marks where the search for the next "state:0" begins, so a
  // connection reported before the network came back can't pass for the new one.
  const std::size_t seen = events->size();
  alice.network->set(net::NetworkType::WiFi);
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("state:0", seen) && alice.client->isConnected(); }));
  Outcome resent;
  // The failed message itself is handed back, not a copy, so its status can be followed from
  // Failed to Successed.
  alice.client->chatManager()->asyncResendMessage(message, nullptr, resent.completionBlock());
  ASSERT_TRUE(supporttest::waitUntil([&] { return resent.isDone(); }));
  EXPECT_EQ(resent.error, nullptr);
  EXPECT_EQ(message->status(), VQMessageStatusSuccessed);
}

// Regression: a text that was not UTF-8 was reported sent, and its
// receiver was handed an empty text. Invalid sequences become U+FFFD before
// the text is stored or sent, so sender and receiver show the same text; a
// received body that is not UTF-8 (from a sender that does not repair it) is
// repaired the same way.
TEST_F(VQChatTest, TextThatIsNotUtf8IsRepairedNeverEmptied) {
  // Each case is checked in six places: the sender's message, the sender's store, the frame on the
  // wire, the two messages bob's delegate gets, and bob's store. The repair has to give the same
  // text in all of them.
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto recorder = std::make_shared<Recorder>();
  bob.client->chatManager()->addDelegate(recorder);
  // These three bytes are U+FFFD in UTF-8.
  const std::string replacement = "\xef\xbf\xbd";
  // The number of replacement characters depends on the kind of damage. The cut sequence is the
  // first two bytes of a three-byte character and gives two, one for each byte, while the three
  // bytes of the encoded surrogate give one together. Valid text must pass unchanged. A hex escape
  // takes in each hex digit that follows it, so the character after an escaped byte must not be
  // 0-9 or a-f; "!" and "z" are fine.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"a stray byte", "ok\xff!", "ok" + replacement + "!"},
      {"a cut sequence", "a\xe4\xbd", "a" + replacement + replacement},
      {"an encoded surrogate", "\xed\xa0\x80z", replacement + "z"},
      {"valid text", "你好", "你好"},
  };
  // A missing message or a body of another type gives a marker instead of "", so it can't be
  // mistaken for a text that was emptied, which is the very failure this test looks for.
  const auto textOf = [](const VQMessagePtr& message) {
    const auto body = std::dynamic_pointer_cast<VQTextMessageBody>(message ? message->body() : nullptr);
    return body ? body->text() : std::string("(no text body)");
  };
  // The body of the last chat item alice's client wrote.
  const auto lastSentBody = [&] {
    // The whole record of the server is walked and each match overwrites the one before, so the
    // last one remains. ParseFromString clears its target first, so contents don't add up from one
    // match to the next. With no match the body stays empty and the check on contents_size fails.
    velquo::pb::MessageBody body;
    for (const auto& received : server_.received()) {
      velquo::pb::CommSyncUL upload;
      // The order of the conditions matters: the payload is parsed as an upload only for a SYNC
      // frame, and its namespace is read only after that parse has succeeded.
      if (received.user == "alice" && received.frame->command() == velquo::pb::MSync::SYNC &&
          upload.ParseFromString(received.frame->payload()) && upload.meta().ns() == velquo::pb::Meta::CHAT) {
        body.ParseFromString(upload.meta().payload());
      }
    }
    return body;
  };
  // The number is raised before each use, giving 7001 to 7004, so no two items made here share an
  // id.
  uint64_t rawId = 7000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round adds two messages to bob's recorder, one from alice's client and one queued as
    // carol's. In the first round heard is 2 and the new messages are at 0 and 1; in the second it
    // is 4 and they are at 2 and 3.
    const size_t heard = recorder->received().size() + 2;
    auto message =
        std::make_shared<VQMessage>("bob", "alice", "bob", std::make_shared<VQTextMessageBody>(c.text), Value());
    Outcome outcome;
    alice.client->chatManager()->asyncSendMessage(message, nullptr, outcome.completionBlock());
    ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.isDone(); }));
    EXPECT_EQ(outcome.error, nullptr);
    // The caller's own message object shows the repaired text after the send, not the bytes it was
    // made with.
    EXPECT_EQ(textOf(message), c.shown);
    // With false the lookup doesn't create a conversation, so a result shows that the send itself
    // stored one.
    const auto conversation = alice.client->chatManager()->getConversation("bob", VQConversationTypeChat, false);
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(textOf(conversation->loadMessageWithId(message->messageId())), c.shown) << "as stored";
    const velquo::pb::MessageBody sent = lastSentBody();
    ASSERT_EQ(sent.contents_size(), 1);
    EXPECT_EQ(sent.contents(0).text(), c.shown) << "as sent";

    // The same text from a sender that sends it as it is.
    server_.enqueue("bob", velquo::protocoltest::chatItem(++rawId, "carol", "bob", velquo::pb::MessageBody::CHAT,
                                                          velquo::protocoltest::textContent(c.text)));
    // Both messages of this round must have arrived before the list is copied, or the two indexes
    // below could lie past its end.
    ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->received().size() >= heard; }));
    const auto received = recorder->received();
    EXPECT_EQ(textOf(received[heard - 2]), c.shown);
    EXPECT_EQ(textOf(received[heard - 1]), c.shown);
    // The conversation is taken from the message itself, which works whether alice's text or
    // carol's arrived last.
    const auto stored = bob.client->chatManager()->getConversation(received[heard - 1]->conversationId(),
                                                                   VQConversationTypeChat, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(textOf(stored->loadMessageWithId(received[heard - 1]->messageId())), c.shown) << "as stored";
  }
}

// The attachment goes the whole way: from a file on alice's side, through the file service, to the
// local path of the body bob received, where it must be the same byte for byte.
TEST_F(VQChatTest, ReceivedAttachmentDownloadsIntoItsLocalPath) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto recorder = std::make_shared<Recorder>();
  bob.client->chatManager()->addDelegate(recorder);
  const std::string source = environment_.home() + "/photo.bin";
  const foundation::Data bytes(3000, 'p');
  ASSERT_TRUE(foundation::FileManager::writeAtomically(source, bytes));
  // This body is made from the path of an existing file, where the sending test above makes one
  // from bytes in memory.
  auto message = std::make_shared<VQMessage>(
      "bob", "alice", "bob", std::make_shared<VQFileMessageBody>(source, "photo.bin"), Value());
  Outcome sent;
  alice.client->chatManager()->asyncSendMessage(message, nullptr, sent.completionBlock());
  ASSERT_TRUE(supporttest::waitUntil([&] { return sent.isDone() && !recorder->received().empty(); }));
  ASSERT_EQ(sent.error, nullptr);

  const auto received = recorder->received().front();
  Outcome downloaded;
  // The message passed here is the one the delegate received. The download works on that object,
  // so its body shows the status and path afterwards.
  bob.client->chatManager()->asyncDownloadMessageAttachments(received, downloaded.progressBlock(),
                                                             downloaded.completionBlock());
  ASSERT_TRUE(supporttest::waitUntil([&] { return downloaded.isDone(); }));
  EXPECT_EQ(downloaded.error, nullptr);
  const auto file = std::dynamic_pointer_cast<VQFileMessageBody>(received->body());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->downloadStatus(), 1);
  // Reading gives an optional, so a file that is missing compares unequal to the bytes and fails
  // here too.
  EXPECT_EQ(foundation::FileManager::contentsAtPath(file->localPath()), bytes);
}

// Sends a video from alice to bob and downloads, on bob's side, the video
// and (when it has one) its thumbnail.
class VQVideoMessageTest : public ChatEnvironment {
 protected:
  // The base has to be set up first because the logins use its environment. The shared options
  // come after alice's login, as they take over her client's work path, and they must be in place
  // before a test makes a video body.
  void SetUp() override {
    ChatEnvironment::SetUp();
    alice_ = &loggedIn("alice");
    bob_ = &loggedIn("bob");
    // Bodies keep their files in the buffer folder of the shared options.
    VQOptions::optionsWithAppkey(kAppkey);
    VQOptions::sharedOptions()->setWorkPath(alice_->options->workPath());
    bob_->client->chatManager()->addDelegate(recorder_);
  }
  // The video body bob received, or null.
  std::shared_ptr<VQVideoMessageBody> send(const std::shared_ptr<VQVideoMessageBody>& body, VQErrorPtr& error) {
    // The result has two parts: the returned body, null when a wait ran out or the body is no
    // video, and the error of alice's send, which is written only once the message has arrived.
    auto message = std::make_shared<VQMessage>("bob", "alice", "bob", body, Value());
    Outcome sent;
    alice_->client->chatManager()->asyncSendMessage(message, nullptr, sent.completionBlock());
    if (!supporttest::waitUntil([&] { return sent.isDone() && !recorder_->received().empty(); })) return nullptr;
    error = sent.error;
    // The message is kept for download(), so send() has to come first. Taking the front of the
    // list works for one send in each test; a second would find the first message again.
    received_ = recorder_->received().front();
    auto video = std::dynamic_pointer_cast<VQVideoMessageBody>(received_->body());
    // The engine fetches a received video's thumbnail by itself; a download
    // started meanwhile would share the message's completion with it.
    if (video && !supporttest::waitUntil([&] {
          // Either end state will do, since the wait is for the fetch to be over and not for it to
          // have worked. A video without a thumbnail must get through here too.
          const int status = video->thumbnailDownloadStatus();
          return status == velquo::VQDownloadStatus::SUCCEEDED || status == velquo::VQDownloadStatus::FAILED;
        })) {
      return nullptr;
    }
    return video;
  }
  // Returns null when the download worked. It acts on the message kept by send() and blocks until
  // the completion has been called.
  VQErrorPtr download(bool thumbnail) {
    Outcome done;
    if (thumbnail) {
      bob_->client->chatManager()->asyncDownloadMessageThumbnail(received_, done.progressBlock(),
                                                                 done.completionBlock());
    } else {
      bob_->client->chatManager()->asyncDownloadMessageAttachments(received_, done.progressBlock(),
                                                                   done.completionBlock());
    }
    // An ASSERT can't be used here, because it returns without a value and this function has to
    // return one.
    EXPECT_TRUE(supporttest::waitUntil([&] { return done.isDone(); }));
    return done.error;
  }

 private:
  // Both pointers are null until SetUp has logged the two users in.
  TestClient* alice_ = nullptr;
  TestClient* bob_ = nullptr;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  VQMessagePtr received_;
};

TEST_F(VQVideoMessageTest, CarriesItsFirstFrameAsAJpegThumbnail) {
  const std::string clip = environment_.home() + "/clip.mp4";
  // A real clip is needed, since the body's constructor has to decode a frame from it to make the
  // thumbnail.
  ASSERT_TRUE(writeH264Clip(clip));
  auto body = std::make_shared<VQVideoMessageBody>(clip, "clip.mp4");
  // A thumbnail that can't be read becomes empty data, which the size check turns into a plain
  // failure.
  const foundation::Data thumbnail =
      foundation::FileManager::contentsAtPath(body->thumbnailLocalPath()).value_or(foundation::Data());
  // More than four bytes means the four positions read below are all different: with five they are
  // 0, 1, 3 and 4. It also keeps size() - 2 from wrapping round on an empty file.
  ASSERT_GT(thumbnail.size(), 4u) << "a thumbnail file is written";
  EXPECT_EQ(thumbnail[0], 0xFF) << "JPEG start of image";
  EXPECT_EQ(thumbnail[1], 0xD8);
  EXPECT_EQ(thumbnail[thumbnail.size() - 2], 0xFF) << "JPEG end of image";
  EXPECT_EQ(thumbnail[thumbnail.size() - 1], 0xD9);

  VQErrorPtr error;
  const auto received = send(body, error);
  ASSERT_TRUE(received);
  EXPECT_EQ(error, nullptr);
  // The remote path shows that the thumbnail was uploaded and its address travelled with the
  // message.
  EXPECT_FALSE(received->thumbnailRemotePath().empty());
  // The thumbnail and the video are downloaded by separate calls into separate files, each
  // compared with what alice had.
  EXPECT_EQ(download(true), nullptr);
  EXPECT_EQ(foundation::FileManager::contentsAtPath(received->thumbnailLocalPath()), thumbnail);
  EXPECT_EQ(download(false), nullptr);
  EXPECT_EQ(foundation::FileManager::contentsAtPath(received->localPath()),
            foundation::FileManager::contentsAtPath(clip));
}

TEST_F(VQVideoMessageTest, WithoutADecodableFrameIsSentWithoutAThumbnail) {
  const std::string notVideo = environment_.home() + "/broken.mp4";
  const foundation::Data bytes(2000, 'v');
  ASSERT_TRUE(foundation::FileManager::writeAtomically(notVideo, bytes));
  auto body = std::make_shared<VQVideoMessageBody>(notVideo, "broken.mp4");
  // The body still names a place for a thumbnail when none could be made, so a path that isn't
  // empty doesn't mean the file exists; the next check shows it doesn't.
  EXPECT_FALSE(body->thumbnailLocalPath().empty());
  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(body->thumbnailLocalPath()));

  VQErrorPtr error;
  const auto received = send(body, error);
  ASSERT_TRUE(received);
  EXPECT_EQ(error, nullptr) << "sent without a thumbnail instead of failing";
  // An empty remote path is how the receiver can tell that the video has no thumbnail.
  EXPECT_TRUE(received->thumbnailRemotePath().empty());
  EXPECT_EQ(download(false), nullptr);
  EXPECT_EQ(foundation::FileManager::contentsAtPath(received->localPath()), bytes);
}

TEST_F(VQChatTest, ConversationsReadAndWriteThroughTheEngine) {
  TestClient& alice = loggedIn("alice");
  const auto chat = alice.client->chatManager();
  // An empty id gives null even when creating is allowed, while an unknown id gives null only when
  // it isn't.
  EXPECT_EQ(chat->getConversation("", VQConversationTypeChat, true), nullptr);
  EXPECT_EQ(chat->getConversation("carol", VQConversationTypeChat, false), nullptr);
  const auto conversation = chat->getConversation("carol", 5, true);  // unknown types are single chats
  ASSERT_TRUE(conversation);
  EXPECT_EQ(conversation->type(), VQConversationTypeChat);

  Value ext = Value::makeDictionary();
  ext.setObject(Value(Value::Array{Value("a")}), "tags");
  conversation->setExt(ext);
  // The extension is read through a second lookup, so the test doesn't depend on the object it was
  // set on.
  EXPECT_EQ(chat->getConversation("carol", VQConversationTypeChat, false)->ext(), ext);
  conversation->setExt(Value::makeDictionary());
  // An empty dictionary clears the extension: it reads back as null, not as an empty dictionary.
  // Writing that null to the database still succeeds.
  EXPECT_TRUE(conversation->ext().isNull());
  EXPECT_TRUE(conversation->updateConversationExtToDB());

  VQMessageArray messages;
  for (const char* text : {"one", "two", "three"}) {
    messages.push_back(std::make_shared<VQMessage>("carol", "alice", "carol",
                                                   std::make_shared<VQTextMessageBody>(text), Value()));
    // The clock moves one second after each insert, so the three messages have the times t, t+1
    // and t+2, and "three" is the latest.
    EXPECT_TRUE(conversation->insertMessage(messages.back()));
    environment_.advance(1);  // pages are ordered by time
  }
  EXPECT_EQ(conversation->latestMessage()->messageId(), messages.back()->messageId());
  // Two messages are older than the last one, yet a count of -5 brings back a single one: a
  // negative count is neither an error nor without limit.
  EXPECT_EQ(conversation->loadMoreMessagesFromId(messages.back()->messageId(), -5, 0).size(), 1u);
  // The -1 and the empty name narrow nothing, so all three texts come back; the same call for
  // images finds none, which shows that the type is what filters.
  EXPECT_EQ(conversation->loadMoreMessagesWithType(VQMessageBodyTypeText, -1, 10, "", 0).size(), 3u);
  EXPECT_TRUE(conversation->loadMoreMessagesWithType(VQMessageBodyTypeImage, -1, 10, "", 0).empty());
  EXPECT_FALSE(conversation->markMessageAsReadWithId(""));
  EXPECT_EQ(conversation->loadMessageWithId(messages[1]->messageId())->messageId(), messages[1]->messageId());
  EXPECT_TRUE(conversation->deleteMessageWithId(messages[0]->messageId()));
  EXPECT_EQ(conversation->loadMessageWithId(messages[0]->messageId()), nullptr);

  EXPECT_TRUE(chat->deleteConversation("carol", true));
  // Deleting a conversation with an empty id reports success, unlike marking a message with an
  // empty id as read, which reports false.
  EXPECT_TRUE(chat->deleteConversation("", true));
  EXPECT_EQ(chat->getConversation("carol", VQConversationTypeChat, false), nullptr);
}

// Setting the phone's time back or forward an hour neither holds nor hurries
// the heartbeat, a timer, or a send's wait for a connection: each is measured
// on the clock's monotonic reading.
class VQChatWallTimeTest : public ChatEnvironment, public ::testing::WithParamInterface<double> {
 protected:
  // Only the wall time jumps, by the test's parameter in seconds; the monotonic reading stays
  // where it is.
  void moveWallTime() { environment_.clock().setWallTime(environment_.clock().now() + GetParam()); }
  // The heartbeats the server has from alice, once it has every frame she
  // sent before asking: her text to bob is answered after them.
  size_t heartbeatsFrom(TestClient& alice) {
    Outcome sent;
    auto text = std::make_shared<VQMessage>("bob", "alice", "bob", std::make_shared<VQTextMessageBody>("."), Value());
    alice.client->chatManager()->asyncSendMessage(text, nullptr, sent.completionBlock());
    EXPECT_TRUE(supporttest::waitUntil([&] { return sent.isDone(); }));
    // The count is a running total and takes in each UNREAD frame from alice, also the one her
    // connection sends by itself. Callers therefore compare two counts instead of expecting a
    // fixed number.
    size_t count = 0;
    for (const auto& received : server_.received()) {
      if (received.user == "alice" && received.frame->command() == velquo::pb::MSync::UNREAD) ++count;
    }
    return count;
  }
};

TEST_P(VQChatWallTimeTest, HeartbeatTimerAndSendWaitKeepTheirTime) {
  TestClient& alice = loggedIn("alice");
  loggedIn("bob");
  // The heartbeat must be scheduled before the clock moves, or its first due time would shift.
  // This has to come before the test adds its own timer, which would satisfy the condition as
  // well.
  ASSERT_TRUE(supporttest::waitUntil([] { return foundation::RunLoop::main().pendingTimerCount() > 0; }));
  const double ping = VQClientTunables::current().pingIntervalSeconds;
  // Half the interval puts the timer well before the heartbeat, so each can be checked alone.
  const double timerSeconds = ping / 2;
  bool timerFired = false;
  foundation::Timer::scheduledTimerWithTimeInterval(timerSeconds, false, [&](foundation::Timer&) { timerFired = true; });
  const size_t heartbeats = heartbeatsFrom(alice);

  moveWallTime();
  // The steps stop one second short of each due time and then cross it. With an interval of 180
  // the timer is due at 90: the clock goes to 89, then 90, then by 180 - 90 - 1 = 89 to 179, where
  // no new heartbeat may be seen, and at 180 there must be exactly one.
  environment_.advance(timerSeconds - 1);
  EXPECT_FALSE(timerFired);
  environment_.advance(1);
  EXPECT_TRUE(timerFired);
  environment_.advance(ping - timerSeconds - 1);
  EXPECT_EQ(heartbeatsFrom(alice), heartbeats);
  environment_.advance(1);
  EXPECT_EQ(heartbeatsFrom(alice), heartbeats + 1);

  auto events = std::make_shared<ClientEvents>();
  alice.client->addDelegate(events);
  alice.network->set(net::NetworkType::None);
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("state:1") && !alice.client->isConnected(); }));
  auto& clock = environment_.clock();
  const double wait = static_cast<double>(velquo::VQTunables::current().sendConnectionWaitMs) / 1000.0;
  // The due time is worked out before the send. The virtual clock stands still in between, so the
  // send's wait ends at this very reading.
  const double dueAt = clock.monotonicNow() + wait;
  auto message = std::make_shared<VQMessage>("bob", "alice", "bob", std::make_shared<VQTextMessageBody>("1"), Value());
  Outcome failed;
  alice.client->chatManager()->asyncSendMessage(message, nullptr, failed.completionBlock());
  // The send must already be waiting before any time is moved; otherwise its wait could begin
  // after the jump and prove nothing.
  ASSERT_TRUE(clock.awaitWaiterDueByForTesting(dueAt, supporttest::kLocalEventLimit));
  // This is a second jump on top of the first, so the wall time is now two hours off while the
  // send is waiting.
  moveWallTime();
  environment_.advance(wait / 2);
  // Half the time has passed and the waiter must still be there with the same due time. The other
  // half then ends the wait, so a jump may neither cut it short nor draw it out.
  EXPECT_TRUE(clock.awaitWaiterDueByForTesting(dueAt, supporttest::kLocalEventLimit)) << "the wait ended early";
  EXPECT_FALSE(failed.isDone());
  environment_.advance(wait / 2);
  EXPECT_TRUE(supporttest::waitUntil([&] { return failed.isDone(); })) << "the wait was held";
}

// The whole test runs once with the wall time set back 3600 seconds and once with it set forward.
INSTANTIATE_TEST_SUITE_P(BackAndForwardAnHour, VQChatWallTimeTest, ::testing::Values(-3600.0, 3600.0));

}  // namespace
}  // namespace vqsdk::clienttest
