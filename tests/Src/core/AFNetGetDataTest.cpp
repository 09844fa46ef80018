/*
 * Exercises the HTTP transport from both ends: requests go to local test servers, and what the
 * completion block received is compared with what was served. One server answers by plain path
 * with fixed bodies, statuses and delays, while the inherited one answers requests addressed by
 * the m and a parameters. Completions land in an Outcome while the test waits for its call count
 * to rise, so that count has to be checked before the other fields mean anything. The later tests
 * cover cancelling, the activity indicator, network type notifications and certificate checks over
 * HTTPS.
 */
#include "Src/core/AFNetGetData.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "tests/Src/core/ServerAPITestSupport.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/peers/rest/TestCertificate.h"

namespace {

using foundation::Value;
using servertest::ServerAPITest;

// What one request's completion was given. The block adds to calls rather than setting a flag, so
// a completion that ran twice shows up as 2; the other fields then hold the values of the last
// call.
struct Outcome {
  int calls = 0;
  Value reply;
  bool success = false;
  AFNetGetData::ErrorPtr error;
  bool onMainThread = false;
};

// The returned block keeps a reference to the outcome, not a copy, so the outcome has to outlive
// the request it is handed to.
AFNetGetData::CompleteBlock recordInto(Outcome& outcome) {
  return [&outcome](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr& error) {
    ++outcome.calls;
    outcome.reply = reply;
    outcome.success = success;
    outcome.error = error;
    outcome.onMainThread = foundation::RunLoop::isMainThread();
  };
}

class AFNetGetDataTest : public ServerAPITest {
 protected:
  // The base fixture is set up first, then the path server. A failed start is a fatal assertion,
  // so the test body is skipped instead of running against a server that isn't there.
  void SetUp() override {
    ServerAPITest::SetUp();
    ASSERT_TRUE(files.start());
  }
  // The transport closes its kept-alive connections first, so the file
  // server stops at once.
  void TearDown() override { transport.reset(); }

  // Turns the asynchronous GET into a call that returns its result: the request is started, then
  // the wait ends once the completion has run. The path is appended directly to the base URL, so
  // it begins with a slash.
  Outcome get(const std::string& path, bool convertToJSON) {
    Outcome outcome;
    transport->startGet(files.baseUrl() + path, convertToJSON, recordInto(outcome));
    servertest::waitFor([&] { return outcome.calls > 0; });
    return outcome;
  }

  // As a member of the derived class it is destroyed before the inherited transport would be,
  // which is why TearDown has to drop the transport explicitly.
  peers::RestPeer files;
};

TEST_F(AFNetGetDataTest, GetRepliesAsBytesOrParsedJSONOnTheMainThread) {
  files.setFile("/five", "5");
  files.setFile("/page", "<html>");
  files.setFile("/object", R"({"list":[1,2]})");
  struct Row {
    const char* path;
    bool convert;
    Value expected;
  };
  // The same body is asked for both ways: "5" becomes the number 5 when converted, which shows
  // that a bare JSON value is accepted, and stays a single byte of data when not.
  const Row rows[] = {
      {"/five", true, Value(5)},
      {"/five", false, Value(foundation::Data{'5'})},
      {"/object", true, Value(Value::Dictionary{{"list", Value(Value::Array{1, 2})}})},
      {"/page", true, Value()},  // not JSON: still a success, with no object
  };
  for (const Row& row : rows) {
    const Outcome outcome = get(row.path, row.convert);
    EXPECT_EQ(outcome.calls, 1) << row.path;
    EXPECT_TRUE(outcome.success) << row.path;
    EXPECT_EQ(outcome.error, nullptr) << row.path;
    EXPECT_EQ(outcome.reply, row.expected) << row.path << " convert " << row.convert;
    EXPECT_TRUE(outcome.onMainThread) << row.path;
  }
}

// The body here is valid JSON and conversion is on, yet the reply stays null: the status decides
// first. The error carries both the kind of failure and the number, 500.
TEST_F(AFNetGetDataTest, StatusOutsideTwoHundredsFailsEvenWithAJSONBody) {
  files.script("/broken", peers::RestReply(500, R"({"flag":1})"));
  const Outcome outcome = get("/broken", true);
  EXPECT_FALSE(outcome.success);
  EXPECT_TRUE(outcome.reply.isNull());
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_EQ(outcome.error->code, net::HttpResult::Error::Status);
  EXPECT_EQ(outcome.error->statusCode, 500);
}

TEST_F(AFNetGetDataTest, PostSendsOnePartPerParameterAndWhatTheBodyBlockAdds) {
  server.setHandler("Up", "load", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  // Three kinds of value go in: text, a number and a null. The exact comparison of the received
  // parameters below shows that 12 arrives as the string "12" and that the null one gets no part
  // at all, not an empty one.
  Value info = Value::makeDictionary();
  info.setObject("旅行", "text");
  info.setObject(12, "number");
  info.setObject(Value(), "missing");
  Outcome outcome;
  // The file part holds the bytes ff 00. Its length is given explicitly because a string built
  // from the literal alone would stop at the zero byte, and the test would no longer show that
  // binary content survives.
  transport->startPost(
      server.baseURL() + "m=Up&a=load", false, info,
      [](AFNetGetData::MultipartFormData& form) { form.push_back({"pic", std::string("\xff\0", 2), "a.jpg", ""}); },
      recordInto(outcome));
  servertest::waitFor([&] { return outcome.calls > 0; });
  EXPECT_TRUE(outcome.success);
  EXPECT_TRUE(outcome.reply.isData());
  const peers::AppRequest request = server.requests().back();
  EXPECT_EQ(request.params, (std::map<std::string, std::string>{
                                {"number", "12"}, {"pic", std::string("\xff\0", 2)}, {"text", "旅行"}}));
  EXPECT_NE(request.contentType.find("multipart/form-data"), std::string::npos);
}

// A reply is read where it arrives, on the transport's worker, and only what
// was read reaches the main queue.
TEST_F(AFNetGetDataTest, ReplyIsReadOffTheMainThreadAndDeliveredOnIt) {
  server.setHandler("Up", "load", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "read"); });
  // Both flags start at the value the test must not end with, so a block that never ran can't pass
  // for one that ran on the right thread.
  bool readOnMain = true;
  bool deliveredOnMain = false;
  std::string bodyRead;
  int deliveries = 0;
  Value info = Value::makeDictionary();
  info.setObject("1", "a");
  bool replied = false;
  // This form of startPost takes two stages: the first block reads the raw result and returns a
  // second one to be delivered. The wait watches only deliveries, which the second block raises,
  // so everything the first block wrote is settled by the time it is checked.
  transport->startPost(server.baseURL() + "m=Up&a=load", info, nullptr,
                       [&](const AFNetGetData::Task&, const net::HttpResult& result) -> AFNetGetData::Delivery {
                         readOnMain = foundation::RunLoop::isMainThread();
                         replied = result.ok();
                         bodyRead = result.body;
                         return [&] {
                           ++deliveries;
                           deliveredOnMain = foundation::RunLoop::isMainThread();
                         };
                       });
  servertest::waitFor([&] { return deliveries > 0; });
  EXPECT_TRUE(replied);
  EXPECT_FALSE(readOnMain);
  EXPECT_TRUE(deliveredOnMain);
  EXPECT_NE(bodyRead.find("\"flag\""), std::string::npos);
  // The wait above ends at the first delivery. Letting the transport go idle before counting again
  // gives a repeated delivery the time to show.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(deliveries, 1);
}

TEST_F(AFNetGetDataTest, CancelAllFailsRunningRequestsAndTheSessionStaysUsable) {
  peers::RestReply slow(200, "late");
  // The delay keeps the request unanswered while it is cancelled on the next lines; with an
  // immediate reply the test could see a success instead.
  slow.delayMs = 1000;
  files.script("/slow", slow);
  files.setFile("/fast", "ok");
  Outcome cancelled;
  transport->startGet(files.baseUrl() + "/slow", false, recordInto(cancelled));
  transport->removeAllGetAndPostRequest();
  // Cancelling doesn't silence the completion: it is still called, with the Cancelled error, so
  // callers waiting on it are released.
  servertest::waitFor([&] { return cancelled.calls > 0; });
  EXPECT_FALSE(cancelled.success);
  ASSERT_NE(cancelled.error, nullptr);
  EXPECT_EQ(cancelled.error->code, net::HttpResult::Error::Cancelled);
  EXPECT_TRUE(get("/fast", false).success);
}

TEST_F(AFNetGetDataTest, ActivityIndicatorShowsWhileARequestRuns) {
  peers::RestReply slow(200, "late");
  slow.delayMs = 1000;
  files.script("/slow", slow);
  const uikit::UIApplication& app = uikit::UIApplication::sharedApplication();
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
  Outcome first, second;
  transport->startGet(files.baseUrl() + "/slow", false, recordInto(first));
  transport->startPost(files.baseUrl() + "/slow", false, Value(), nullptr, recordInto(second));
  // The main loop is run before looking, so that work the two starts have queued there is done.
  // The delayed replies keep both requests running meanwhile.
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
  transport->removeAllGetAndPostRequest();
  // Both completions are awaited, as the indicator is expected to go off only when no request is
  // left, not when the first one ends.
  servertest::waitFor([&] { return first.calls + second.calls == 2; });
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
}

TEST_F(AFNetGetDataTest, NetworkTypeChangesArePostedOncePerChange) {
  std::vector<Value> posted;
  auto token = foundation::NotificationCenter::defaultCenter().addObserverForName(
      "AFNetGetDataNewWorkTypeChangeNotification", nullptr, nullptr,
      [&posted](const foundation::Notification& note) { posted.push_back(note.object); });
  EXPECT_EQ(transport->getNetworkType(), 0) << "unknown until the first report";
  // Four reports give three notifications: WiFi posts 2, the first Cellular posts 1, the second
  // posts nothing, and None posts 0. None and the unknown state at the start read the same, 0.
  for (net::NetworkType type : {net::NetworkType::WiFi, net::NetworkType::Cellular, net::NetworkType::Cellular,
                                net::NetworkType::None}) {
    reachability->set(type);
    harness.runUntilIdle();
  }
  EXPECT_EQ(posted, (std::vector<Value>{2, 1, 0}));
  EXPECT_EQ(transport->getNetworkType(), 0);
  reachability->set(net::NetworkType::WiFi);
  harness.runUntilIdle();
  // Calling this directly posts the current type again although nothing changed, hence the second
  // 2 at the end. It is expected at once, without another run of the loop.
  transport->networkTypeChange();
  EXPECT_EQ(posted, (std::vector<Value>{2, 1, 0, 2, 2}));
  // The observer writes into a local vector, so it must be removed before the test returns.
  foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AFNetGetDataTest, HttpsChecksTheServersCertificate) {
  peers::TestCertificate certificate;
  // The server's own certificate is written out to serve as the extra authority in the second
  // pass.
  const std::string caFile = harness.environment().home() + "/api-ca.pem";
  ASSERT_TRUE(certificate.writeCertificate(caFile));
  peers::AppServer secure(phrases());
  ASSERT_TRUE(secure.startHttps(certificate.certificate(), certificate.key()));
  secure.script("Index", "badwords", peers::AppReply::envelope(1, "", Value(Value::Dictionary{{"deny", "x"}})));

  // The authority file is an option given when a session is built, so each pass makes its own
  // transport and client. Without the file the request must fail with an error; with it the same
  // request must succeed and bring the scripted reply.
  for (const bool trusted : {false, true}) {
    net::HttpSessionOptions options = servertest::shortOptions();
    if (trusted) options.extraCaFile = caFile;
    AFNetGetData secureTransport(options, reachability);
    ServerAPISettings settings;
    settings.baseURL = secure.baseURL();
    AuthorizeURL client(secureTransport, AuthorizeURL::Environment{settings, std::nullopt, nullptr, nullptr});
    Outcome outcome;
    client.startWithM("Index", "badwords", Value(), false, false, false, true, recordInto(outcome),
                      RequestOwner::app());
    servertest::waitFor([&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.success, trusted);
    EXPECT_EQ(outcome.error != nullptr, !trusted);
    if (trusted) {
      EXPECT_EQ(outcome.reply["deny"].stringValue(), "x");
    }
  }
}

}  // namespace
