#pragma once
// Shared set-up of the end-to-end tests of the client interface, as a part
// (ClientWorld) that fixtures hold and a fixture made of it alone: a fresh
// Foundation (virtual clock, temporary home, empty main run loop), a local
// REST peer that registers users and issues tokens, a local messaging server
// that accepts them, short engine time-outs, and clients made through the
// public interface with a reachability source set by hand and options of
// their own (work folder and user defaults per client).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/client/VQClient.h"
#include "engine/runtime/VQTunables.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Watched.h"
#include "platform/net/Reachability.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {

inline constexpr char kAppkey[] = "org#app";
inline constexpr char kPassword[] = "secret";
// Every reconnect delay's base and spread; the longest delay is both.
inline constexpr int64_t kReconnectDelayMs = 10;
inline constexpr double kLongestReconnectDelaySeconds = 2 * kReconnectDelayMs / 1000.0;
// Conditions that tests wait for change through a foundation::Watched (an
// EventLog) or main-queue work, so supporttest::waitUntil re-checks them.
inline constexpr int kWaitMs = supporttest::inMilliseconds(supporttest::kLocalEventLimit);

// Events as text in arrival order, recorded from any queue; each one wakes
// the main run loop so a test waiting for it re-checks at once.
class EventLog {
 public:
  void add(std::string event) {
    events_.update([&](std::vector<std::string>& events) { events.push_back(std::move(event)); });
  }
  // Whether `event` was recorded at index `from` or later.
  bool has(const std::string& event, std::size_t from = 0) const {
    return events_.read([&](const std::vector<std::string>& events) {
      return from < events.size() && std::find(events.begin() + from, events.end(), event) != events.end();
    });
  }
  bool hasPrefix(const std::string& prefix) const {
    return events_.read([&](const std::vector<std::string>& events) {
      return std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    });
  }
  std::vector<std::string> events() const { return events_.get(); }
  std::size_t size() const {
    return events_.read([](const std::vector<std::string>& events) { return events.size(); });
  }

 private:
  foundation::Watched<std::vector<std::string>> events_;
};

// Every client event as text, in the order it reached the delegate.
class ClientEvents : public VQClientDelegate, public EventLog {
 public:
  void didConnectionStateChanged(int state) override { add("state:" + std::to_string(state)); }
  void didAutoLoginWithError(VQErrorPtr error) override {
    add("autologin:" + std::to_string(error ? error->code : 0));
  }
  void didLoginFromOtherDevice() override { add("otherdevice"); }
  void didRemovedFromServer() override { add("removed"); }
};

// One client with the source of its reachability.
struct TestClient {
  std::shared_ptr<net::ManualReachabilitySource> network;
  std::shared_ptr<VQOptions> options;
  std::shared_ptr<VQClient> client;
};

// The peers and engine clients as one part of a fixture: start() brings
// the peers up with short engine time-outs, stop() logs every client out and
// brings them down. Fixtures that need more hold further parts beside it.
class ClientWorld {
 public:
  void start() {
    velquo::VQTunables tunables;
    tunables.loginWaitMs = 3000;
    tunables.connectTimeoutMs = 1000;
    tunables.receiveStepUs = 10000;
    tunables.httpShortTimeoutMs = 3000;
    tunables.httpTimeoutMs = 3000;
    tunables.mucWaitMs = 3000;
    // Long enough for an answer on a loaded machine, short enough for the
    // tests that wait one out.
    tunables.sendConnectionWaitMs = 1000;
    tunables.sendAckWaitMs = 1000;
    tunables.sendAttempts = 1;
    for (int64_t* delay : {&tunables.reconnectShortBaseMs, &tunables.reconnectShortSpreadMs,
                           &tunables.reconnectMediumBaseMs, &tunables.reconnectMediumSpreadMs,
                           &tunables.reconnectLongBaseMs, &tunables.reconnectLongSpreadMs}) {
      *delay = kReconnectDelayMs;
    }
    velquo::VQTunables::set(tunables);
    for (const char* user : {"alice", "bob"}) peer_.addUser(user, kPassword);
    ASSERT_TRUE(peer_.start());
    server_.setTokenCheck(
        [this](const std::string& user, const std::string& token) { return peer_.tokenValid(user, token); });
    ASSERT_TRUE(server_.start());
  }

  void stop() {
    // The engine is stopped before it is destroyed.
    for (auto& entry : clients_) {
      if (entry.client->isLoggedIn()) entry.client->logout(false);
    }
    clients_.clear();
    server_.stop();
    peer_.stop();
  }

  // Options of their own for the named client: its work folder and defaults
  // file (by default <name>.defaults) under the home, and the local peers as
  // a private deployment.
  std::shared_ptr<VQOptions> makeOptions(const std::string& name, const std::string& defaultsFile = "") {
    auto defaults = std::make_shared<foundation::UserDefaults>(
        environment_.home() + "/" + (defaultsFile.empty() ? name + ".defaults" : defaultsFile));
    auto options = std::make_shared<VQOptions>(kAppkey, defaults);
    const std::string workPath = environment_.home() + "/" + name;
    foundation::FileManager::createDirectoryAtPath(workPath);
    options->setWorkPath(workPath);
    options->setEnableDnsConfig(false);
    options->setChatServer("127.0.0.1");
    options->setChatPort(server_.port());
    options->setRestServer("127.0.0.1:" + std::to_string(peer_.port()));
    options->setUsingHttps(false);
    return options;
  }

  // A started client on a reachable network.
  TestClient& startClient(const std::string& name, std::shared_ptr<VQOptions> options = nullptr) {
    TestClient entry;
    entry.network = std::make_shared<net::ManualReachabilitySource>();
    entry.network->set(net::NetworkType::WiFi);
    entry.options = options ? std::move(options) : makeOptions(name);
    entry.client = std::make_shared<VQClient>(entry.network);
    EXPECT_EQ(entry.client->initializeSDKWithOptions(entry.options), nullptr);
    clients_.push_back(std::move(entry));
    return clients_.back();
  }

  TestClient& loggedIn(const std::string& name) {
    TestClient& entry = startClient(name);
    EXPECT_EQ(entry.client->loginWithUsername(name, kPassword), nullptr);
    return entry;
  }

  // True once `user` has joined `room`: the server counts it in and its
  // client, the join answered, has asked for the room's details. Only then
  // may a test move virtual time: a move past the engine's room wait while
  // the answer is still on its way ends the join on the client, though the
  // server counts it in.
  bool joined(const std::string& room, const std::string& user) const {
    const auto muc = server_.muc(room);
    if (!muc || muc->members.count(user) == 0) return false;
    const std::string details = "/chatrooms/" + room;
    const std::string bearer = "Bearer ";
    for (const auto& request : peer_.requests()) {
      const std::string authorization = request.header("authorization");
      if (!request.path.ends_with(details) || authorization.rfind(bearer, 0) != 0) continue;
      if (peer_.tokenValid(user, authorization.substr(bearer.size()))) return true;
    }
    return false;
  }

  supporttest::TestEnvironment environment_;
  peers::RestPeer peer_;
  msgserver::MsgServer server_;
  std::deque<TestClient> clients_;
};

// The fixture of the tests that need only the peers and engine clients.
class ClientEnvironment : public ::testing::Test, protected ClientWorld {
 protected:
  void SetUp() override { ClientWorld::start(); }
  void TearDown() override { ClientWorld::stop(); }
};

}  // namespace vqsdk::clienttest
