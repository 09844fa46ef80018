/*
 * Drives the user REST calls against a local peer and checks both the resulting error code and the
 * requests that reached the peer. SetUp registers the same account with the peer and the config
 * manager, and builds the calls over a callback that reads loginState_, so a test switches the
 * login state by assigning that field. Replies queued with script() override the peer's own answer
 * for a path. Requests and issued tokens add up over a test, so later counts include earlier steps
 * unless the requests are cleared.
 */
#include "engine/runtime/VQUserRestCalls.h"

#include <gtest/gtest.h>

#include "tests/engine/runtime/RestPeerEnvironment.h"

namespace velquo {
namespace {

// Ends in the user name that SetUp logs in; change both together, or the request counts no longer
// match.
constexpr const char* kUserPath = "/org/app/users/alice";
constexpr const char* kDevicesPath = "/org/app/devices";

class VQUserRestCallsTest : public enginetest::RestPeerEnvironment {
 protected:
  void SetUp() override {
    RestPeerEnvironment::SetUp();
    peer_.addUser("alice", "pw");
    peer_.setServerList(serverList());
    config_ = makeConfigManager();
    config_->setLoginInfo("alice", "pw");
    calls_ = std::make_unique<VQUserRestCalls>(config_, [this] { return loginState_; });
  }
  size_t userRequests() const { return peer_.requestsTo(kUserPath).size(); }

  int loginState_ = VQUserRestCalls::kLoggedIn;
  std::shared_ptr<VQConfigManager> config_;
  // As the last member it is destroyed first, before the loginState_ its callback reads.
  std::unique_ptr<VQUserRestCalls> calls_;
};

TEST_F(VQUserRestCallsTest, LoggedOutCallsSendNothing) {
  loginState_ = 0;
  VQError error;
  calls_->getPushOptionsFromServer(error);
  EXPECT_EQ(error.code, VQError::USER_NOT_LOGIN);
  EXPECT_EQ(error.description, "User has not login.");
  // A stale code shows that the logged-out update resets the error to 0, where the read above
  // reports the missing login.
  error.setErrorCode(1);
  EXPECT_EQ(calls_->updatePushOptions(error, {}), "");
  EXPECT_EQ(error.code, 0);
  // Covers every path, so neither call asked even for a token.
  EXPECT_TRUE(peer_.requests().empty());
}

TEST_F(VQUserRestCallsTest, ReadsAndUpdatesTheUserRecordWithTheBearerToken) {
  VQError error;
  VQHttpRequest::Body attributes;
  attributes.items.emplace("nickname", VQAttributeValue("Al"));
  calls_->updatePushOptions(error, attributes);
  ASSERT_EQ(error.code, 0);
  const std::string record = calls_->getPushOptionsFromServer(error);
  ASSERT_EQ(error.code, 0);
  EXPECT_NE(record.find("\"nickname\":\"Al\""), std::string::npos);

  const auto sent = peer_.requestsTo(kUserPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].body, "{\"nickname\":\"Al\"}");
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].header("Accept"), "application/json");
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + config_->loginInfo().token());
}

TEST_F(VQUserRestCallsTest, RefusedTokenIsRenewedOnceAndTheCallRetried) {
  VQError error;
  // Fetches a token before the revocation, so the next call starts with a refused one: request,
  // renewal, request again, which makes two requests and two tokens.
  config_->token(false);
  peer_.revokeTokens();
  calls_->getPushOptionsFromServer(error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(userRequests(), 2u);
  EXPECT_EQ(peer_.tokensIssued(), 2);

  // Two refusals are queued so that the retry fails as well. Requests go from 2 to 4 but tokens
  // only from 2 to 3: the second 401 ends the call.
  peer_.script(kUserPath, {401, "{}"});
  peer_.script(kUserPath, {401, "{}"});
  calls_->getPushOptionsFromServer(error);
  EXPECT_EQ(error.code, VQError::USER_AUTHENTICATION_FAILED);
  EXPECT_EQ(userRequests(), 4u);
  EXPECT_EQ(peer_.tokensIssued(), 3);
}

TEST_F(VQUserRestCallsTest, UserRecordOutcomes) {
  struct Case {
    int status;
    int code;
  };
  // 404 and 504 have codes of their own, while 500 gets the general update failure even on this
  // read.
  for (const auto& c : {Case{404, VQError::USER_NOT_FOUND}, Case{504, VQError::SERVER_NOT_REACHABLE},
                        Case{500, VQError::UPDATE_APNS_CONFIGS_FAILED}}) {
    SCOPED_TRACE(c.status);
    // Restarts the count for each case, so the single request expected below proves that these
    // statuses are not retried as a 401 is.
    peer_.clearRequests();
    peer_.script(kUserPath, {c.status, "{\"error\":\"x\"}"});
    VQError error;
    EXPECT_EQ(calls_->getPushOptionsFromServer(error), "{\"error\":\"x\"}");
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(userRequests(), 1u);
  }
}

// The user name is one path segment whatever it holds.
TEST_F(VQUserRestCallsTest, UserNameIsPercentEncodedInThePath) {
  peer_.addUser("a/../b?x", "pw");
  config_->setLoginInfo("a/../b?x", "pw");
  VQError error;
  calls_->getPushOptionsFromServer(error);
  const auto sent = peer_.requests();
  ASSERT_FALSE(sent.empty());
  // Unescaped, the slashes would add path segments and the question mark would start a query. The
  // dots can stay, since without real slashes they form no segment of their own.
  EXPECT_EQ(sent.back().target, "/org/app/users/a%2F..%2Fb%3Fx");
}

TEST_F(VQUserRestCallsTest, BindDeviceTokenChecksTheReply) {
  VQError error;
  calls_->bindDeviceToken("dev-token", "apns", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(peer_.requestsTo(kUserPath).back().body, "{\"device_token\":\"dev-token\",\"notifier_name\":\"apns\"}");

  // A reply without a device token is accepted here because an empty token was sent; the same
  // reply fails below for "dev-token".
  peer_.script(kUserPath, {200, "{\"entities\":[{\"username\":\"alice\"}]}"});
  calls_->bindDeviceToken("", "apns", error);
  EXPECT_EQ(error.code, 0);

  // Status 200 is not enough: a reply with no entity, without the token or that is not JSON fails
  // the binding.
  for (const char* reply : {"{\"entities\":[]}", "{\"entities\":[{\"username\":\"alice\"}]}", "not json"}) {
    SCOPED_TRACE(reply);
    peer_.script(kUserPath, {200, reply});
    calls_->bindDeviceToken("dev-token", "apns", error);
    EXPECT_EQ(error.code, VQError::UPDATE_APNS_CONFIGS_FAILED);
  }
}

TEST_F(VQUserRestCallsTest, UpdateDeviceInfoSendsOnlyGivenFields) {
  // Device information needs no login, and so the request below carries no Authorization header.
  loginState_ = 0;
  VQError error;
  calls_->updateDeviceInfo("", "", "", "", "", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_TRUE(peer_.requestsTo(kDevicesPath).empty());

  calls_->updateDeviceInfo("", "", "", "", "tok", error);
  EXPECT_EQ(error.code, 0);
  auto sent = peer_.requestsTo(kDevicesPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // With no other field given, the token also serves as the name.
  EXPECT_EQ(sent[0].body, "{\"name\":\"tok\",\"token\":\"tok\"}");
  EXPECT_EQ(sent[0].header("Authorization"), "");

  // The same device twice: the server's duplicate refusal counts as success.
  calls_->updateDeviceInfo("17.0", "phone", "3.1.3", "uuid-1", "", error);
  calls_->updateDeviceInfo("17.0", "phone", "3.1.3", "uuid-1", "", error);
  EXPECT_EQ(error.code, 0);

  // A plain-text 400 is not taken for the duplicate refusal tolerated above.
  peer_.script(kDevicesPath, {400, "Bad Request", "text/plain"});
  calls_->updateDeviceInfo("17.0", "", "", "", "", error);
  EXPECT_EQ(error.code, VQError::UPDATE_APNS_CONFIGS_FAILED);
  peer_.script(kDevicesPath, {504, ""});
  calls_->updateDeviceInfo("17.0", "", "", "", "", error);
  EXPECT_EQ(error.code, VQError::SERVER_NOT_REACHABLE);
}

}  // namespace
}  // namespace velquo
