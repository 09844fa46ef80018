// End-to-end tests of the session manager against the local REST peer and
// the local messaging server: login, logout, the reconnect policy and pings.
#include "engine/protocol/generated/msync.pb.h"
#include "engine/session/VQSessionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimer.h"
#include "tests/engine/session/SessionEnvironment.h"

namespace velquo::enginetest {
namespace {

using msgserver::MsgServer;
using Events = std::vector<std::string>;

// A short real wait for something that must not happen.
constexpr int kQuietMs = 100;
// How long the receive loop may take to notice a passed answer watch before a
// test takes it that the watch started after the clock moved.
constexpr supporttest::Limit kWatchNoticeLimit{1000};

double secondsOf(int64_t milliseconds) { return static_cast<double>(milliseconds) / 1000.0; }

// Counts the engine log lines that hold a text. A logout the session makes
// on its own (a server notice, a refused token) tells the listeners before
// it runs, so its end is seen by the line it logs last.
class LogLineCounter : public VQLogCallbackInterface {
 public:
  explicit LogLineCounter(std::string text) : text_(std::move(text)) { VQLog::getInstance().addLogCallback(this); }
  ~LogLineCounter() override { VQLog::getInstance().removeLogCallback(this); }
  LogLineCounter(const LogLineCounter&) = delete;
  LogLineCounter& operator=(const LogLineCounter&) = delete;

  void onLogData(const std::string& line) override {
    if (line.find(text_) == std::string::npos) return;
    std::lock_guard lock(mutex_);
    ++count_;
    changes_.notify();
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  bool waitForCount(int wanted) {
    return changes_.waitUntil([&] { return count() >= wanted; });
  }

 private:
  const std::string text_;
  mutable std::mutex mutex_;
  supporttest::Changes changes_;
  int count_ = 0;
};

bool endsWithConnect(const Events& events, size_t atLeast) {
  return events.size() >= atLeast && events.back() == "connect";
}

size_t loginFrames(const MsgServer& server) {
  size_t count = 0;
  for (const auto& received : server.received()) {
    if (received.frame->command() == pb::MSync::PROVISION) ++count;
  }
  return count;
}

class SessionManagerTest : public SessionEnvironment {
 protected:
  void SetUp() override {
    SessionEnvironment::SetUp();
    configManager_ = makeConfigManager();
    session_ = std::make_shared<VQSessionManager>(configManager_);
    session_->addConnectionListener(&recorder_);
  }

  void TearDown() override {
    session_.reset();
    SessionEnvironment::TearDown();
  }

  void loginAlice() {
    const auto connects = [](const Events& events) { return std::count(events.begin(), events.end(), "connect"); };
    const auto before = connects(recorder_.events());
    ASSERT_EQ(session_->login("alice", kPassword)->code, VQError::NO_ERROR);
    ASSERT_TRUE(recorder_.waitFor([&](const Events& events) { return connects(events) > before; }));
  }

  // True when no new login reaches the server for a short while.
  bool noNewLogin(MsgServer& server, size_t logins) {
    return !server.waitUntil([&] { return loginFrames(server) > logins; }, kQuietMs);
  }

  // Once a login's wait for the server's answer is under way, moves the
  // clock by the login wait, which is all that can end it.
  bool passLoginWait() {
    return supporttest::advanceOnceWaiting(environment_.clock(), secondsOf(VQTunables::current().loginWaitMs));
  }

  // Runs a login on a thread of its own against a server that never
  // answers; once the server accepted its connection, only the clock moving
  // by the login wait ends the login. Answers the login's code.
  int codeAfterLoginWait(SilentServer& silent, const std::function<std::shared_ptr<VQError>()>& login) {
    const int accepted = silent.accepted();
    auto answer = std::async(std::launch::async, [&login] { return login()->code; });
    EXPECT_TRUE(silent.waitForAccepted(accepted + 1));
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_TRUE(passLoginWait());
    return answer.get();
  }

  LogLineCounter logoutsCompleted_{"logout complete"};
  std::shared_ptr<VQConfigManager> configManager_;
  std::shared_ptr<VQSessionManager> session_;
};

TEST_F(SessionManagerTest, LoginWithAFreshTokenConnectsThroughTheServerList) {
  const auto error = session_->login("alice", kPassword);

  EXPECT_EQ(error->code, VQError::NO_ERROR);
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedIn);
  EXPECT_EQ(session_->connectState(), VQSessionManager::kConnected);
  EXPECT_EQ(peer_.requestsTo("/org/app/token").size(), 1u);
  EXPECT_FALSE(peer_.requestsTo("/velquo/server.json").empty());
  EXPECT_TRUE(server_.online("alice"));
  ASSERT_TRUE(recorder_.waitForCount(1));
  EXPECT_EQ(recorder_.events(), Events{"connect"});
  EXPECT_EQ(configManager_->loginUserName(), "alice");
}

// Regression: one log-in gave two "connected" notifications. The login
// returned before the connect state read connected, and the client's network
// check that follows every login took the connection for lost and connected
// again.
TEST_F(SessionManagerTest, EachLoginConnectsOnceAndTellsConnectedOnce) {
  constexpr int kLogins = 20;
  const auto connectsIn = [](const Events& events) { return std::count(events.begin(), events.end(), "connect"); };
  for (int i = 1; i <= kLogins; ++i) {
    ASSERT_EQ(session_->login("alice", kPassword)->code, VQError::NO_ERROR);
    EXPECT_EQ(session_->connectState(), VQSessionManager::kConnected);
    session_->onNetworkChanged(1);  // as the client does after a login
    ASSERT_TRUE(recorder_.waitFor([&](const Events& events) { return connectsIn(events) >= i; }));
    session_->logout();
  }
  EXPECT_TRUE(noNewLogin(server_, kLogins));
  EXPECT_EQ(loginFrames(server_), size_t{kLogins});
  std::promise<void> drained;
  session_->callbackThread()->addTask([&drained] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(connectsIn(recorder_.events()), kLogins);
}

TEST_F(SessionManagerTest, RefusedLoginsAnswerTheirCodeAndStayLoggedOut) {
  struct Case {
    const char* appKey;
    const char* user;
    const char* password;
    int code;
    bool asksServers;
  };
  const Case cases[] = {
      {"org#app", "alice", "wrong", VQError::USER_AUTHENTICATION_FAILED, true},
      {"org#app", "carol", kPassword, VQError::USER_NOT_FOUND, true},
      {"#app", "alice", kPassword, VQError::INVALID_APP_KEY, false},
      {"orgapp", "alice", kPassword, VQError::INVALID_APP_KEY, false},
      {"org#app", "al ice", kPassword, VQError::INVALID_USER_NAME, false},
      {"org#app", "", kPassword, VQError::INVALID_USER_NAME, false},
      {"org#app", "alice", "", VQError::INVALID_PASSWORD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appKey) + " " + c.user + " " + c.password);
    options_->appKey = c.appKey;
    peer_.clearRequests();
    EXPECT_EQ(session_->login(c.user, c.password)->code, c.code);
    EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
    EXPECT_EQ(peer_.requests().empty(), !c.asksServers);
  }
  EXPECT_EQ(loginFrames(server_), 0u);
}

TEST_F(SessionManagerTest, UnreachableServerFailsTheLoginWithoutRetrying) {
  useImServers({closedPort()});

  EXPECT_EQ(session_->login("alice", kPassword)->code, VQError::SERVER_NOT_REACHABLE);
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);

  // A login that works afterwards is the marker: its connect event comes
  // after anything the failed login still had on its way to the listeners,
  // and the server sees this login alone.
  useImServers({server_.port()});
  loginAlice();
  EXPECT_EQ(recorder_.events(), Events{"connect"});
  EXPECT_EQ(loginFrames(server_), 1u);
}

TEST_F(SessionManagerTest, ServerThatNeverAnswersTimesTheLoginOut) {
  SilentServer silent;
  useImServers({silent.port()});

  EXPECT_EQ(codeAfterLoginWait(silent, [this] { return session_->login("alice", kPassword); }),
            VQError::SERVER_TIMEOUT);
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
  EXPECT_EQ(silent.accepted(), 1);
}

TEST_F(SessionManagerTest, SecondLoginWhileLoggedIn) {
  loginAlice();

  EXPECT_EQ(session_->login("bob", kPassword)->code, VQError::USER_ALREADY_LOGIN);
  EXPECT_EQ(session_->login("alice", kPassword)->code, VQError::NO_ERROR);
  EXPECT_EQ(loginFrames(server_), 1u);
  EXPECT_TRUE(server_.online("alice"));
}

TEST_F(SessionManagerTest, ServerRestartIsFollowedByReconnectionAndListenersHearEachChange) {
  loginAlice();
  const int port = server_.port();

  server_.stop();
  ASSERT_TRUE(passReconnectDelay());
  ASSERT_TRUE(recorder_.waitForCount(3));
  ASSERT_TRUE(startServer(server_, port));
  ASSERT_TRUE(passReconnectDelay());
  ASSERT_TRUE(recorder_.waitForCount(4));

  // Lost by the peer's close (303), then refused while the server was down
  // (300, next server), then connected and logged in again.
  EXPECT_EQ(recorder_.events(), (Events{"connect", "disconnect:303", "disconnect:300", "connect"}));
  EXPECT_TRUE(server_.waitUntil([this] { return server_.online("alice"); }, kEventWaitMs));
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedIn);
  EXPECT_EQ(session_->connectState(), VQSessionManager::kConnected);
}

TEST_F(SessionManagerTest, LostConnectionMovesToTheNextServer) {
  MsgServer second;
  ASSERT_TRUE(startServer(second));
  useImServers({server_.port(), second.port()});
  loginAlice();
  // The list is shuffled when read: whichever server took the login goes away.
  MsgServer& first = server_.online("alice") ? server_ : second;
  MsgServer& other = &first == &server_ ? second : server_;

  first.stop();

  // Each attempt after a delay is told: refused ones (first the same server,
  // then the next in a list read again) until the other server takes it.
  ASSERT_TRUE(recorder_.waitForCount(2));
  constexpr size_t kMostEvents = 5;
  for (size_t told = 2; recorder_.events().back() != "connect" && told < kMostEvents; ++told) {
    ASSERT_TRUE(passReconnectDelay());
    ASSERT_TRUE(recorder_.waitForCount(told + 1));
  }
  const Events events = recorder_.events();
  EXPECT_EQ(events[1], "disconnect:303");
  EXPECT_EQ(events.back(), "connect");
  for (size_t i = 2; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], "disconnect:300") << i;
  EXPECT_TRUE(other.waitUntil([&] { return other.online("alice"); }, kEventWaitMs));
  second.stop();
}

TEST_F(SessionManagerTest, ExhaustedServerListDelaysAndAsksAgainUntilAServerIsBack) {
  constexpr int kFailedLists = 3;
  loginAlice();
  const int port = server_.port();
  const size_t lists = peer_.requestsTo("/velquo/server.json").size();
  // Each refused reconnect asks for the next server; with the list used up
  // the document is downloaded again, and while that fails no connect is
  // made: the countdown ends in another server selection.
  for (int i = 0; i < kFailedLists * VQDNSManager::kDownloadAttempts; ++i) {
    peer_.script("/velquo/server.json", peers::RestReply(500, ""));
  }

  server_.stop();
  ASSERT_TRUE(passReconnectDelay());
  for (int failed = 1; failed <= kFailedLists; ++failed) {
    ASSERT_TRUE(peer_.waitForRequestsTo("/velquo/server.json", lists + failed * VQDNSManager::kDownloadAttempts,
                                        kEventWaitMs));
    ASSERT_TRUE(passReconnectDelay());
  }
  ASSERT_TRUE(peer_.waitForRequestsTo("/velquo/server.json", lists + kFailedLists * VQDNSManager::kDownloadAttempts + 1,
                                      kEventWaitMs));
  ASSERT_TRUE(startServer(server_, port));
  ASSERT_TRUE(passReconnectDelay());

  // One refused connect, then none until the list came back.
  ASSERT_TRUE(recorder_.waitForCount(4));
  EXPECT_EQ(recorder_.events(), (Events{"connect", "disconnect:303", "disconnect:300", "connect"}));
  EXPECT_TRUE(server_.waitUntil([this] { return server_.online("alice"); }, kEventWaitMs));
}

TEST_F(SessionManagerTest, RefusedReconnectionRenewsTheToken) {
  loginAlice();
  ASSERT_EQ(peer_.tokensIssued(), 1);
  peer_.revokeTokens();

  server_.closeUser("alice");
  ASSERT_TRUE(passReconnectDelay());
  ASSERT_TRUE(recorder_.waitForCount(3));
  ASSERT_TRUE(passReconnectDelay());

  ASSERT_TRUE(recorder_.waitForCount(4));
  EXPECT_EQ(recorder_.events(), (Events{"connect", "disconnect:303", "disconnect:202", "connect"}));
  EXPECT_EQ(peer_.tokensIssued(), 2);
  EXPECT_TRUE(server_.waitUntil([this] { return server_.online("alice"); }, kEventWaitMs));
}

TEST_F(SessionManagerTest, RefusedTokenRenewalLogsOut) {
  loginAlice();
  peer_.revokeTokens();
  peer_.script("/org/app/token", peers::RestReply(400, "{\"error\":\"invalid_grant\"}"));

  server_.closeUser("alice");
  ASSERT_TRUE(passReconnectDelay());

  ASSERT_TRUE(recorder_.waitForCount(4));
  EXPECT_EQ(recorder_.events(), (Events{"connect", "disconnect:303", "disconnect:202", "disconnect:202"}));
  ASSERT_TRUE(logoutsCompleted_.waitForCount(1));
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
  EXPECT_EQ(configManager_->loginUserName(), "");
}

// One notice per server: the server drops a notice from its queue only when
// the client's close confirms it was read, and a client closing on a notice
// may reset the connection instead, so a second log-in to the same server can
// read the first notice again.
struct ServerNotice {
  int operation;
  const char* event;
};

class ServerNoticeTest : public SessionManagerTest, public ::testing::WithParamInterface<ServerNotice> {};

TEST_P(ServerNoticeTest, EndsTheSessionWithoutReconnecting) {
  const ServerNotice notice = GetParam();
  loginAlice();

  server_.sendStatistic("alice", notice.operation);

  ASSERT_TRUE(recorder_.waitForCount(2));
  EXPECT_EQ(recorder_.events()[1], notice.event);
  ASSERT_TRUE(logoutsCompleted_.waitForCount(1));
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
  EXPECT_TRUE(noNewLogin(server_, 1));
}

INSTANTIATE_TEST_SUITE_P(RemovedAndOtherDevice, ServerNoticeTest,
                         ::testing::Values(ServerNotice{1, "disconnect:207"}, ServerNotice{2, "disconnect:206"}));

TEST_F(SessionManagerTest, NetworkLossClosesAndItsReturnReconnectsAtOnce) {
  loginAlice();

  // Between two reachable kinds while connected: nothing to do.
  session_->onNetworkChanged(2);
  EXPECT_TRUE(noNewLogin(server_, 1));

  session_->onNetworkChanged(0);
  ASSERT_TRUE(recorder_.waitForCount(2));
  EXPECT_EQ(recorder_.events()[1], "disconnect:2");
  EXPECT_TRUE(server_.waitUntil([this] { return !server_.online("alice"); }, kEventWaitMs));
  EXPECT_TRUE(noNewLogin(server_, 1));
  EXPECT_EQ(session_->networkType(), 0);

  session_->onNetworkChanged(1);
  ASSERT_TRUE(recorder_.waitFor([](const Events& events) { return endsWithConnect(events, 3); }));
  EXPECT_TRUE(server_.waitUntil([this] { return server_.online("alice"); }, kEventWaitMs));
}

TEST_F(SessionManagerTest, LogoutWhileLoggedInThenAnotherUserLogsIn) {
  loginAlice();

  session_->logout();

  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
  EXPECT_EQ(configManager_->loginUserName(), "");
  EXPECT_TRUE(server_.waitUntil([this] { return !server_.online("alice"); }, kEventWaitMs));
  EXPECT_EQ(recorder_.events(), Events{"connect"});

  EXPECT_EQ(session_->login("bob", kPassword)->code, VQError::NO_ERROR);
  EXPECT_TRUE(server_.online("bob"));
  ASSERT_TRUE(recorder_.waitForCount(2));
  EXPECT_EQ(configManager_->loginUserName(), "bob");
}

// Regression: a logout queued its disconnect behind the read step in
// progress, and the next login's connect behind that, so a login right after
// a logout waited out the rest of the step (a second by default). With a read
// step far longer than the login wait, every such login still succeeds.
TEST_F(SessionManagerTest, LoginRightAfterLogoutDoesNotWaitOutTheReadStep) {
  constexpr int64_t kReadStepUs = 10000000;
  constexpr int kLogins = 5;
  VQTunables tunables = VQTunables::current();
  tunables.receiveStepUs = kReadStepUs;
  VQTunables::set(tunables);
  for (int i = 1; i <= kLogins; ++i) {
    loginAlice();
    // Once the answer to the login's first read is heard, the next read step
    // is waiting with nothing to read when the logout comes.
    ASSERT_TRUE(recorder_.waitForPongs(i));
    session_->logout();
  }
  loginAlice();
  EXPECT_EQ(session_->connectState(), VQSessionManager::kConnected);
}

TEST_F(SessionManagerTest, LogoutWaitsForALoginInProgress) {
  SilentServer silent;
  useImServers({silent.port()});
  auto answered = std::async(std::launch::async, [this] { return session_->login("alice", kPassword)->code; });
  // The login is connecting once the server accepted its connection.
  EXPECT_TRUE(silent.waitForAccepted(1));

  // The logout waits for the login, which only the clock can end.
  auto loggedOut = std::async(std::launch::async, [this] { session_->logout(); });
  EXPECT_EQ(loggedOut.wait_for(std::chrono::milliseconds(kQuietMs)), std::future_status::timeout);
  EXPECT_TRUE(passLoginWait());
  loggedOut.get();
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);

  // The login ran out its wait uncut, and left the state logged out.
  EXPECT_EQ(answered.get(), VQError::SERVER_TIMEOUT);
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
}

TEST_F(SessionManagerTest, AutomaticLoginWithoutAnswerIsWatchedAndLogoutEndsTheConnecting) {
  SilentServer silent;
  useImServers({silent.port()});
  ASSERT_EQ(codeAfterLoginWait(silent, [this] { return session_->login("alice", kPassword); }),
            VQError::SERVER_TIMEOUT);

  // The automatic login waits as long, and answers success all the same.
  EXPECT_EQ(codeAfterLoginWait(silent, [this] { return session_->autoLogin("alice", kPassword); }),
            VQError::NO_ERROR);
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedIn);
  EXPECT_EQ(session_->connectState(), VQSessionManager::kConnecting);

  // The connection never finishes its login: past the watch the receive loop
  // reconnects, after the reconnect delay. The watch starts when the
  // connection's first read step ends, which nothing outside shows; should
  // that step end only after the clock moved, the watch runs from there and
  // a second move passes it.
  const int accepted = silent.accepted();
  for (int move = 0; move < 2; ++move) {
    environment_.clock().advance(secondsOf(VQTunables::current().connectAnswerWatchMs) + 1.0);
    if (passReconnectDelay(move == 0 ? kWatchNoticeLimit : supporttest::kLocalEventLimit)) break;
  }
  EXPECT_TRUE(silent.waitForAccepted(accepted + 1));

  session_->logout();
  EXPECT_EQ(session_->loginState(), VQSessionManager::kLoggedOut);
  // The connection is marked disconnected before its socket closes.
  EXPECT_TRUE(silent.waitUntilAllClosed());
  EXPECT_EQ(session_->connectState(), VQSessionManager::kDisconnected);
}

TEST_F(SessionManagerTest, PingsOnTheIntervalReachTheServerAndTheirPongsTheListeners) {
  constexpr int kPings = 3;
  constexpr int kIntervalMs = 20;
  VQTunables tunables = VQTunables::current();
  tunables.pingIntervalMs = kIntervalMs;
  VQTunables::set(tunables);
  loginAlice();
  ASSERT_TRUE(recorder_.waitForPongs(1));  // the answer to the login's first read
  const size_t reads = framesFrom(server_, "alice", pb::MSync::UNREAD);
  session_->pingWaits()->registerWait(VQSessionManager::kPingPongIdentifier);

  // What the client interface's heartbeat timer does.
  std::atomic<int> sent{0};
  VQTimer timer(0, nullptr);
  VQTimer::Callback tick = [&](VQTimer::Result result) {
    if (result != VQTimer::kElapsed) return;
    session_->sendPing();
    if (++sent < kPings) timer.start(static_cast<int>(VQTunables::current().pingIntervalMs), tick);
  };
  timer.start(static_cast<int>(VQTunables::current().pingIntervalMs), tick);

  // Each ping goes once the interval passed; its pong comes before the
  // next interval is let pass, so each move meets the countdown it is for.
  for (int ping = 1; ping <= kPings; ++ping) {
    ASSERT_TRUE(
        supporttest::advanceOnceWaiting(environment_.clock(), secondsOf(VQTunables::current().pingIntervalMs)));
    ASSERT_TRUE(recorder_.waitForPongs(1 + ping));
  }
  // Notified at the first pong already, the wait answers at once.
  EXPECT_EQ(session_->pingWaits()->wait(VQSessionManager::kPingPongIdentifier, kEventWaitMs),
            VQSemaphoreTracker::kNotified);
  EXPECT_GE(framesFrom(server_, "alice", pb::MSync::UNREAD), reads + kPings);
}

TEST_F(SessionManagerTest, PingWhileDisconnectedSendsNothing) {
  session_->sendPing();
  EXPECT_EQ(server_.receivedCount(), 0u);
}

TEST_F(SessionManagerTest, RedirectReconnectsToTheGivenServer) {
  MsgServer second;
  ASSERT_TRUE(startServer(second));
  loginAlice();

  session_->onRedirect("", second.port());
  EXPECT_TRUE(noNewLogin(second, 0));

  session_->onRedirect("127.0.0.1", second.port());
  EXPECT_TRUE(second.waitUntil([&] { return second.online("alice"); }, kEventWaitMs));
  second.stop();
}

TEST(SessionPolicyTest, DisconnectReasonsMapToCodesAndActions) {
  struct Case {
    int reason;
    int code;
    bool updateServer;
  };
  const Case cases[] = {
      {1, 303, false},  {2, 303, false},  {3, 303, false},  {4, 300, true},  {5, 300, true},
      {6, 300, true},   {7, 300, false},  {8, 202, false},  {9, 300, false}, {10, 300, false},
      {11, 202, false}, {12, 207, false}, {13, 206, false},
  };
  for (const Case& c : cases) {
    const auto action = VQSessionManager::disconnectAction(c.reason);
    EXPECT_EQ(action.code, c.code) << c.reason;
    EXPECT_EQ(action.updateServer, c.updateServer) << c.reason;
  }
}

TEST(SessionPolicyTest, ReconnectDelaysGrowByTier) {
  struct Tier {
    int firstAttempt;
    int lastAttempt;
    int64_t minMs;
    int64_t maxMs;
  };
  const VQTunables defaults;
  for (const Tier& tier : {Tier{0, 3, 5000, 9999}, Tier{4, 8, 5000, 14999}, Tier{9, 12, 15000, 29999}}) {
    for (int attempt = tier.firstAttempt; attempt <= tier.lastAttempt; ++attempt) {
      for (int draw = 0; draw < 50; ++draw) {
        const int64_t delay = VQSessionManager::reconnectDelayMs(attempt, defaults);
        EXPECT_GE(delay, tier.minMs) << attempt;
        EXPECT_LE(delay, tier.maxMs) << attempt;
      }
    }
  }
}

}  // namespace
}  // namespace velquo::enginetest
