/*
 * Runs the config manager against the local REST peer to check base URLs, the life of the login
 * token and the mapping of failures to error codes. A token comes from the login record, the token
 * store or a request to the token route, and the count of requests at the peer tells which was
 * used. The virtual clock ages tokens without waiting. Where a test changes the server list, it
 * makes the DNS manager fetch it again before relying on the new hosts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQLog.h"
#include "tests/engine/runtime/RestPeerEnvironment.h"

namespace velquo {
namespace {

using enginetest::hostJson;

constexpr const char* kTokenPath = "/org/app/token";

class VQConfigManagerRestTest : public enginetest::RestPeerEnvironment {
 protected:
  // The user must exist at the peer for the password login to succeed. Setting the login info
  // sends no token request, so the counts in the tests start at zero.
  void SetUp() override {
    RestPeerEnvironment::SetUp();
    peer_.addUser("alice", "secret-pw");
    peer_.setServerList(serverList());
    config_ = makeConfigManager();
    config_->setLoginInfo("alice", "secret-pw");
  }
  size_t tokenRequests() const { return peer_.requestsTo(kTokenPath).size(); }

  std::shared_ptr<VQConfigManager> config_;
};

TEST_F(VQConfigManagerRestTest, RestBaseUrlUsesSchemeAddressAndEncodedAppKey) {
  // The manager shares this options object, so the change takes effect at once. The key is split
  // at its first '#': "my org" becomes my%20org, and "app#two" becomes app%23two.
  options_->appKey = "my org#app#two";
  EXPECT_EQ(config_->restBaseUrl(true, false), "http://" + peerAddress_ + "/my%20org/app%23two");
  EXPECT_EQ(config_->restBaseUrl(false, false), "http://" + peerAddress_);

  // A host without a protocol is addressed over http; its port is not used.
  peer_.setServerList(serverList({hostJson("", "", "127.0.0.1", "8443")}));
  ASSERT_EQ(config_->dnsManager()->getDnsListFromServer()->code, 0);
  EXPECT_EQ(config_->restBaseUrl(false, false), "http://127.0.0.1");
}

TEST_F(VQConfigManagerRestTest, TokenIsFetchedOnceThenReusedUntilItIsOld) {
  const std::string first = config_->token(false);
  EXPECT_TRUE(peer_.tokenValid("alice", first));
  ASSERT_EQ(tokenRequests(), 1u);
  const auto sent = peer_.requestsTo(kTokenPath)[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, "{\"grant_type\":\"password\",\"password\":\"secret-pw\",\"username\":\"alice\"}");

  // A token is reused until it is 561,600 s (6.5 days) old. This stops one millisecond short, and
  // the next advance reaches the limit and forces a renewal.
  environment_.clock().advance(561599.999);
  EXPECT_EQ(config_->bearerToken(false), "Bearer " + first);
  EXPECT_EQ(tokenRequests(), 1u);

  environment_.clock().advance(0.001);
  const std::string renewed = config_->token(false);
  EXPECT_NE(renewed, first);
  EXPECT_EQ(tokenRequests(), 2u);

  // Passing true fetches a new token although the current one is fresh.
  EXPECT_NE(config_->token(true), renewed);
  EXPECT_EQ(tokenRequests(), 3u);
}

TEST_F(VQConfigManagerRestTest, StoredTokenIsLoadedOnceAndReused) {
  const int64_t now = static_cast<int64_t>(foundation::Clock::current() * 1000);
  // The peer never issued this token, so getting it back proves that it came from the store. The
  // second call is served from memory, hence a single load.
  tokenStore_->saveToken("alice", "stored-token", now - 1000);
  EXPECT_EQ(config_->token(false), "stored-token");
  EXPECT_EQ(config_->token(false), "stored-token");
  EXPECT_EQ(tokenStore_->loads, 1);
  EXPECT_EQ(tokenRequests(), 0u);

  std::string token = "old";
  EXPECT_EQ(config_->getUserToken(token, false)->code, 0);
  EXPECT_EQ(token, "stored-token");
}

TEST_F(VQConfigManagerRestTest, FetchedTokenIsStoredForTheUser) {
  ASSERT_EQ(config_->fetchToken("alice", "secret-pw"), 0);
  std::string stored;
  int64_t savedAt = 0;
  ASSERT_TRUE(tokenStore_->loadToken("alice", stored, savedAt));
  EXPECT_EQ(stored, config_->loginInfo().token());
  // Saved times are in milliseconds while the clock counts seconds. They match exactly because
  // virtual time is not advanced between the fetch and this check.
  EXPECT_EQ(savedAt, static_cast<int64_t>(foundation::Clock::current() * 1000));
}

// How each answer of the token route ends a fetch, and after how many
// requests.
TEST_F(VQConfigManagerRestTest, TokenErrorMapping) {
  // A 500 or 504 is tried once more, and the second answer decides. A 400 or 404 is final, and so
  // is a 200 whose body cannot be used.
  struct Case {
    const char* name;
    std::vector<peers::RestReply> replies;
    int code;
    size_t requests;
  };
  const Case cases[] = {
      {"400", {{400, "{\"error\":\"invalid_grant\"}"}}, VQError::USER_AUTHENTICATION_FAILED, 1},
      {"404", {{404, "{}"}}, VQError::USER_NOT_FOUND, 1},
      {"504 twice", {{504, ""}, {504, ""}}, VQError::SERVER_TIMEOUT, 2},
      {"504 then success", {{504, ""}, {200, "{\"access_token\":\"t2\"}"}}, VQError::NO_ERROR, 2},
      {"500 twice", {{500, ""}, {500, ""}}, VQError::SERVER_UNKNOWN_ERROR, 2},
      {"token not text", {{200, "{\"access_token\":42}"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {"not JSON", {{200, "<html/>", "text/html"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {"number too big", {{200, "{\"access_token\":\"t3\",\"expires_in\":10e308}"}},
       VQError::SERVER_UNKNOWN_ERROR, 1},
      {"number far too big", {{200, "{\"access_token\":\"t3\",\"expires_in\":1e400}"}},
       VQError::SERVER_UNKNOWN_ERROR, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer_.clearRequests();
    // Scripted replies are used up in order, one per request, so a case with two entries describes
    // the first try and its retry.
    for (const auto& reply : c.replies) peer_.script(kTokenPath, reply);
    std::string token = "before";
    EXPECT_EQ(config_->fetchTokenForUser("alice", "secret-pw", token), c.code);
    EXPECT_EQ(tokenRequests(), c.requests);
    // The caller's string is written only on success; after a failure it still holds its old
    // value.
    EXPECT_EQ(token, c.code == 0 ? "t2" : "before");
  }
}

TEST_F(VQConfigManagerRestTest, TimeOutIsRetriedOnceThenReported) {
  shortenHttpTimeouts();
  // Both tries need a slow reply. With only one scripted, the retry would get the peer's normal
  // answer and succeed.
  peer_.script(kTokenPath, slowReply());
  peer_.script(kTokenPath, slowReply());
  std::string token;
  EXPECT_EQ(config_->fetchTokenForUser("alice", "secret-pw", token), VQError::SERVER_TIMEOUT);
  EXPECT_EQ(tokenRequests(), 2u);
}

TEST_F(VQConfigManagerRestTest, TransportFailuresMapToServerNotReachable) {
  peers::RestPeer closed;
  ASSERT_TRUE(closed.start());
  const std::string refused = "127.0.0.1:" + std::to_string(closed.port());
  closed.stop();
  peer_.setServerList(serverList({hostJson(refused)}));
  ASSERT_EQ(config_->dnsManager()->getDnsListFromServer()->code, 0);
  std::string token;
  EXPECT_EQ(config_->fetchTokenForUser("alice", "secret-pw", token), VQError::SERVER_NOT_REACHABLE);

  // An unresolvable host with no further host to try: one request only.
  peer_.setServerList(serverList({hostJson("rest.invalid")}));
  ASSERT_EQ(config_->dnsManager()->getDnsListFromServer()->code, 0);
  peer_.setServerList("");
  EXPECT_EQ(config_->fetchTokenForUser("alice", "secret-pw", token), VQError::SERVER_NOT_REACHABLE);
}

TEST_F(VQConfigManagerRestTest, FailedFetchKeepsTheEarlierToken) {
  const std::string first = config_->token(false);
  peer_.script(kTokenPath, {400, "{}"});
  std::string token = "x";
  // The forced fetch fails and empties the caller's string, but the manager's own record is left
  // alone, so the unforced call below still returns the first token.
  EXPECT_EQ(config_->getUserToken(token, true)->code, VQError::USER_AUTHENTICATION_FAILED);
  EXPECT_EQ(token, "");
  EXPECT_EQ(config_->token(false), first);
}

TEST_F(VQConfigManagerRestTest, PasswordAndTokenNeverReachTheLog) {
  VQLog::getInstance().setLogPath(workDir_);
  VQLog::getInstance().setLogLevel(0);
  // Makes the first try fail, so the log covers a failure and its retry as well as a success.
  peer_.script(kTokenPath, {500, "{}"});
  const std::string token = config_->token(false);
  config_->token(false);
  config_->bearerToken(true);
  // Pending lines must be in the file before it is read.
  VQLog::getInstance().flush();
  std::ifstream in(workFile("velquo.log"));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Proves that the fetch was logged at all; with an empty log the two searches below would pass
  // without showing anything.
  EXPECT_NE(log.find("fetchTokenForUser"), std::string::npos);
  EXPECT_EQ(log.find("secret-pw"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
  ASSERT_FALSE(token.empty());
}

}  // namespace
}  // namespace velquo
