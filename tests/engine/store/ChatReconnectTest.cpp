// Sends, read acknowledgements and receipts across lost acknowledgements,
// connection resets and reconnects: what each connection carries, what the
// sender reports and what the receiver hears.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;
using msgserver::ReceivedFrame;

// Outcomes of many sends, each with a callback of its own, counted in all
// and per send.
class OutcomeCounter {
 public:
  // The callbacks share the counts: a send that ends while the test that
  // counted it is being torn down still finds them alive.
  std::shared_ptr<VQCallback> callback() {
    size_t send = 0;
    {
      std::lock_guard lock(counts_->mutex);
      send = counts_->perSend.size();
      counts_->perSend.push_back(0);
    }
    return std::make_shared<VQCallback>(
        handle_, [counts = counts_, send] { return counts->add(counts->succeeded, send); },
        [counts = counts_, send](std::shared_ptr<VQError>) { return counts->add(counts->failed, send); });
  }
  int succeeded() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->succeeded;
  }
  int failed() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->failed;
  }
  // The sends (in the order their callbacks were made) whose completion was
  // called more than once.
  std::vector<size_t> completedMoreThanOnce() const {
    std::lock_guard lock(counts_->mutex);
    std::vector<size_t> sends;
    for (size_t send = 0; send < counts_->perSend.size(); ++send) {
      if (counts_->perSend[send] > 1) sends.push_back(send);
    }
    return sends;
  }
  bool waitForTotal(int total, supporttest::Limit limit) {
    return counts_->changes.waitUntil([&] { return succeeded() + failed() >= total; }, limit);
  }
  bool waitForSucceeded(int count, supporttest::Limit limit) {
    return counts_->changes.waitUntil([&] { return succeeded() >= count; }, limit);
  }

 private:
  struct Counts {
    bool add(int& counter, size_t send) {
      {
        std::lock_guard lock(mutex);
        ++counter;
        ++perSend[send];
        changes.notify();
      }
      return true;
    }
    mutable std::mutex mutex;
    supporttest::Changes changes;
    int succeeded = 0;
    int failed = 0;
    std::vector<int> perSend;
  };

  VQCallbackObserverHandle handle_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

// The local messaging server as a program of its own (tools/msgserver) on a
// data folder, so a test can kill it with SIGKILL and start it again there.
class ServerProcess {
 public:
  ServerProcess(std::string dataFolder, std::vector<std::pair<std::string, std::string>> tokens)
      : dataFolder_(std::move(dataFolder)), tokens_(std::move(tokens)) {}
  ~ServerProcess() { kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the program on the port it had before (any free port the first
  // time) and returns once it listens; false when it did not come up.
  bool start() {
    std::vector<std::string> arguments = {TL_MSGSERVER_PROGRAM, "--port", std::to_string(port_), "--data",
                                          dataFolder_};
    for (const auto& [user, token] : tokens_) {
      arguments.push_back("--user");
      arguments.push_back(user + ":" + token);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe(output) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(output[0]);
      return false;
    }
    output_ = output[0];
    // The program says "msgserver listening on PORT" once it accepts
    // connections; a program that failed closes its output instead.
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    constexpr char kAnnounce[] = "msgserver listening on ";
    if (line.rfind(kAnnounce, 0) != 0) return false;
    port_ = std::stoi(line.substr(sizeof(kAnnounce) - 1));
    return true;
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ::close(output_);
    output_ = -1;
  }
  int port() const { return port_; }

 private:
  std::string dataFolder_;
  std::vector<std::pair<std::string, std::string>> tokens_;
  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
};

class ChatReconnectTest : public ChatEngineTest {
  friend class ServerKillWorld;

 protected:
  // A frame limit far below the default, on both sides, keeps the messages
  // of the size tests small.
  static constexpr uint32_t kShortFrameLimit = 64 * 1024;
  void shortenFrameLimit() {
    VQTunables tunables = VQTunables::current();
    tunables.maxFrameBytes = kShortFrameLimit;
    VQTunables::set(tunables);
    server_.setFrameLimit(kShortFrameLimit);
  }

  // Sends wait long enough for a reconnect or a restarted server on a loaded
  // machine rather than running out of connection or acknowledgement waits;
  // neither is waited out when things work.
  static void useLongSendWaits() {
    VQTunables tunables = VQTunables::current();
    tunables.sendConnectionWaitMs = 10000;
    tunables.sendAckWaitMs = 10000;
    VQTunables::set(tunables);
  }

  // Sends `count` numbered texts to bob, all queued at once. Ids of their
  // own: the test clock stands still, and the generated ids repeat after a
  // thousand messages within one millisecond.
  static std::vector<std::shared_ptr<VQMessage>> sendNumberedToBob(ChatEngine& from, int count, uint64_t firstId,
                                                                   OutcomeCounter& outcomes) {
    std::vector<std::shared_ptr<VQMessage>> sent;
    for (int i = 0; i < count; ++i) {
      auto message = textMessage(from, "bob", "message " + std::to_string(firstId + i));
      message->setMsgId(std::to_string(firstId + i));
      message->setCallback(outcomes.callback());
      sent.push_back(message);
    }
    for (auto& message : sent) from.chat->sendMessage(message);
    return sent;
  }

  static std::string eventsInText(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& event : events) text += event + " ";
    return text;
  }

  // Every send succeeded, and bob heard each message once and stored it.
  void expectAllSentAndHeardOnce(ChatEngine& bob, const std::vector<std::shared_ptr<VQMessage>>& sent,
                                 OutcomeCounter& outcomes) {
    const int count = static_cast<int>(sent.size());
    ASSERT_TRUE(bob.recorder.waitFor([&] { return bob.recorder.messagesOf("received").size() >= sent.size(); },
                                     supporttest::kBulkLimit))
        << "bob heard " << bob.recorder.messagesOf("received").size() << " of " << sent.size() << " (sends "
        << outcomes.succeeded() << " succeeded, " << outcomes.failed() << " failed); connection events: "
        << eventsInText(connections_.events());
    EXPECT_EQ(outcomes.succeeded(), count);
    EXPECT_EQ(outcomes.failed(), 0);
    EXPECT_EQ(outcomes.completedMoreThanOnce(), std::vector<size_t>{});
    std::set<std::string> texts;
    for (const auto& message : bob.recorder.messagesOf("received")) {
      texts.insert(static_cast<const VQTextMessageBody&>(*message->bodies().front()).text());
    }
    EXPECT_EQ(texts.size(), sent.size()) << "every message heard once";
    EXPECT_EQ(bob.recorder.messagesOf("received").size(), sent.size());
    EXPECT_EQ(countRows(bob, "alice"), count);
    for (const auto& message : sent) EXPECT_EQ(message->status(), VQMessageStatus::SUCCEEDED);
  }

  // Every connection the server saw: its first frame is the login frame
  // (no frame without a user but a login), and no chat item was written
  // twice on it.
  void expectEachConnectionLogsInFirstAndCarriesAnItemOnce() const {
    std::map<uint64_t, int> framesOn;
    std::map<uint64_t, std::multiset<uint64_t>> itemsOn;
    for (const ReceivedFrame& received : server_.received()) {
      const bool login = received.frame->command() == pb::MSync::PROVISION;
      if (framesOn[received.connection]++ == 0) {
        EXPECT_TRUE(login) << "connection " << received.connection << " began with another frame";
      }
      if (received.user.empty()) {
        EXPECT_TRUE(login) << "a frame came before its connection's login";
      }
      pb::CommSyncUL upload;
      if (received.frame->command() == pb::MSync::SYNC &&
          upload.ParseFromString(received.frame->payload()) && upload.has_meta() &&
          upload.meta().ns() == pb::Meta::CHAT) {
        itemsOn[received.connection].insert(upload.meta().id());
      }
    }
    for (const auto& [connection, items] : itemsOn) {
      for (uint64_t id : items) {
        EXPECT_EQ(items.count(id), 1u) << "item " << id << " twice on connection " << connection;
      }
    }
  }

  // Ids of the chat items the server received from the user, in order.
  std::vector<uint64_t> chatUploadsFrom(const std::string& user) const {
    std::vector<uint64_t> ids;
    for (const ReceivedFrame& received : server_.received()) {
      pb::CommSyncUL upload;
      if (received.user == user && received.frame->command() == pb::MSync::SYNC &&
          upload.ParseFromString(received.frame->payload()) && upload.has_meta() &&
          upload.meta().ns() == pb::Meta::CHAT) {
        ids.push_back(upload.meta().id());
      }
    }
    return ids;
  }
  // The body of the frame that uploaded the item, as its size is held
  // against the frame limit: with the compression mark, whether or not it
  // was compressed (the server hands the frame on inflated); 0 when no such
  // frame came.
  size_t uploadFrameBytes(const std::string& user, uint64_t id) const {
    for (const ReceivedFrame& received : server_.received()) {
      pb::CommSyncUL upload;
      if (received.user == user && received.frame->command() == pb::MSync::SYNC &&
          upload.ParseFromString(received.frame->payload()) && upload.meta().id() == id) {
        pb::MSync frame = *received.frame;
        frame.set_compress_algorimth(pb::Provision::COMPRESS_ZLIB);
        return frame.ByteSizeLong();
      }
    }
    return 0;
  }
  static bool contains(const std::vector<uint64_t>& ids, uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  // Lets each reconnect delay pass that an engine comes to wait for, until
  // the sessions connections_ listens to were told of `connects` connects.
  // Engines may wait for theirs together or one after the other, so how
  // many delays pass is not known up front. A thread of its own waits for
  // the connects and, once they are in, waits on the clock as well: that
  // ends the wait for a next delay that no engine will come to wait for.
  bool passReconnectDelaysUntilConnected(size_t connects) {
    constexpr int kMostDelays = 20;  // far more than a restart takes
    auto& clock = environment_.clock();
    const double delay = static_cast<double>(kReconnectDelayMs) / 1000.0;
    const auto connected = [this, connects] {
      const auto events = connections_.events();
      return static_cast<size_t>(std::count(events.begin(), events.end(), "connect")) >= connects;
    };
    std::mutex mutex;
    std::condition_variable released;
    bool finished = false;
    std::thread watcher([&] {
      if (!connections_.waitFor([&](const auto&) { return connected(); })) return;
      std::unique_lock lock(mutex);
      // Waited again after each move of the clock, until let go.
      while (!finished) clock.waitUntil(lock, released, clock.monotonicNow() + delay, [&] { return finished; });
    });
    bool done = false;
    for (int passed = 0; passed < kMostDelays; ++passed) {
      const size_t told = connections_.events().size();
      if (!clock.awaitWaiterDueByForTesting(clock.monotonicNow() + delay, supporttest::kLocalEventLimit)) break;
      done = connected();
      if (done) break;
      clock.advance(delay);
      // A delay passed ends in a connect or a refused one. Waiting for that
      // keeps a countdown that ended, but has not yet let go of the clock,
      // from being taken for the next.
      if (!connections_.waitForCount(told + 1)) break;
    }
    {
      std::lock_guard lock(mutex);
      finished = true;
      released.notify_all();
    }
    watcher.join();
    return done;
  }

  // Ids the engine's listeners heard of, with how often.
  static std::map<std::string, int> heardIds(const ChatEngine& engine, const std::string& kind) {
    std::map<std::string, int> ids;
    for (const auto& message : engine.recorder.messagesOf(kind)) ++ids[message->msgId()];
    return ids;
  }

  // Connection events of the sessions a test adds it to; it outlives them.
  EventRecorder connections_;
};

// The long runs of resets and kills, as suites of their own so each runs
// beside the rest.
class ChatReconnectResetsTest : public ChatReconnectTest {};
class ChatReconnectKillsTest : public ChatReconnectTest {};

// Alice and bob on the messaging server run as a program of its own, which
// a test kills and starts again while alice sends to bob.
class ServerKillWorld {
 public:
  explicit ServerKillWorld(ChatReconnectTest& test) : test_(test) {}

  void start() {
    // A restart takes a new process, and a freshly started one may answer
    // slowly on a loaded machine: the sends wait for it rather than running
    // out of connection or acknowledgement waits. Neither is waited out.
    ChatReconnectTest::useLongSendWaits();
    std::vector<std::pair<std::string, std::string>> tokens;
    for (const char* user : {"alice", "bob"}) {
      tokens.emplace_back(user, std::string(user) + "-token");
      test_.peer_.setFixedToken(user, tokens.back().second);
    }
    const std::string dataFolder = test_.workDir_ + "/msgserver";
    std::filesystem::create_directories(dataFolder);
    server_ = std::make_unique<ServerProcess>(dataFolder, tokens);
    ASSERT_TRUE(server_->start());
    test_.useImServers({server_->port()});
    // Both engines lose the server at each kill and connect to it again.
    alice_ = &test_.startEngine("alice", false);
    bob_ = &test_.startEngine("bob", false);
    for (auto* engine : {alice_, bob_}) {
      engine->session->addConnectionListener(&test_.connections_);
      ASSERT_EQ(engine->session->login(engine->user, kPassword)->code, 0);
    }
  }

  // Alice sends `count` messages (ids from `firstId`) to bob while the
  // server is killed and started again `kills` times; then every message
  // sent so far (`sent` gains these) was reported sent once and bob heard
  // it once.
  void sendAcrossKills(int count, int kills, uint64_t firstId, OutcomeCounter& outcomes,
                       std::vector<std::shared_ptr<VQMessage>>& sent) {
    const int before = static_cast<int>(sent.size());
    const auto events = test_.connections_.events();
    const auto connectsBefore = static_cast<size_t>(std::count(events.begin(), events.end(), "connect"));
    const auto added = ChatReconnectTest::sendNumberedToBob(*alice_, count, firstId, outcomes);
    sent.insert(sent.end(), added.begin(), added.end());
    for (int kill = 1; kill <= kills; ++kill) {
      ASSERT_TRUE(outcomes.waitForSucceeded(before + kill * count / (kills + 1), supporttest::kBulkLimit));
      server_->kill();
      ASSERT_TRUE(server_->start()) << "restart " << kill;
      ASSERT_TRUE(test_.passReconnectDelaysUntilConnected(connectsBefore + 2 * kill)) << "restart " << kill;
    }
    ASSERT_TRUE(outcomes.waitForTotal(static_cast<int>(sent.size()), supporttest::kBulkLimit));
    test_.expectAllSentAndHeardOnce(*bob_, sent, outcomes);
  }

 private:
  ChatReconnectTest& test_;
  std::unique_ptr<ServerProcess> server_;
  ChatEngine* alice_ = nullptr;
  ChatEngine* bob_ = nullptr;
};

// Regression: when an acknowledgement was lost, the sends and read
// acknowledgements queued behind it went out on the new connection before
// its login frame (compressed from the old connection), a message went out
// twice on one connection or reached its receiver twice, and a read
// acknowledgement sent around the reconnect was lost.
TEST_F(ChatReconnectTest, LostAcknowledgementWithSendsAndReadAcksQueuedBehindIt) {
  constexpr int kRounds = 6;
  constexpr int kSendsPerRound = 4;
  constexpr int kReadAcksPerRound = 3;
  // Only the wait for the lost acknowledgement runs out, so the engine
  // reconnects once for it (two waits running out together would reconnect
  // twice in a row); every other wait ends with its answer or a reconnect.
  constexpr int64_t kLostAckWaitMs = 300;
  constexpr int64_t kAckWaitMs = 10000;
  const auto useAckWait = [](int64_t waitMs) {
    VQTunables tunables = VQTunables::current();
    tunables.sendAckWaitMs = waitMs;
    VQTunables::set(tunables);
  };
  auto& alice = startEngine("alice", false);
  alice.session->addConnectionListener(&connections_);
  ASSERT_EQ(alice.session->login(alice.user, kPassword)->code, 0);
  auto& bob = startEngine("bob");
  OutcomeCounter outcomes;
  std::vector<std::shared_ptr<VQMessage>> sent;
  std::vector<std::shared_ptr<VQMessage>> bobsMessages;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    useAckWait(kAckWaitMs);
    // Messages of bob's that alice will acknowledge as read.
    for (int i = 0; i < kReadAcksPerRound; ++i) {
      auto message = textMessage(bob, "alice", "to read " + std::to_string(round * 10 + i));
      message->setCallback(outcomes.callback());
      bob.chat->sendMessage(message);
      bobsMessages.push_back(message);
    }
    const size_t heard = (round + 1) * kReadAcksPerRound;
    ASSERT_TRUE(alice.recorder.waitFor([&] { return alice.recorder.messagesOf("received").size() >= heard; }));
    const auto received = alice.recorder.messagesOf("received");

    // The first send's acknowledgement is lost; the other sends queue
    // behind it.
    const size_t uploadsBefore = chatUploadsFrom("alice").size();
    const auto uploaded = [&](size_t count) {
      return server_.waitUntil([&] { return chatUploadsFrom("alice").size() >= uploadsBefore + count; },
                               kEventWaitMs);
    };
    server_.addFault(FaultRule(Fault::kDropAck, pb::Meta::CHAT));
    useAckWait(kLostAckWaitMs);
    for (int i = 0; i < kSendsPerRound; ++i) {
      auto message = textMessage(alice, "bob", "queued " + std::to_string(round * 10 + i));
      message->setCallback(outcomes.callback());
      alice.chat->sendMessage(message);
      sent.push_back(message);
    }
    ASSERT_TRUE(uploaded(1));
    // Read acknowledgements sent meanwhile. The answer to the last is held,
    // so it is still awaited when the engine reconnects.
    useAckWait(kAckWaitMs);
    for (size_t i = heard - kReadAcksPerRound; i < heard - 1; ++i) alice.chat->sendReadAckForMessage(received[i]);
    ASSERT_TRUE(uploaded(kReadAcksPerRound));
    server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
    alice.chat->sendReadAckForMessage(received[heard - 1]);
    ASSERT_TRUE(uploaded(1 + kReadAcksPerRound));
    const uint64_t held = chatUploadsFrom("alice")[uploadsBefore + kReadAcksPerRound];
    // The other answers came before a pong, so they were read before the
    // reconnect: only the held one is written again.
    const int pongs = connections_.pongs();
    alice.session->sendPing();
    ASSERT_TRUE(connections_.waitForPongs(pongs + 1));
    ASSERT_TRUE(passAckWait(kLostAckWaitMs));

    const int total = static_cast<int>(sent.size() + bobsMessages.size());
    ASSERT_TRUE(outcomes.waitForTotal(total, supporttest::kRoundTripLimit));
    ASSERT_TRUE(bob.recorder.waitFor([&] {
      return bob.recorder.messagesOf("received").size() >= sent.size() &&
             bob.recorder.messagesOf("read").size() >= bobsMessages.size();
    }, supporttest::kRoundTripLimit));
    ASSERT_TRUE(server_.waitUntil([&] {
      const auto uploads = chatUploadsFrom("alice");
      return std::count(uploads.begin(), uploads.end(), held) >= 2;
    }, kEventWaitMs)) << "the read acknowledgement awaited over the reconnect was not written again";
  }
  EXPECT_EQ(outcomes.failed(), 0);

  const auto heardMessages = heardIds(bob, "received");
  for (const auto& message : sent) {
    EXPECT_EQ(message->status(), VQMessageStatus::SUCCEEDED);
    EXPECT_EQ(heardMessages.count(message->msgId()) ? heardMessages.at(message->msgId()) : 0, 1)
        << message->msgId();
  }
  EXPECT_EQ(heardMessages.size(), sent.size());
  const auto readAcks = heardIds(bob, "read");
  for (const auto& message : bobsMessages) {
    EXPECT_EQ(readAcks.count(message->msgId()) ? readAcks.at(message->msgId()) : 0, 1) << message->msgId();
  }
  EXPECT_EQ(countRows(bob, "alice"), static_cast<int>(sent.size() + bobsMessages.size()));
  expectEachConnectionLogsInFirstAndCarriesAnItemOnce();
}

// Regression: a text queued behind a file of the same conversation left
// first (it did not wait for the upload). Sends to one conversation leave in
// call order; a send to another conversation goes on meanwhile.
TEST_F(ChatReconnectTest, SendsOfOneConversationLeaveInCallOrderOthersGoOnBeside) {
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  startEngine("carol");
  const std::string path = alice.workPath + "/notes.txt";
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  auto file = VQMessage::createSendMessage(
      "alice", "bob", std::make_shared<VQFileMessageBody>(path, VQMessageBodyType::FILE), VQChatType::SINGLE);
  auto text = textMessage(alice, "bob", "after the file");
  auto other = textMessage(alice, "carol", "elsewhere");
  const uint64_t fileId = std::stoull(file->msgId());
  const uint64_t textId = std::stoull(text->msgId());
  const uint64_t otherId = std::stoull(other->msgId());
  OutcomeCounter outcomes;
  for (const auto& message : {file, text, other}) message->setCallback(outcomes.callback());

  // The file's acknowledgement waits until the test lets it go.
  server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
  alice.chat->sendMessage(file);
  alice.chat->sendMessage(text);
  ASSERT_TRUE(server_.waitUntil([&] { return contains(chatUploadsFrom("alice"), fileId); }, kEventWaitMs));
  alice.chat->sendMessage(other);
  ASSERT_TRUE(outcomes.waitForSucceeded(1, supporttest::kLocalEventLimit));
  EXPECT_EQ(other->status(), VQMessageStatus::SUCCEEDED);
  EXPECT_FALSE(contains(chatUploadsFrom("alice"), textId)) << "the text left before the file was sent";

  server_.releaseHeld();
  ASSERT_TRUE(outcomes.waitForTotal(3, supporttest::kLocalEventLimit));
  EXPECT_EQ(outcomes.failed(), 0);
  EXPECT_EQ(chatUploadsFrom("alice"), (std::vector<uint64_t>{fileId, otherId, textId}));
  ASSERT_TRUE(bob.recorder.waitFor([&] { return bob.recorder.messagesOf("received").size() >= 2; }));
  const auto heard = bob.recorder.messagesOf("received");
  EXPECT_EQ(heard.front()->msgId(), file->msgId());
  EXPECT_EQ(heard.back()->msgId(), text->msgId());
}

// Regression: a text too big for a frame was written on every new
// connection, each of which the server ended at that frame, so the send
// never ended and the messages behind it never left. A message that has
// grown too big for a frame while it waited its turn fails once built,
// without being written; one over the server's own limit fails on the
// server's refusal; the messages around them go on, in order, on the one
// connection.
TEST_F(ChatReconnectTest, MessagesTooBigToSendFailAtOnceAndTheRestGoOnInOrder) {
  // A smaller message limit of the server's keeps the texts small.
  constexpr uint32_t kFrameLimit = kShortFrameLimit;
  constexpr size_t kServerMessageLimit = 16 * 1024;
  shortenFrameLimit();
  server_.setMessageLimit(kServerMessageLimit);
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");

  const auto ordinary = [&](const std::string& text) { return textMessage(alice, "bob", text); };
  const auto tooBigForAFrame = ordinary("grows");
  const auto tooBigForTheServer = textMessage(alice, "bob", std::string(2 * kServerMessageLimit, 's'));
  const std::vector<std::shared_ptr<VQMessage>> sent = {
      ordinary("one"), ordinary("two"), tooBigForAFrame, ordinary("three"), tooBigForTheServer, ordinary("four")};
  std::vector<std::unique_ptr<CallbackProbe>> probes;
  for (const auto& message : sent) {
    probes.push_back(std::make_unique<CallbackProbe>());
    message->setCallback(probes.back()->make());
  }
  const uint64_t frameId = std::stoull(tooBigForAFrame->msgId());
  const uint64_t serverId = std::stoull(tooBigForTheServer->msgId());
  // The first answer is held until the message that grows has grown.
  server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
  for (const auto& message : sent) alice.chat->sendMessage(message);
  ASSERT_TRUE(server_.waitUntil([&] { return !chatUploadsFrom("alice").empty(); }, kEventWaitMs));
  tooBigForAFrame->setAttribute("grown", std::string(kFrameLimit, 'f'));
  server_.releaseHeld();

  for (size_t i = 0; i < sent.size(); ++i) {
    const auto& message = sent[i];
    auto& probe = *probes[i];
    ASSERT_TRUE(probe.waitForResult()) << i;
    const bool tooBig = message == tooBigForAFrame || message == tooBigForTheServer;
    EXPECT_EQ(probe.snapshot(), std::vector<std::string>{tooBig ? "error:500" : "success"});
    if (tooBig) EXPECT_EQ(probe.lastErrorText(), VQChatManager::kMessageTooLargeText);
    EXPECT_TRUE(storedWithStatus(alice, message, tooBig ? VQMessageStatus::FAILED : VQMessageStatus::SUCCEEDED));
  }
  const auto uploads = chatUploadsFrom("alice");
  EXPECT_FALSE(contains(uploads, frameId)) << "a frame the server cannot take was written";
  EXPECT_TRUE(contains(uploads, serverId));

  ASSERT_TRUE(bob.recorder.waitFor([&] { return bob.recorder.messagesOf("received").size() >= 4; }));
  std::vector<std::string> heard;
  for (const auto& message : bob.recorder.messagesOf("received")) {
    heard.push_back(static_cast<const VQTextMessageBody&>(*message->bodies().front()).text());
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "three", "four"}));
  std::set<uint64_t> aliceConnections;
  for (const ReceivedFrame& received : server_.received()) {
    if (received.user == "alice") aliceConnections.insert(received.connection);
  }
  EXPECT_EQ(aliceConnections.size(), 1u) << "the connection was lost over a message";
}

// Regression: a message too big for a frame was stored, built and measured
// before it failed (seconds later for a text of 20 MB) while the sends behind
// it to the same conversation waited, and only its texts were counted before
// that, so one too big by its numbers alone (an extension of 1.5 million
// numbers, about 25 MB on the wire, failed only after tens of seconds) was
// stored and built. Whatever makes it too big (a text, a text attribute,
// numbers of any one kind, an address, a command's action or its
// parameters), it fails at once, before it is stored or queued, even while a
// send ahead of it in its conversation still waits for its answer; so does
// its resend. A message under the limit, sent behind them, arrives.
TEST_F(ChatReconnectTest, MessageTooBigForAFrameFailsAtOnceBeforeItIsStoredOrQueued) {
  constexpr uint32_t kFrameLimit = kShortFrameLimit;
  // Room for the frame's own fields around a text that fits.
  constexpr size_t kFrameOverhead = 1024;
  shortenFrameLimit();
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  const std::string over(kFrameLimit + 1, 'o');

  // The send ahead waits for its answer until the end.
  auto ahead = textMessage(alice, "bob", "ahead");
  CallbackProbe aheadProbe;
  ahead->setCallback(aheadProbe.make());
  server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
  alice.chat->sendMessage(ahead);
  ASSERT_TRUE(server_.waitUntil([&] { return !chatUploadsFrom("alice").empty(); }, kEventWaitMs));

  std::vector<std::shared_ptr<VQMessage>> tooBig = {textMessage(alice, "bob", over)};
  tooBig.push_back(textMessage(alice, "bob", "small"));
  tooBig.back()->setAttribute("detail", over);
  // Numbers of one kind, each a few bytes on the wire, together over the limit.
  constexpr int kNumbers = 6000;
  const std::vector<std::function<void(VQMessage&, const std::string&, int)>> numberKinds = {
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, i % 2 == 0); },
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, i); },
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, static_cast<unsigned int>(i)); },
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, int64_t{i}); },
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, static_cast<float>(i)); },
      [](VQMessage& m, const std::string& key, int i) { m.setAttribute(key, static_cast<double>(i)); },
  };
  for (const auto& setNumber : numberKinds) {
    tooBig.push_back(textMessage(alice, "bob", "numbers"));
    for (int i = 0; i < kNumbers; ++i) setNumber(*tooBig.back(), "k" + std::to_string(i), i);
  }
  constexpr int kMillionsOfNumbers = 1500000;
  tooBig.push_back(textMessage(alice, "bob", ""));
  for (int i = 0; i < kMillionsOfNumbers; ++i) tooBig.back()->setAttribute("n" + std::to_string(i), i);
  tooBig.push_back(VQMessage::createSendMessage(
      "alice", "bob", std::make_shared<VQLocationMessageBody>(1.5, 2.5, over), VQChatType::SINGLE));
  tooBig.push_back(VQMessage::createSendMessage("alice", "bob", std::make_shared<VQCmdMessageBody>(over),
                                                VQChatType::SINGLE));
  auto params = std::make_shared<VQCmdMessageBody>("refresh");
  params->setParams({{"first", std::string(kFrameLimit / 2, 'p')}, {"second", std::string(kFrameLimit / 2, 'q')}});
  tooBig.push_back(VQMessage::createSendMessage("alice", "bob", params, VQChatType::SINGLE));
  for (const auto& message : tooBig) {
    for (const auto send : {&VQChatManager::sendMessage, &VQChatManager::resendMessage}) {
      CallbackProbe probe;
      message->setCallback(probe.make());
      (alice.chat.get()->*send)(message);
      ASSERT_TRUE(probe.waitForResult()) << "waited behind the send ahead: " << message->msgId();
      EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:500"});
      EXPECT_EQ(probe.lastErrorText(), VQChatManager::kMessageTooLargeText);
      EXPECT_EQ(message->status(), VQMessageStatus::FAILED);
      EXPECT_FALSE(readRow(alice, message->msgId()).found) << "stored";
    }
  }
  EXPECT_TRUE(aheadProbe.snapshot().empty());
  EXPECT_EQ(chatUploadsFrom("alice").size(), 1u);

  auto fits = textMessage(alice, "bob", std::string(kFrameLimit - kFrameOverhead, 'f'));
  CallbackProbe fitsProbe;
  fits->setCallback(fitsProbe.make());
  alice.chat->sendMessage(fits);
  server_.releaseHeld();
  ASSERT_TRUE(fitsProbe.waitForResult());
  EXPECT_EQ(aheadProbe.snapshot(), std::vector<std::string>{"success"});
  EXPECT_EQ(fitsProbe.snapshot(), std::vector<std::string>{"success"});
  ASSERT_TRUE(bob.recorder.waitFor([&] { return bob.recorder.messagesOf("received").size() >= 2; }));
  EXPECT_EQ(countRows(bob, "alice"), 2);
}

// A message that fills a frame to the byte is sent (the server takes it),
// and so is one a byte under; one a byte over fails at once, before it is
// stored or queued. The frame's size is read off the bytes the server
// received: a probe beside numbers of every kind gives it, and only the
// text's length changes from one message to the next (every length stays in
// the same varint size).
TEST_F(ChatReconnectTest, MessagesUpToTheFrameLimitAreSentAndOneByteOverFailsAtOnce) {
  constexpr uint32_t kFrameLimit = kShortFrameLimit;
  constexpr size_t kProbeText = 32 * 1024;
  shortenFrameLimit();
  auto& alice = startEngine("alice");
  const auto withNumbers = [&](size_t textBytes) {
    auto message = textMessage(alice, "bob", std::string(textBytes, 't'));
    message->setAttribute("bool", true);
    message->setAttribute("int", -7);
    message->setAttribute("uint", 4000000000u);
    message->setAttribute("int64", int64_t{-1} << 40);
    message->setAttribute("float", 0.5f);
    message->setAttribute("double", 0.25);
    message->setAttribute("json", VQJsonString("{\"a\":[1,2]}"));
    return message;
  };
  const auto sendOne = [&](const std::shared_ptr<VQMessage>& message) {
    CallbackProbe probe;
    message->setCallback(probe.make());
    alice.chat->sendMessage(message);
    EXPECT_TRUE(probe.waitForResult());
    return probe.snapshot();
  };
  auto probe = withNumbers(kProbeText);
  const uint64_t probeId = std::stoull(probe->msgId());
  ASSERT_EQ(sendOne(probe), std::vector<std::string>{"success"});
  const size_t probeFrame = uploadFrameBytes("alice", probeId);
  ASSERT_GT(probeFrame, kProbeText);

  struct Case {
    int overLimit;
    bool sent;
  };
  for (const Case& c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, false}}) {
    const size_t frameBytes = kFrameLimit + c.overLimit;
    auto message = withNumbers(kProbeText + frameBytes - probeFrame);
    const uint64_t id = std::stoull(message->msgId());
    const auto outcome = sendOne(message);
    if (c.sent) {
      EXPECT_EQ(outcome, std::vector<std::string>{"success"}) << c.overLimit;
      EXPECT_EQ(uploadFrameBytes("alice", id), frameBytes) << c.overLimit;
      EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::SUCCEEDED)) << c.overLimit;
    } else {
      EXPECT_EQ(outcome, std::vector<std::string>{"error:500"}) << c.overLimit;
      EXPECT_FALSE(contains(chatUploadsFrom("alice"), id)) << c.overLimit;
      EXPECT_FALSE(readRow(alice, message->msgId()).found) << c.overLimit;
    }
  }
}

// Regression: a message written and then left without any connection for
// its whole wait failed for good with 300, although the server may have
// taken it; once it had, the same completion was called again with success.
// The message is written once more under the same id on the next
// connection; that answer makes it sent, told by its status and the
// listeners' status notice, while its completion stays the one failure. The
// receiver hears it once. The first answer is held by the server, as a
// network that went away leaves it unsent.
TEST_F(ChatReconnectTest, MessageWrittenThenOfflineIsWrittenAgainOnTheNextConnection) {
  VQTunables tunables = VQTunables::current();
  tunables.sendConnectionWaitMs = 50;
  tunables.sendAckWaitMs = 10000;  // ended by the lost connection, never waited out
  VQTunables::set(tunables);
  auto& alice = startEngine("alice");
  auto& bob = startEngine("bob");
  auto message = textMessage(alice, "bob", "before the network went");
  const uint64_t id = std::stoull(message->msgId());
  CallbackProbe probe;
  message->setCallback(probe.make());

  server_.addFault(FaultRule(Fault::kHoldAck, pb::Meta::CHAT));
  alice.chat->sendMessage(message);
  ASSERT_TRUE(server_.waitUntil([&] { return contains(chatUploadsFrom("alice"), id); }, kEventWaitMs));
  alice.session->onNetworkChanged(0);
  // Every attempt waits for a connection until its wait runs out.
  for (int attempt = 0; attempt < VQTunables::current().sendAttempts; ++attempt) ASSERT_TRUE(passConnectionWait());
  ASSERT_TRUE(probe.waitForResult());
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:300"});
  EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::FAILED));

  alice.session->onNetworkChanged(1);
  ASSERT_TRUE(alice.recorder.waitForCount("status:", 1)) << "not written again on the next connection";
  EXPECT_EQ(alice.recorder.events(), std::vector<std::string>{"status:" + message->msgId() + ":0"});
  EXPECT_TRUE(storedWithStatus(alice, message, VQMessageStatus::SUCCEEDED));
  // The held answer, let go on the connection that went, changes nothing.
  server_.releaseHeld();
  const auto uploads = chatUploadsFrom("alice");
  EXPECT_EQ(std::count(uploads.begin(), uploads.end(), id), 2);
  ASSERT_TRUE(bob.recorder.waitFor([&] { return !bob.recorder.messagesOf("received").empty(); }));
  EXPECT_EQ(heardIds(bob, "received").size(), 1u);
  EXPECT_EQ(countRows(bob, "alice"), 1);
  expectEachConnectionLogsInFirstAndCarriesAnItemOnce();
  EXPECT_EQ(probe.snapshot(), std::vector<std::string>{"error:300"}) << "the completion was called again";
}

// Many messages from one client to another while the server resets the
// sender's connection again and again: none lost, none twice, every send
// reported sent.
TEST_F(ChatReconnectResetsTest, TwoThousandMessagesAcrossTenConnectionResets) {
  constexpr int kMessages = 2000;
  constexpr int kResets = 10;
  constexpr uint64_t kFirstMessageId = 900000000;
  // Each reset is followed by a reconnect of a sanitized engine, which on a
  // loaded machine took longer than the fixture's short connection waits
  // (three in a row failed a send). The sends wait for it; neither wait is
  // waited out when things work.
  useLongSendWaits();
  auto& alice = startEngine("alice", false);
  alice.session->addConnectionListener(&connections_);
  ASSERT_EQ(alice.session->login(alice.user, kPassword)->code, 0);
  auto& bob = startEngine("bob");
  OutcomeCounter outcomes;
  const auto sent = sendNumberedToBob(alice, kMessages, kFirstMessageId, outcomes);
  for (int reset = 1; reset <= kResets; ++reset) {
    ASSERT_TRUE(outcomes.waitForSucceeded(reset * kMessages / (kResets + 1), supporttest::kBulkLimit));
    server_.resetUser("alice");
    ASSERT_TRUE(passReconnectDelay()) << "reset " << reset;
    // The next reset is meant for the connection this delay led to: sends
    // acknowledged before this reset may already pass the next mark, and a
    // reset while alice is between connections would reach nothing.
    ASSERT_TRUE(connections_.waitFor([&](const auto& events) {
      return std::count(events.begin(), events.end(), "connect") > reset;
    })) << "reset " << reset;
  }
  ASSERT_TRUE(outcomes.waitForTotal(kMessages, supporttest::kBulkLimit));
  expectAllSentAndHeardOnce(bob, sent, outcomes);
  expectEachConnectionLogsInFirstAndCarriesAnItemOnce();
}

// The same across server kills: the server program runs on a data folder
// and is killed with SIGKILL and started again on it while the messages go
// out. What it acknowledged before a kill it still knows after it, so a
// resend is recognised; none lost, none twice, every send reported once and
// sent.
TEST_F(ChatReconnectKillsTest, TwoThousandMessagesAcrossTenServerKills) {
  ServerKillWorld world(*this);
  ASSERT_NO_FATAL_FAILURE(world.start());
  OutcomeCounter outcomes;
  std::vector<std::shared_ptr<VQMessage>> sent;
  ASSERT_NO_FATAL_FAILURE(world.sendAcrossKills(2000, 10, 800000000, outcomes, sent));
}

// Regression: a send across server kills now and then had its completion
// called twice, failed and then sent. Runs of kills one after another, each
// send's completion counted: every one is called once, with success.
TEST_F(ChatReconnectKillsTest, EverySendAcrossRunsOfServerKillsCompletesOnce) {
  constexpr int kRuns = 3;
  constexpr int kMessagesPerRun = 300;
  constexpr int kKillsPerRun = 3;
  ServerKillWorld world(*this);
  ASSERT_NO_FATAL_FAILURE(world.start());
  OutcomeCounter outcomes;
  std::vector<std::shared_ptr<VQMessage>> sent;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    ASSERT_NO_FATAL_FAILURE(
        world.sendAcrossKills(kMessagesPerRun, kKillsPerRun, 700000000 + run * kMessagesPerRun, outcomes, sent));
  }
}

}  // namespace
}  // namespace velquo::enginetest
