// End-to-end tests of the engine client: the user name that reaches the
// database, login and automatic login across the database and the session,
// logout, the token, and the calls it forwards.
#include "engine/core/VQChatClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQFileStore.h"
#include "engine/runtime/VQUtils.h"
#include "tests/engine/session/SessionEnvironment.h"

namespace velquo::enginetest {
namespace {

using Events = std::vector<std::string>;

// Each test gets its own client, built on the server_, peer_ and work folder the environment
// provides. The tests call the client only through its public methods and then check the result
// from both sides: the client's state and the environment's record.
class ChatClientTest : public SessionEnvironment {
 protected:
  void SetUp() override {
    SessionEnvironment::SetUp();
    client_ = VQChatClient::create(options_);
    // Registered before any login, so recorder_ also sees the first "connect" event and the tests
    // can rely on event positions.
    client_->addConnectionListener(&recorder_);
  }

  void TearDown() override {
    // The client holds a plain pointer to recorder_, so it is destroyed before the environment is
    // torn down.
    client_.reset();
    SessionEnvironment::TearDown();
  }

  std::string databaseFile(const std::string& user) const { return workDir_ + "/velquoDB/" + user + ".db"; }

  // Login reports the server got from the user (statistics uploads).
  size_t loginReports(const std::string& user) const {
    size_t count = 0;
    for (const auto& received : server_.received()) {
      pb::CommSyncUL upload;
      // The frame's command is tested before its payload is parsed, so only SYNC frames of this
      // user get as far as ParseFromString.
      if (received.user != user || received.frame->command() != pb::MSync::SYNC ||
          !upload.ParseFromString(received.frame->payload())) {
        continue;
      }
      if (upload.has_meta() && upload.meta().ns() == pb::Meta::STATISTIC) ++count;
    }
    return count;
  }

  std::unique_ptr<VQChatClient> client_;
};

TEST_F(ChatClientTest, LoginNormalisesTheNameOpensItsDatabaseAndReportsTheLogin) {
  // The leading space, the capital and the trailing tab must all go: " Alice\t" becomes "alice" in
  // the database, the login info and on the server.
  const auto error = client_->login(" Alice\t", kPassword);

  ASSERT_EQ(error->code, VQError::NO_ERROR);
  EXPECT_TRUE(client_->isLoggedIn());
  EXPECT_TRUE(client_->isConnected());
  EXPECT_TRUE(client_->getDatabase()->isOpen());
  EXPECT_EQ(client_->getDatabase()->currentUserName(), "alice");
  EXPECT_TRUE(VQUtils::fileExists(databaseFile("alice")));
  EXPECT_EQ(client_->getLoginInfo().userName(), "alice");
  EXPECT_TRUE(server_.online("alice"));
  // The report may reach the server after login() has returned, hence the wait instead of a direct
  // comparison.
  EXPECT_TRUE(server_.waitUntil([this] { return loginReports("alice") == 1; }, kEventWaitMs));
}

TEST_F(ChatClientTest, NamesThatCouldLeaveTheDatabaseFolderAreRefusedBeforeAnyFileOrRequest) {
  for (const std::string& name :
       {std::string("../evil"), std::string("a/b"), std::string("a\\b"), std::string("a..b"), std::string("..")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(client_->login(name, kPassword)->code, VQError::INVALID_USER_NAME);
    EXPECT_EQ(client_->autoLogin(name, kPassword)->code, VQError::INVALID_USER_NAME);
  }
  // The explicit length of 3 keeps the zero byte inside the name. Built from the bare literal, the
  // string would end after "a" and be a valid name.
  EXPECT_EQ(client_->login(std::string("a\0b", 3), kPassword)->code, VQError::INVALID_USER_NAME);
  EXPECT_FALSE(client_->getDatabase()->isOpen());
  // This is where "../evil" would land: one step up from the velquoDB folder, directly in
  // workDir_.
  EXPECT_FALSE(VQUtils::fileExists(workDir_ + "/evil.db"));
  EXPECT_TRUE(peer_.requests().empty());
}

TEST_F(ChatClientTest, FailedLoginClosesTheDatabaseAndAutomaticLoginOpensItAgain) {
  EXPECT_EQ(client_->login("alice", "wrong")->code, VQError::USER_AUTHENTICATION_FAILED);
  EXPECT_FALSE(client_->getDatabase()->isOpen());
  EXPECT_FALSE(client_->isLoggedIn());

  EXPECT_EQ(client_->autoLogin("alice", kPassword)->code, VQError::NO_ERROR);
  EXPECT_TRUE(client_->getDatabase()->isOpen());
  EXPECT_TRUE(client_->isLoggedIn());
  // Events are waited for before they are compared. The exact list then shows that the failed
  // login produced no event of its own.
  ASSERT_TRUE(recorder_.waitForCount(1));
  EXPECT_EQ(recorder_.events(), Events{"connect"});
  // Only an explicit login reports its duration.
  EXPECT_EQ(loginReports("alice"), 0u);
}

TEST_F(ChatClientTest, UserTokenOnlyWhileLoggedIn) {
  // The preset value shows that a refused call leaves the caller's string untouched.
  std::string token = "kept";
  EXPECT_EQ(client_->getUserToken(token, false)->code, VQError::USER_NOT_LOGIN);
  EXPECT_EQ(token, "kept");

  ASSERT_EQ(client_->login("alice", kPassword)->code, VQError::NO_ERROR);
  EXPECT_EQ(client_->getUserToken(token, false)->code, VQError::NO_ERROR);
  EXPECT_TRUE(peer_.tokenValid("alice", token));
}

TEST_F(ChatClientTest, LogoutSavesTheSettingsClosesTheDatabaseAndAnotherUserCanLogIn) {
  ASSERT_EQ(client_->login("alice", kPassword)->code, VQError::NO_ERROR);

  client_->logout();

  EXPECT_FALSE(client_->isLoggedIn());
  EXPECT_FALSE(client_->getDatabase()->isOpen());
  EXPECT_EQ(client_->getLoginInfo().userName(), "");
  // The settings file is read from disk after logout, so the check covers what was written and not
  // what the client still holds in memory.
  std::string saved;
  ASSERT_TRUE(VQFileStore::read(workDir_ + "/config.json", saved));
  EXPECT_NE(saved.find("dns_time"), std::string::npos);

  ASSERT_EQ(client_->login("bob", kPassword)->code, VQError::NO_ERROR);
  EXPECT_EQ(client_->getDatabase()->currentUserName(), "bob");
  EXPECT_TRUE(server_.online("bob"));
}

TEST_F(ChatClientTest, NetworkChangesAndReconnectReachTheSession) {
  ASSERT_EQ(client_->login("alice", kPassword)->code, VQError::NO_ERROR);

  client_->onNetworkChanged(0);
  // The count includes the "connect" from the login, which is event 0. The disconnect is therefore
  // event 1 and the later reconnect event 2.
  ASSERT_TRUE(recorder_.waitForCount(2));
  EXPECT_EQ(recorder_.events()[1], "disconnect:2");

  client_->reconnect();
  ASSERT_TRUE(recorder_.waitForCount(3));
  EXPECT_EQ(recorder_.events()[2], "connect");
  EXPECT_TRUE(client_->isConnected());
}

TEST_F(ChatClientTest, AccountAndUserRecordCallsAreForwarded) {
  EXPECT_EQ(client_->createAccount(" Carol ", kPassword)->code, VQError::NO_ERROR);
  EXPECT_TRUE(peer_.hasUser("carol"));

  VQError error;
  client_->getPushOptionsFromServer(error);
  EXPECT_EQ(error.code, VQError::USER_NOT_LOGIN);

  ASSERT_EQ(client_->login("carol", kPassword)->code, VQError::NO_ERROR);
  // The same error object is passed again, so a successful call must overwrite the USER_NOT_LOGIN
  // left by the one before.
  const std::string record = client_->getPushOptionsFromServer(error);
  EXPECT_EQ(error.code, VQError::NO_ERROR);
  EXPECT_NE(record.find("carol"), std::string::npos);
}

}  // namespace
}  // namespace velquo::enginetest
