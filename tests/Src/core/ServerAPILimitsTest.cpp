// The API client against a hostile network: a server that accepts and never
// answers, one that trickles a byte now and then without end, a reply far
// larger than any the API sends, and a redirect that would carry the signed
// form to another host. Each is one failure, reported
// once, and the wait view ends.

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Src/core/EnvironmentSetting.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "tests/Src/core/ServerAPITestSupport.h"

namespace {

using foundation::Value;

constexpr long kReplyLimitBytes = 4096;

// The settings' transport, but with a half-second no-data limit, a second for
// the whole request and a small reply limit.
net::HttpSessionOptions hostileNetworkOptions() {
  ServerAPISettings settings;
  settings.requestTimeoutSeconds = 1;
  settings.maxReplyBytes = kReplyLimitBytes;
  net::HttpSessionOptions options = settings.transportOptions();
  options.connectTimeoutSeconds = 2.0;
  options.noDataTimeoutSeconds = 0.5;
  return options;
}

class ServerAPILimitsTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    transport = std::make_unique<AFNetGetData>(hostileNetworkOptions(), reachability);
  }
  // The transport goes first, so no request outlives the servers.
  void TearDown() override { transport.reset(); }
};

// A server on another address that redirects every POST, keeping the query,
// to `target` ("<origin>/?...").
class Redirector {
 public:
  explicit Redirector(std::string targetOrigin)
      : server_({peers::LocalHttpServer::Method::Post},
                [target = std::move(targetOrigin)](const httplib::Request& req, httplib::Response& res) {
                  std::string query;
                  for (const auto& [name, value] : req.params) query += (query.empty() ? "" : "&") + name + "=" + value;
                  res.status = 307;
                  res.set_header("Location", target + "/?" + query);
                }) {}
  bool start() { return server_.start(0); }
  std::string baseURL() const { return server_.origin() + "/?"; }

 private:
  peers::LocalHttpServer server_;
};

TEST_F(ServerAPILimitsTest, SilentHugeOrRedirectingServerIsOneFailureThatEndsTheWait) {
  // "localhost": the redirect names another host than the one asked.
  Redirector redirector("http://localhost:" + std::to_string(server.port()));
  ASSERT_TRUE(redirector.start());
  auto silent = [] {
    peers::AppReply reply = peers::AppReply::envelope(1, "too late");
    reply.delayMs = 60'000;  // cut short when the server stops
    return reply;
  };
  // Never silent for the no-data limit, never done.
  auto trickling = [] {
    peers::AppReply reply = peers::AppReply::envelope(1, "slowly");
    reply.trickleIntervalMs = 100;
    return reply;
  };
  auto huge = [] {
    Value payload = Value::makeDictionary();
    payload.setObject(std::string(kReplyLimitBytes, 'x'), "list");
    return peers::AppReply::envelope(1, "ok", payload);
  };
  struct Case {
    const char* name;
    peers::AppReply reply;
    std::string baseURL;
    net::HttpResult::Error error;
    std::size_t requestsReachingTheServer;
  };
  const Case cases[] = {
      {"never answers", silent(), server.baseURL(), net::HttpResult::Error::Transport, 1},
      {"trickles without end", trickling(), server.baseURL(), net::HttpResult::Error::Transport, 1},
      {"reply past the limit", huge(), server.baseURL(), net::HttpResult::Error::TooLarge, 1},
      {"redirect to another host", peers::AppReply::envelope(1, "unsigned elsewhere"), redirector.baseURL(),
       net::HttpResult::Error::Status, 0},
  };
  const auto toastView = PopNewView::sharedInstance();
  for (const Case& c : cases) {
    server.clearRequests();
    server.script("Live", "gifts", c.reply);
    toastView->dismissFromSuperView();
    toastView->message.clear();
    ServerAPISettings settings;
    settings.baseURL = c.baseURL;
    AuthorizeURL client(*transport, AuthorizeURL::Environment{settings, std::nullopt, [] { return "7"; }, nullptr});

    int calls = 0;
    bool success = true;
    AFNetGetData::ErrorPtr error;
    const auto screen = std::make_shared<ScreenRequests>();
    client.startWithM(
        "Live", "gifts", Value(), true, true, true, true,
        [&](const AFNetGetData::Task&, const Value&, bool ok, const AFNetGetData::ErrorPtr& e) {
          ++calls;
          success = ok;
          error = e;
        },
        screen);
    EXPECT_TRUE(PopManager::sharedInstance().isShow) << c.name;
    servertest::waitFor([&] { return calls > 0; });
    servertest::waitUntilTransportIdle(*transport);

    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_FALSE(success) << c.name;
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->code, c.error) << c.name;
    EXPECT_FALSE(PopManager::sharedInstance().isShow) << c.name << ": the wait view ends";
    EXPECT_EQ(toastView->message, AuthorizeURL::kNoNetworkMessage) << c.name;
    EXPECT_EQ(server.requestsTo("Live", "gifts").size(), c.requestsReachingTheServer) << c.name;
  }
}

TEST_F(ServerAPILimitsTest, ReplyUpToTheLimitIsReadAndAccepted) {
  Value payload = Value::makeDictionary();
  payload.setObject(std::string(kReplyLimitBytes / 2, 'x'), "list");
  server.script("Live", "gifts", peers::AppReply::envelope(1, "ok", payload));
  auto client = makeClient("7", std::nullopt);
  int calls = 0;
  bool success = false;
  Value reply;
  client->startWithM(
      "Live", "gifts", Value(), false, false, false, true,
      [&](const AFNetGetData::Task&, const Value& r, bool ok, const AFNetGetData::ErrorPtr&) {
        ++calls;
        success = ok;
        reply = r;
      },
      RequestOwner::app());
  servertest::waitFor([&] { return calls > 0; });
  EXPECT_TRUE(success);
  EXPECT_EQ(reply["list"].stringValue().size(), kReplyLimitBytes / 2);
}

TEST(ServerAPISettingsTest, DefaultAddressesAreHttps) {
  const ServerAPISettings defaults;
  for (const std::string& url : {defaults.baseURL, defaults.advertURL, defaults.advertClickURL}) {
    EXPECT_TRUE(url.starts_with("https://")) << url;
  }
  EXPECT_EQ(defaults.transportOptions().noDataTimeoutSeconds, 60);
  EXPECT_GT(defaults.transportOptions().requestTimeoutSeconds, 0);
  EXPECT_GT(defaults.transportOptions().maxReplyBytes, 0);
}

TEST(ServerAPISettingsTest, NumberSettingIsReplacedOnlyByAPositiveWholeNumber) {
  constexpr const char* kVariable = "TL_TEST_NUMBER_SETTING";
  struct Case {
    const char* text;
    long expected;
  };
  for (const Case& c : {Case{"120", 120}, Case{"0", 60}, Case{"-5", 60}, Case{"12x", 60}, Case{"", 60},
                        Case{"99999999999999999999", 60}}) {
    ASSERT_EQ(setenv(kVariable, c.text, 1), 0);
    long value = 60;
    replaceFromEnvironment(value, kVariable);
    EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
  }
  unsetenv(kVariable);
}

}  // namespace
