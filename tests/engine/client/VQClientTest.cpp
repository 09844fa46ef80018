// The client object end to end against the local peers: starting with an
// application key, registering, logging in and out, the automatic login of
// the next start, the heartbeat on the virtual clock, and the server ending
// the login because the user logged in elsewhere.
#include "engine/client/VQClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/client/VQClientTunables.h"
#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

class VQClientTest : public ClientEnvironment {
 protected:
  // Counts the heartbeat frames the server has had from one user since it started; the request a
  // connection makes by itself is among them.
  size_t unreadFramesFrom(const std::string& user) const {
    size_t count = 0;
    for (const auto& received : server_.received()) {
      if (received.user == user && received.frame->command() == velquo::pb::MSync::UNREAD) ++count;
    }
    return count;
  }
  // Frames of one command from anyone (a login's frame comes before its user
  // is known).
  size_t framesOf(int command) const {
    // The total covers all clients since the server started, so a test compares it with an earlier
    // reading.
    size_t count = 0;
    for (const auto& received : server_.received()) count += received.frame->command() == command ? 1 : 0;
    return count;
  }
};

TEST_F(VQClientTest, StartNeedsAnApplicationKeyOfTwoParts) {
  // The three keys have no text, no "#" and one "#" too many. A key needs exactly one, between its
  // two parts.
  for (const char* key : {"", "orgapp", "a#b#c"}) {
    auto options = std::make_shared<VQOptions>(key, std::make_shared<foundation::UserDefaults>(
                                                        environment_.home() + "/k.defaults"));
    // The client is made by hand because its start has to fail, and a new one is used for each key
    // so that no state carries over.
    const auto client = std::make_shared<VQClient>(std::make_shared<net::ManualReachabilitySource>());
    const auto error = client->initializeSDKWithOptions(options);
    ASSERT_TRUE(error) << key;
    EXPECT_EQ(error->code, 100);
    EXPECT_EQ(error->errorDescription, "App key is invalid");
    // A client whose start failed still answers a login, with error 1, before it looks at anything
    // on the network.
    EXPECT_EQ(client->loginWithUsername("alice", kPassword)->code, 1);
  }
}

TEST_F(VQClientTest, RegisterAndLoginCheckTheirArgumentsInOrder) {
  TestClient& entry = startClient("alice");
  // The first row has both a blank name and an empty password and must report the name, which
  // shows that the name is checked first. The second has only a bad password, made of a single
  // space. The third is valid and fails for want of a network.
  const struct {
    const char* name;
    const char* password;
    bool reachable;
    int code;
    const char* text;
  } cases[] = {
      {" \r\n", "", true, 101, "User name is illegal."},
      {"carol", " ", true, 102, "Password is illegal."},
      {"carol", kPassword, false, 2, "Network unavailable."},
  };
  for (const auto& entry2 : cases) {
    SCOPED_TRACE(entry2.code);
    entry.network->set(entry2.reachable ? net::NetworkType::WiFi : net::NetworkType::None);
    // Both calls are made before the loop body runs, since the list is built first. Registering
    // and logging in must refuse the same arguments with the same errors.
    for (const auto& error : {entry.client->registerWithUsername(entry2.name, entry2.password),
                              entry.client->loginWithUsername(entry2.name, entry2.password)}) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, entry2.code);
      EXPECT_EQ(error->errorDescription, entry2.text);
    }
  }
  // None of the refused calls may have reached the server, or carol would be known there.
  EXPECT_FALSE(peer_.hasUser("carol"));

  // The last row left the network off, so it has to be switched on before a call can succeed.
  entry.network->set(net::NetworkType::WiFi);
  // Spaces around the name are cut off, so the server knows the user as "carol". Registering
  // doesn't log the user in.
  EXPECT_EQ(entry.client->registerWithUsername(" carol ", kPassword), nullptr);
  EXPECT_TRUE(peer_.hasUser("carol"));
  EXPECT_FALSE(entry.client->isLoggedIn());
}

TEST_F(VQClientTest, LoginStoresTheCredentialsOnlyOnSuccess) {
  TestClient& entry = startClient("alice");
  // The failed login must leave nothing behind: no current user and no automatic login.
  const auto wrong = entry.client->loginWithUsername("alice", "wrong");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->code, 202);
  EXPECT_FALSE(entry.client->isAutoLogin());
  EXPECT_EQ(entry.client->currentUsername(), "");

  // The option has to be on before the login, for the password to be stored and the next start to
  // use it.
  entry.options->setIsAutoLogin(true);
  // The space and the line break are cut off, and the clean name is what the client reports from
  // then on.
  EXPECT_EQ(entry.client->loginWithUsername(" alice\n", kPassword), nullptr);
  EXPECT_TRUE(entry.client->isLoggedIn());
  EXPECT_TRUE(entry.client->isConnected());
  EXPECT_EQ(entry.client->currentUsername(), "alice");
  EXPECT_TRUE(entry.client->isAutoLogin());
  EXPECT_EQ(entry.options->userDefaults()->stringForKey(VQClientNames::kPasswordKey), kPassword);
  EXPECT_TRUE(entry.client->getUserToken(false).has_value());
}

TEST_F(VQClientTest, LoginFailsWhileTheMessagingServerIsDown) {
  const auto options = makeOptions("alice");
  server_.stop();
  TestClient& entry = startClient("alice", options);
  const auto error = entry.client->loginWithUsername("alice", kPassword);
  ASSERT_TRUE(error);
  // The exact code is left open; what matters is that the login fails and that no automatic login
  // is set up from it.
  EXPECT_NE(error->code, 0);
  EXPECT_FALSE(entry.client->isLoggedIn());
  EXPECT_FALSE(entry.client->isAutoLogin());
}

TEST_F(VQClientTest, NextStartLogsInByItselfAndTellsTheDelegates) {
  // The stored state as the app left it after a login: a copy of the first
  // run's defaults file, taken before that run logs out.
  const std::string nextRunDefaults = "next.defaults";
  {
    TestClient& first = startClient("alice");
    // With this option the login below writes what the next start needs into the defaults file.
    first.options->setIsAutoLogin(true);
    ASSERT_EQ(first.client->loginWithUsername("alice", kPassword), nullptr);
    ASSERT_TRUE(foundation::FileManager::copyItemAtPath(first.options->userDefaults()->filePath(),
                                                        environment_.home() + "/" + nextRunDefaults));
    // The first run logs out only after the copy, as a logout removes the stored login from its
    // own defaults.
    first.client->logout(false);
  }
  const auto options = makeOptions("alice", nextRunDefaults);
  auto events = std::make_shared<ClientEvents>();
  // The client is put together by hand so that the delegate can be added before initializing. The
  // automatic login begins with the start, and its events could be missed by a delegate added
  // later.
  TestClient entry;
  entry.network = std::make_shared<net::ManualReachabilitySource>();
  entry.network->set(net::NetworkType::WiFi);
  entry.options = options;
  entry.client = std::make_shared<VQClient>(entry.network);
  clients_.push_back(entry);
  entry.client->addDelegate(events);
  ASSERT_EQ(entry.client->initializeSDKWithOptions(options), nullptr);
  // The stored name is there as soon as the start returns, while the login itself is still to be
  // waited for.
  EXPECT_EQ(entry.client->currentUsername(), "alice");
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("autologin:0"); }));
  EXPECT_TRUE(entry.client->isLoggedIn());
  EXPECT_TRUE(server_.waitUntil([this] { return server_.online("alice"); }, kWaitMs));
}

TEST_F(VQClientTest, AutomaticLoginWithoutAStoredPasswordIsSwitchedOff) {
  auto options = makeOptions("alice");
  // The stored state has the flag and a name but no password, so the automatic login can't be
  // carried out.
  options->setIsAutoLogin(true);
  options->userDefaults()->setObject("alice", VQClientNames::kUsernameKey);
  auto events = std::make_shared<ClientEvents>();
  const auto client = std::make_shared<VQClient>(std::make_shared<net::ManualReachabilitySource>());
  client->addDelegate(events);
  // The start itself succeeds; the failed login is reported to the delegate afterwards, as error
  // 205.
  ASSERT_EQ(client->initializeSDKWithOptions(options), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("autologin:205"); }));
  // The flag and the name are both cleared, so the next start doesn't try the same hopeless login
  // again.
  EXPECT_FALSE(options->isAutoLogin());
  EXPECT_TRUE(options->userDefaults()->objectForKey(VQClientNames::kUsernameKey).isNull());
}

TEST_F(VQClientTest, LogoutForgetsTheUserAndTheStoredLogin) {
  TestClient& entry = loggedIn("alice");
  EXPECT_EQ(entry.client->logout(false), nullptr);
  EXPECT_FALSE(entry.client->isLoggedIn());
  EXPECT_EQ(entry.client->currentUsername(), "");
  EXPECT_FALSE(entry.client->isAutoLogin());
  EXPECT_TRUE(entry.options->userDefaults()->objectForKey(VQClientNames::kPasswordKey).isNull());
  // The server learns of the logout in its own time, so this is waited for, while the client's own
  // state is already cleared when the call returns.
  EXPECT_TRUE(server_.waitUntil([this] { return !server_.online("alice"); }, kWaitMs));
}

TEST_F(VQClientTest, AsyncLoginCallsItsBlockOnTheGlobalQueue) {
  TestClient& entry = startClient("alice");
  foundation::Watched<bool> succeeded{false};
  // It starts as true so that the check below can only pass if the block really ran and found
  // itself off the main thread.
  std::atomic<bool> onMain{true};
  entry.client->asyncLoginWithUsername("alice", kPassword, [&] {
    // The thread is noted before the flag is set; once the wait sees the flag, the value is there
    // to read.
    onMain = foundation::RunLoop::isMainThread();
    succeeded.set(true);
  }, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return succeeded.get(); }));
  EXPECT_FALSE(onMain);
  EXPECT_TRUE(entry.client->isLoggedIn());
}

TEST_F(VQClientTest, HeartbeatPingsTheServerEvery180SecondsOfClockTime) {
  TestClient& entry = loggedIn("alice");
  // The connected event starts the heartbeat on the main run loop.
  ASSERT_TRUE(supporttest::waitUntil([] { return foundation::RunLoop::main().pendingTimerCount() > 0; }));
  // The connect's own request for unread queues is counted before the clock
  // moves, or it could pass for the heartbeat.
  ASSERT_TRUE(server_.waitUntil([&] { return unreadFramesFrom("alice") >= 1; }, kWaitMs));
  const size_t before = unreadFramesFrom("alice");
  environment_.advance(VQClientTunables::current().pingIntervalSeconds);
  // Exactly one more frame is expected for one interval, counted from the reading taken just
  // before the clock moved.
  EXPECT_TRUE(server_.waitUntil([&] { return unreadFramesFrom("alice") == before + 1; }, kWaitMs));
  EXPECT_TRUE(entry.client->isConnected());
}

TEST_F(VQClientTest, LoginElsewhereTellsTheDelegateAndClearsTheStoredLogin) {
  TestClient& entry = startClient("alice");
  auto events = std::make_shared<ClientEvents>();
  entry.client->addDelegate(events);
  // Without this there would be no stored login whose removal could be checked at the end.
  entry.options->setIsAutoLogin(true);
  ASSERT_EQ(entry.client->loginWithUsername("alice", kPassword), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return events->has("state:0"); }));

  server_.sendStatistic("alice", 2);
  // The event and the cleared user name are separate effects, so both are awaited before the rest
  // is checked.
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return events->has("otherdevice") && entry.client->currentUsername().empty(); }));
  // The delegate is told about the other device only, not about a lost connection as well.
  EXPECT_FALSE(events->has("state:1"));
  EXPECT_FALSE(entry.client->isAutoLogin());
  EXPECT_TRUE(entry.options->userDefaults()->objectForKey(VQClientNames::kUsernameKey).isNull());
}

// A server that lets a user log in on one device at a time: the second
// phone's login ends the first's, and a phone reconnecting after its
// connection dropped ends nobody's.
TEST_F(VQClientTest, ALoginOnAnotherPhoneEndsTheFirstPhonesLogin) {
  // The server has to be told this before the first login, so that the rule holds for both.
  server_.setOneLoginPerUser(true);
  TestClient& first = startClient("alice");
  auto firstEvents = std::make_shared<ClientEvents>();
  first.client->addDelegate(firstEvents);
  ASSERT_EQ(first.client->loginWithUsername("alice", kPassword), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return firstEvents->has("state:0"); }));

  // The other name gives the second phone a client of its own; both phones log in as the same
  // user, alice.
  TestClient& second = startClient("alice-second-phone");
  auto secondEvents = std::make_shared<ClientEvents>();
  second.client->addDelegate(secondEvents);
  ASSERT_EQ(second.client->loginWithUsername("alice", kPassword), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return firstEvents->has("otherdevice"); }));
  EXPECT_TRUE(first.client->currentUsername().empty());

  // Only the connection is dropped here; the login of the second phone stays valid.
  server_.closeUser("alice");
  ASSERT_TRUE(supporttest::waitUntil([&] { return secondEvents->has("state:1"); }));
  // Moving the clock by the longest delay makes the reconnect due whichever shorter delay was
  // chosen.
  ASSERT_TRUE(supporttest::advanceOnceWaiting(environment_.clock(), kLongestReconnectDelaySeconds));
  ASSERT_TRUE(server_.waitUntil([&] { return server_.online("alice"); }, kWaitMs)) << "the second phone reconnects";
  ASSERT_TRUE(supporttest::waitUntil([&] { return second.client->isConnected(); }));
  // A reconnect must not count as a new login, or the phone would end its own.
  EXPECT_FALSE(secondEvents->has("otherdevice"));
  EXPECT_EQ(second.client->currentUsername(), "alice");
}

// The application's background tasks, ended by the test.
class FakeApplication : public VQBackgroundTaskHost {
 public:
  // The ids are counted up from 1, so the ended list can be compared with known numbers. Only the
  // newest expiration is kept, as one task runs at a time in the test.
  uint64_t beginBackgroundTask(std::function<void()> expiration) override {
    expiration_ = std::move(expiration);
    return ++begun;
  }
  void endBackgroundTask(uint64_t taskId) override { ended.push_back(taskId); }
  // A task must have been begun before this is called, since an empty function would throw.
  void expire() { expiration_(); }

  uint64_t begun = 0;
  std::vector<uint64_t> ended;

 private:
  std::function<void()> expiration_;
};

TEST_F(VQClientTest, BackgroundTaskKeepsTheConnectionAndAnExpiredOneReconnectsOnReturn) {
  TestClient& entry = startClient("alice");
  FakeApplication application;
  entry.client->applicationDidEnterBackground(application);
  entry.client->applicationWillEnterForeground(application);
  EXPECT_EQ(application.begun, 0u);  // not logged in: nothing to keep

  // From here on there is a connection to keep: going to the background begins task 1, and coming
  // back ends it.
  ASSERT_EQ(entry.client->loginWithUsername("alice", kPassword), nullptr);
  entry.client->applicationDidEnterBackground(application);
  entry.client->applicationWillEnterForeground(application);
  EXPECT_EQ(application.ended, std::vector<uint64_t>{1});

  entry.client->applicationDidEnterBackground(application);
  // The system's time runs out while the application is still in the background; the client must
  // end task 2 itself at that moment, not on return.
  application.expire();
  EXPECT_EQ(application.ended, (std::vector<uint64_t>{1, 2}));
  // The login has already sent such a frame, so the number is read just before the return; only a
  // new connection can raise it.
  const size_t connects = framesOf(velquo::pb::MSync::PROVISION);
  entry.client->applicationWillEnterForeground(application);
  // The reconnect isn't made at once but after this delay, so the virtual clock has to be moved
  // before the server can see it.
  environment_.advance(VQClientTunables::current().foregroundReconnectDelaySeconds);
  EXPECT_TRUE(server_.waitUntil([&] { return framesOf(velquo::pb::MSync::PROVISION) > connects; }, kWaitMs));
}

}  // namespace
}  // namespace vqsdk::clienttest
