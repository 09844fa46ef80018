#pragma once
// Engines for the room, group and contact tests: each user gets a real
// protocol client logged in to the local messaging server, a configuration
// manager whose REST host is the local REST peer, a real SQLite store in a
// temporary work directory, and the managers under test. A small session
// stands in for the engine's session manager: it connects, runs the receive
// steps on a thread of its own, keeps the login and connect states and tells
// its connection listeners on a callback thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocol/ChatClient.h"
#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/runtime/VQTunables.h"
#include "engine/session/VQConnectionListener.h"
#include "engine/social/VQSocialSession.h"
#include "engine/store/VQDatabase.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace velquo::socialtest {

inline constexpr char kAppKey[] = "org#app";
inline constexpr char kPassword[] = "secret";
inline constexpr int kReceiveStepUs = 20000;
// Longest a test waits on the local messaging server for something that
// should happen.
inline constexpr int kWaitMs = supporttest::inMilliseconds(supporttest::kLocalEventLimit);

// The session stand-in: one protocol client, its receive thread and states.
class TestSession : public VQSocialSession, public protocol::ConnectionListener {
 public:
  TestSession() : callbackThread_(std::make_shared<VQTaskQueue::VQTaskQueueThread>("test-callback")) {
    client_.addConnectionListener(this);
  }
  ~TestSession() override {
    disconnect();
    callbackThread_->clearTasks();
  }

  void addConnectionListener(VQConnectionListener* listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
  }
  // Logs out, then lets the callback thread finish its task and drops the
  // queued ones, so nothing calls a manager that is about to go.
  void shutDown() {
    {
      std::lock_guard lock(mutex_);
      listeners_.clear();
    }
    logout();
    callbackThread_->clearTasks();
  }

  // Connects, logs in and waits for the login answer.
  bool login(const std::string& user, const std::string& token, int port) {
    port_ = port;
    client_.setCredentials(protocol::JID(user, kAppKey, "chat.local", "phone"),
                           std::string(protocol::kAuthTokenPrefix) + token);
    loginState_ = kLoggedIn;
    return connect();
  }
  bool connect() {
    stopping_ = true;
    stopReceiving();
    client_.setServer("127.0.0.1", port_);
    connectState_ = 1;
    if (!client_.connect(false, 5)) return false;
    stopping_ = false;
    receiver_ = std::thread([this] {
      while (!stopping_.load() && client_.recv(kReceiveStepUs) == 0) {
      }
    });
    return connected_.waitUntil([this] { return connectState_.load() == kConnected; });
  }
  // Closes the connection; the listeners hear of it as a lost server.
  void disconnect() {
    // The receive loop stops first: it holds the connection's lock while it
    // waits for bytes, and would keep the close waiting.
    stopping_ = true;
    stopReceiving();
    client_.disconnect(protocol::kReasonOwnDisconnect);
    lost(VQError::SERVER_NOT_REACHABLE);
  }
  void logout() {
    loginState_ = 0;
    disconnect();
  }
  void setNetworkType(int type) { networkType_ = type; }

  int loginState() const override { return loginState_.load(); }
  int connectState() const override { return connectState_.load(); }
  int networkType() const override { return networkType_.load(); }
  protocol::ChatClient* chatClient() const override { return &client_; }
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread() const override {
    return callbackThread_;
  }

  // protocol::ConnectionListener (receive thread)
  void onConnect() override {
    connectState_ = kConnected;
    connected_.notify();
    notify([](VQConnectionListener& listener) { listener.onConnect(); });
  }
  void onDisConnect(int reason) override {
    lost(reason == protocol::kReasonOwnDisconnect ? static_cast<int>(VQError::SERVER_NOT_REACHABLE)
                                                  : reason);
  }
  void onPong() override {}
  void onRedirect(const std::string&, int) override {}

 private:
  void notify(std::function<void(VQConnectionListener&)> call) {
    callbackThread_->addTask([this, call = std::move(call)] {
      std::lock_guard lock(mutex_);
      for (auto* listener : listeners_) call(*listener);
    });
  }
  void lost(int code) {
    if (connectState_.exchange(0) != kConnected) return;
    auto error = std::make_shared<VQError>(code);
    notify([error](VQConnectionListener& listener) { listener.onDisconnect(error); });
  }
  void stopReceiving() {
    if (receiver_.joinable()) receiver_.join();
  }

  mutable protocol::ChatClient client_;
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> callbackThread_;
  std::recursive_mutex mutex_;
  std::vector<VQConnectionListener*> listeners_;
  std::atomic<int> loginState_{0};
  std::atomic<int> connectState_{0};
  std::atomic<int> networkType_{1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread receiver_;
  supporttest::Changes connected_;
};

// The local messaging server and REST peer every engine of a test talks to.
class SocialPeers {
 public:
  SocialPeers() {
    EXPECT_TRUE(rest.start());
    EXPECT_TRUE(server.start());
    server.setTokenCheck(
        [this](const std::string& user, const std::string& token) { return rest.tokenValid(user, token); });
  }
  ~SocialPeers() {
    server.stop();
    rest.stop();
  }
  std::string restHost() const { return "127.0.0.1:" + std::to_string(rest.port()); }

  peers::RestPeer rest;
  msgserver::MsgServer server;
};

// One user's engine parts; the managers are added by each test's fixture.
class EngineParts {
 public:
  EngineParts(SocialPeers& peers, const std::string& user, const std::string& workDir)
      : peers_(peers), user_(user) {
    options = std::make_shared<VQChatConfigs>("", workDir, kAppKey, 0);
    options->privateConfigs->enableDnsConfig = false;
    options->privateConfigs->restServer = peers.restHost();
    pathUtil = std::make_shared<VQPathUtil>(workDir, workDir + "/log", workDir + "/appdata");
    database = std::make_shared<VQDatabase>(pathUtil);
    config = std::make_shared<VQConfigManager>(database, options);
    config->init(options);
    session = std::make_shared<TestSession>();
    peers.rest.addUser(user, kPassword);
  }

  // Opens the store, fetches a token and logs the session in.
  void login() {
    ASSERT_EQ(database->open(user_).code, 0);
    config->setLoginInfo(user_, kPassword);
    const std::string token = config->token(false);
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(session->login(user_, token, peers_.server.port()));
  }

  const std::string& user() const { return user_; }

  std::shared_ptr<VQChatConfigs> options;
  std::shared_ptr<VQPathUtil> pathUtil;
  std::shared_ptr<VQDatabase> database;
  std::shared_ptr<VQConfigManager> config;
  std::shared_ptr<TestSession> session;
  std::vector<std::pair<std::string, bool>> removedConversations;
  std::mutex removedMutex;
  // Told of every removed conversation.
  supporttest::Changes removals;

  VQRemoveConversation conversationRemover() {
    return [this](const std::string& id, bool deleteMessages) {
      {
        std::lock_guard lock(removedMutex);
        removedConversations.emplace_back(id, deleteMessages);
        removals.notify();
      }
    };
  }
  // Whether the conversation of `id` was removed with its messages.
  bool removedWithMessages(const std::string& id) {
    std::lock_guard lock(removedMutex);
    return std::find(removedConversations.begin(), removedConversations.end(), std::make_pair(id, true)) !=
           removedConversations.end();
  }

 private:
  SocialPeers& peers_;
  std::string user_;
};

// Manager events as text lines, in the order they came, from any thread.
class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changes_.notify();
  }
  // For listener calls that change what a test waits for without an event
  // line (list updates).
  void touch() { changes_.notify(); }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits for the event.
  bool saw(const std::string& event) {
    return waitUntil([&] {
      const auto all = events();
      return std::find(all.begin(), all.end(), event) != all.end();
    });
  }
  // Waits until the condition holds, checking it after every event or touch.
  bool waitUntil(const std::function<bool()>& condition) { return changes_.waitUntil(condition); }
  // Whether an event starting with `prefix` came already.
  bool sawPrefix(const std::string& prefix) {
    const auto all = events();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
  supporttest::Changes changes_;
};

// A room or group manager of one user's engine, hearing the session's
// connection events and telling `listener`.
template <typename Manager, typename Listener>
std::unique_ptr<Manager> attachedManager(EngineParts& parts, Listener& listener) {
  auto manager =
      std::make_unique<Manager>(parts.config, parts.session, parts.database, parts.conversationRemover());
  parts.session->addConnectionListener(manager.get());
  manager->addListener(&listener);
  return manager;
}

// The replies one REST read is given, one per request it should make; the
// code the read ends with and how many requests it made.
struct RestRetryCase {
  std::vector<peers::RestReply> replies;
  int code;
  size_t requests;
};

// The fixture of the manager tests: a fresh environment and the peers.
class SocialTest : public ::testing::Test {
 protected:

  // Runs `read` (which returns its error code) once per case, with the
  // case's replies scripted for `path`. Only answers that are asked for are
  // scripted, so none is left over for the next case.
  void expectRestRetries(const std::string& path, const std::vector<RestRetryCase>& cases,
                         const std::function<int()>& read) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.replies.front().body);
      peers.rest.clearRequests();
      for (const auto& reply : c.replies) peers.rest.script(path, reply);
      EXPECT_EQ(read(), c.code);
      EXPECT_EQ(peers.rest.requestsTo(path).size(), c.requests);
    }
  }

  // Runs `request` on another thread and, once it waits on the clock for an
  // answer the server withholds, moves the clock on by `waitMs` (the
  // request's wait, which runs out); answers what the request returned.
  template <typename Request>
  auto afterItsWaitRunsOut(int64_t waitMs, Request request) {
    auto answer = std::async(std::launch::async, std::move(request));
    EXPECT_TRUE(supporttest::advanceOnceWaiting(environment.clock(), static_cast<double>(waitMs) / 1000.0));
    return answer.get();
  }

  // Whether the server counts `user` among the members of room or group `id`.
  bool member(const std::string& id, const std::string& user) {
    const auto muc = peers.server.muc(id);
    return muc && muc->members.count(user) != 0;
  }

  supporttest::TestEnvironment environment;
  SocialPeers peers;
};

}  // namespace velquo::socialtest
