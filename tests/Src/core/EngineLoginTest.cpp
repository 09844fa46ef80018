// The login session driving the real messaging engine: a messaging session
// over the client interface, logged in against the local messaging server
// and REST peer with the account's engine name and password.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/client/VQClient.h"
#include "engine/runtime/VQTunables.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/Reachability.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/support/Wait.h"

namespace appservices {
namespace {

// The part before the # and the part after it become the first two path segments at the REST peer,
// as in /org/app/devices.
constexpr char kAppkey[] = "org#app";

// The smallest messaging session over the engine's client interface that
// keeps the interface's contract: log-in and log-out run one at a time in the
// order asked, on a queue of their own, and report on the main queue; from a
// log-out on, the engine no longer counts as logged in.
class EngineSession : public MessagingSession {
 public:
  explicit EngineSession(std::shared_ptr<vqsdk::VQClient> client) : client_(std::move(client)) {}
  void handleWhenAppLaunch() override { UserManager::sharedInstance()->loginToZQIsNeedRetryWhenFailed(false, nullptr); }
  // A log-out that is still queued counts as done: the client may go on saying it is logged in
  // until the queue reaches the log-out, but callers already get false.
  bool isInLogin() const override { return *pendingLogouts_ == 0 && client_->isLoggedIn(); }
  void loginWithUserName(const std::string& userName, const std::string& password, bool, LoginBlock block) override {
    // The task holds its own reference to the client, so it can finish after the session object
    // has gone. A null result from the client means success.
    queue_->async([client = client_, userName, password, block] {
      const bool success = client->loginWithUsername(userName, password) == nullptr;
      foundation::DispatchQueue::main()->async([block, success] {
        if (block) block(success);
      });
    });
  }
  void logoutAction() override {
    // Raised on the caller's side before the task is queued, so isInLogin() is false from this
    // call on. The task lowers it again once the client's log-out has returned.
    ++*pendingLogouts_;
    queue_->async([client = client_, pending = pendingLogouts_] {
      client->logout(true);
      --*pending;
    });
  }

 private:
  std::shared_ptr<vqsdk::VQClient> client_;
  // Shared with the queued tasks, which may still lower it after the session has been destroyed.
  std::shared_ptr<std::atomic<int>> pendingLogouts_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<foundation::DispatchQueue> queue_ = foundation::DispatchQueue::createSerial("test.engine.session");
};

class EngineLoginTest : public AppServicesTest {
 protected:
  void SetUp() override {
    AppServicesTest::SetUp();
    // Short waits, so that a failing connection ends within seconds. They are set before the
    // client is created and initialised.
    velquo::VQTunables tunables;
    tunables.loginWaitMs = 3000;
    tunables.connectTimeoutMs = 1000;
    tunables.receiveStepUs = 10000;
    tunables.httpShortTimeoutMs = 3000;
    tunables.httpTimeoutMs = 3000;
    velquo::VQTunables::set(tunables);
    rest.addUser("alice", "secret");
    rest.addUser("bob", "secret");
    ASSERT_TRUE(rest.start());
    // The messaging server asks the REST peer whether a token is valid, so an engine log-in has to
    // pass through both servers.
    messaging.setTokenCheck([this](const std::string& user, const std::string& token) {
      return rest.tokenValid(user, token);
    });
    ASSERT_TRUE(messaging.start());

    auto defaults = std::make_shared<foundation::UserDefaults>(harness.environment().home() + "/engine.defaults");
    auto options = std::make_shared<vqsdk::VQOptions>(kAppkey, defaults);
    const std::string workPath = harness.environment().home() + "/engine";
    foundation::FileManager::createDirectoryAtPath(workPath);
    options->setWorkPath(workPath);
    options->setEnableDnsConfig(false);
    options->setChatServer("127.0.0.1");
    // Both ports are read after their servers have started.
    options->setChatPort(messaging.port());
    options->setRestServer("127.0.0.1:" + std::to_string(rest.port()));
    options->setUsingHttps(false);
    network->set(net::NetworkType::WiFi);
    client = std::make_shared<vqsdk::VQClient>(network);
    ASSERT_EQ(client->initializeSDKWithOptions(options), nullptr);
    SharedInstance<MessagingSession>::set(std::make_shared<EngineSession>(client));
  }

  void TearDown() override {
    // The order matters: the log-out happens while both servers still run, the services drop their
    // session and with it their hold on the client, then the client goes, and the servers stop
    // last.
    if (client->isLoggedIn()) client->logout(false);
    AppServicesTest::TearDown();  // the engine session goes with the other services
    client.reset();
    messaging.stop();
    rest.stop();
  }

  // An app account whose engine name and password match the user alice registered at the REST
  // peer. The app's id, such as 1001, is separate from the engine name.
  static foundation::Value engineAccount(const std::string& id) {
    foundation::Value user = userDic(id, "Alice");
    user.setObject("alice", "zq_username");
    user.setObject("secret", "zq_password");
    return user;
  }

  // Declared before the messaging server, whose token check calls into it, so it is destroyed
  // after that server.
  peers::RestPeer rest;
  msgserver::MsgServer messaging;
  std::shared_ptr<net::ManualReachabilitySource> network = std::make_shared<net::ManualReachabilitySource>();
  std::shared_ptr<vqsdk::VQClient> client;
};

TEST_F(EngineLoginTest, PhoneLoginLogsTheEngineInAndLogoutOut) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(engineAccount("1001"))));
  // The app's log-in can be over before the engine's, which runs on the session's own queue, so
  // the engine's state is polled.
  ASSERT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "alice"; }));
  EXPECT_EQ(accountRows()[0]["zq_username"].stringValue(), "alice");

  session()->logout();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !client->isLoggedIn(); }));
  EXPECT_EQ(session()->loginUser(), nullptr);
}

TEST_F(EngineLoginTest, RelaunchLogsTheRestoredAccountIntoTheEngine) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(engineAccount("1001"))));
  ASSERT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "alice"; }));
  // Logs out at the client directly, leaving the app's stored account in place.
  // session()->logout() would have cleared the user that the relaunch is to restore.
  ASSERT_EQ(client->logout(false), nullptr);

  // A fresh UserManager stands for the new process; the launch call then has to log in from what
  // was stored.
  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  SharedInstance<MessagingSession>::get()->handleWhenAppLaunch();
  EXPECT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "alice"; }));
}

TEST_F(EngineLoginTest, DeviceTokenIsBoundToTheLoggedInAccountFromTheGlobalQueue) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(engineAccount("1001"))));
  ASSERT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "alice"; }));
  auto router = std::make_shared<PushManager>(push, client, kPushKey);
  SharedInstance<PushManager>::set(router);
  // Drops the requests made by the log-in, so the single one counted below comes from the token
  // registration.
  rest.clearRequests();

  const foundation::Data token{0xab, 0xcd, 0x01};
  router->handleWhenDidRegisterForRemoteNotificationsWithDeviceToken(token);
  EXPECT_EQ(push->deviceTokens(), std::vector<foundation::Data>{token});
  // The push side has the token as soon as the handler returns, but the request to the REST peer
  // is made on another queue and has to be waited for.
  ASSERT_TRUE(supporttest::waitUntil([&] { return rest.requestsTo("/org/app/devices").size() == 1; }));
}

TEST_F(EngineLoginTest, LogoutFollowedAtOnceByLoginEndsWithTheNewAccountInTheEngine) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(engineAccount("1001"))));
  ASSERT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "alice"; }));

  // No wait follows, so alice's log-out may still be queued when bob's log-in is asked for. The
  // serial queue runs them in that order; reversed, the log-out would end bob's session.
  session()->logout();
  foundation::Value bob = userDic("2002", "Bob");
  bob.setObject("bob", "zq_username");
  bob.setObject("secret", "zq_password");
  ASSERT_TRUE(phoneLogin(loginReply(bob)));
  ASSERT_TRUE(supporttest::waitUntil([&] { return client->isLoggedIn() && client->currentUsername() == "bob"; }));
  // Bob's log-in runs after the log-out task has lowered the pending count to 0, so the session
  // reports logged in again.
  EXPECT_TRUE(SharedInstance<MessagingSession>::get()->isInLogin());
}

}  // namespace
}  // namespace appservices
