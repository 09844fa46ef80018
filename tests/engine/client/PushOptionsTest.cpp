/*
 * Checks push settings at three levels: VQPushOptions converting to and from the server's record,
 * VQDeviceTokenBinder's retry delays, and whole clients talking to a scripted REST peer. The
 * client tests read their results from the requests the peer recorded, mostly PUTs to the user's
 * record. Those recordings pile up during a test, so checks for a new or a missing request compare
 * against a count taken just before. Retries run on the environment's clock and happen only once a
 * test advances it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/client/VQDeviceTokenBinder.h"
#include "engine/client/VQPushOptions.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

constexpr char kUserPath[] = "/org/app/users/alice";
constexpr char kDevicesPath[] = "/org/app/devices";

foundation::Value json(const std::string& text) { return foundation::JSONSerialization::JSONObjectWithData(text).value; }

// A true flag with hours 0 to 24 reads as status 0, the whole day, while 22 to 7 reads as status 1
// with both hours kept. A false or absent flag gives status 2 and resets both hours to -1, even
// when the record names a start hour.
TEST(PushOptionsRecordTest, NoDisturbStateAndHoursFromTheRecord) {
  struct Case {
    const char* record;
    int32_t status;
    int64_t start;
    int64_t end;
  };
  const Case cases[] = {
      {R"({"notification_no_disturbing":true,"notification_no_disturbing_start":0,"notification_no_disturbing_end":24})",
       0, 0, 24},
      {R"({"notification_no_disturbing":true,"notification_no_disturbing_start":22,"notification_no_disturbing_end":7})",
       1, 22, 7},
      {R"({"notification_no_disturbing":false,"notification_no_disturbing_start":22})", 2, -1, -1},
      {R"({"nickname":null})", 2, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    VQPushOptions options;
    options.setPushOptionsWithDictionary(json(c.record));
    EXPECT_EQ(options.noDisturbStatus(), c.status);
    EXPECT_EQ(options.noDisturbingStartH(), c.start);
    EXPECT_EQ(options.noDisturbingEndH(), c.end);
    EXPECT_EQ(options.nickname(), "");
    EXPECT_EQ(options.displayStyle(), 0);
  }
  // An empty record differs from one that merely lacks the flag: it leaves the status at kNotSet
  // instead of turning it to 2.
  VQPushOptions untouched;
  untouched.setPushOptionsWithDictionary(json("{}"));
  EXPECT_EQ(untouched.noDisturbStatus(), VQPushOptions::kNotSet);
}

// The hours go out only with status 1 and only when they form a usable range. With 5 to 5, or with
// a start of -1, the flag is sent alone. On the wire the flag is 1 for both status 0 and status 1,
// and 0 for status 2.
TEST(PushOptionsRecordTest, WriteParametersSendOnlyWhatIsSet) {
  struct Case {
    int32_t status;
    int64_t start;
    int64_t end;
    const char* expected;  // the attributes as JSON text
  };
  const Case cases[] = {
      {VQPushOptions::kNotSet, -1, -1, "{}"},
      {2, 22, 7, R"({"notification_no_disturbing":0})"},
      {1, 22, 7,
       R"({"notification_no_disturbing":1,"notification_no_disturbing_end":7,"notification_no_disturbing_start":22})"},
      {1, 5, 5, R"({"notification_no_disturbing":1})"},
      {1, -1, 7, R"({"notification_no_disturbing":1})"},
      {0, 0, 25, R"({"notification_no_disturbing":1})"},
  };
  for (const Case& c : cases) {
    VQPushOptions options;
    options.setNoDisturbStatus(c.status);
    options.setNoDisturbingStartH(c.start);
    options.setNoDisturbingEndH(c.end);
    std::string text = "{";
    const auto parameters = options.parametersFromPushOptions();
    // Builds the text in the dictionary's own iteration order, which is why the expected string
    // names the end hour before the start hour.
    for (const auto& [name, value] : parameters.dictionaryValue()) {
      // A size above 1 means an attribute already follows the opening brace, so a comma is due.
      text += (text.size() > 1 ? ",\"" : "\"") + name + "\":" + value.stringValue();
    }
    EXPECT_EQ(text + "}", c.expected) << c.status << " " << c.start << "-" << c.end;
  }
  VQPushOptions named;
  named.setNickname("Traveller");
  named.setDisplayStyle(1);
  const auto parameters = named.parametersFromPushOptions();
  EXPECT_EQ(parameters["nickname"].stringValue(), "Traveller");
  EXPECT_EQ(parameters["notification_display_style"].stringValue(), "1");
}

TEST(PushOptionsRecordTest, IgnoredGroupsFollowTheRecord) {
  supporttest::TestEnvironment environment;
  foundation::UserDefaults defaults(environment.home() + "/push.defaults");
  // The list is stored per user under the name plus "_IgnoredGroupIds". Only the group marked true
  // is kept, so 17 stays and 18 is dropped.
  VQPushOptions::setIgnoredGroupIdsWithDictionary(
      json(R"({"notification_ignore_17":true,"notification_ignore_18":false,"nickname":"x"})"), "alice", defaults);
  EXPECT_EQ(defaults.stringForKey("alice_IgnoredGroupIds"), "17");

  // Nothing for an empty record or user; a record without ignored groups
  // removes the list.
  VQPushOptions::setIgnoredGroupIdsWithDictionary(json("{}"), "alice", defaults);
  // If an empty user were taken for alice, her list would change from 17 to 9; the next check
  // rules that out.
  VQPushOptions::setIgnoredGroupIdsWithDictionary(json(R"({"notification_ignore_9":true})"), "", defaults);
  EXPECT_EQ(defaults.stringForKey("alice_IgnoredGroupIds"), "17");
  VQPushOptions::setIgnoredGroupIdsWithDictionary(json(R"({"nickname":"x"})"), "alice", defaults);
  EXPECT_TRUE(defaults.objectForKey("alice_IgnoredGroupIds").isNull());
}

TEST(DeviceTokenBinderTest, RetryDelaysGrowAndStartAgainAfterAReset) {
  supporttest::TestEnvironment environment;
  auto options = std::make_shared<VQOptions>(kAppkey, std::make_shared<foundation::UserDefaults>(
                                                          environment.home() + "/binder.defaults"));
  auto binder = std::make_shared<VQDeviceTokenBinder>(nullptr, options, [] { return std::string("alice"); });
  // Repeating the round samples delays that can vary within their range, and it also tests the
  // reset: without it the second round would begin at 60 seconds or more instead of at most 6. The
  // fourth call shows that the delay stops growing after the third step.
  for (int round = 0; round < 20; ++round) {
    const int first = binder->getRebindDelayInterval();
    const int second = binder->getRebindDelayInterval();
    const int third = binder->getRebindDelayInterval();
    const int later = binder->getRebindDelayInterval();
    EXPECT_TRUE(first >= 1 && first <= 6) << first;
    EXPECT_TRUE(second >= 6 && second <= 60) << second;
    EXPECT_TRUE(third >= 60 && third <= 600) << third;
    EXPECT_TRUE(later >= 60 && later <= 600) << later;
    binder->resetBindDeviceTokenRetryTime();
  }
  EXPECT_EQ(binder->bindStoredDeviceToken()->code, 1);
  // Each byte becomes two lower-case hex digits with leading zeros kept, so 0x01 gives "01" and
  // 0x00 gives "00".
  EXPECT_EQ(VQDeviceTokenBinder::extractTokenFromRawData({0xab, 0x01, 0x00, 0xff}), "ab0100ff");
}

class PushClientTest : public ClientEnvironment {
 protected:
  // Clients end logged out, so no receive step runs while they go.
  void TearDown() override {
    for (TestClient& entry : clients_) entry.client->logout(false);
    ClientEnvironment::TearDown();
  }

  // Counts by method because reads and writes of the user's settings share one path, so the total
  // for the path would mix GETs with PUTs.
  size_t requestsTo(const std::string& path, const std::string& method) {
    size_t count = 0;
    for (const auto& request : peer_.requestsTo(path)) count += request.method == method ? 1 : 0;
    return count;
  }

  // The last body PUT to the user's record, as a dictionary.
  foundation::Value lastPut() {
    // Later PUTs overwrite earlier ones in the loop; without any PUT the value stays null.
    foundation::Value body;
    for (const auto& request : peer_.requestsTo(kUserPath)) {
      if (request.method == "PUT") body = json(request.body);
    }
    return body;
  }
};

TEST_F(PushClientTest, PushOptionsAreReadAndWrittenOnTheServer) {
  TestClient& loggedOut = startClient("carol");
  VQErrorPtr error;
  // Without a login the call still hands back the local options, together with error 201, so
  // callers must look at the error and not just at the pointer.
  const auto local = loggedOut.client->getPushOptionsFromServerWithError(&error);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, 201);
  EXPECT_EQ(error->errorDescription, "Not login");
  EXPECT_EQ(loggedOut.client->setApnsNickname("x")->code, 201);
  EXPECT_EQ(loggedOut.client->uploadLogToServer()->code, 201);

  TestClient& alice = loggedIn("alice");
  EXPECT_EQ(alice.client->setApnsNickname("Traveller"), nullptr);
  EXPECT_EQ(lastPut().objectForKey("nickname").stringValue(), "Traveller");
  // Setting the nickname it already has must succeed without another PUT, hence the count taken
  // before the repeat.
  const size_t puts = requestsTo(kUserPath, "PUT");
  EXPECT_EQ(alice.client->setApnsNickname("Traveller"), nullptr);
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), puts);

  const auto options = alice.client->pushOptions();
  options->setNoDisturbStatus(VQPushOptions::kNoDisturbHours);
  options->setNoDisturbingStartH(22);
  options->setNoDisturbingEndH(7);
  EXPECT_EQ(alice.client->updatePushOptionsToServer(), nullptr);
  const foundation::Value put = lastPut();
  EXPECT_EQ(put.objectForKey("notification_no_disturbing").intValue(), 1);
  EXPECT_EQ(put.objectForKey("notification_no_disturbing_start").intValue(), 22);
  EXPECT_EQ(put.objectForKey("notification_no_disturbing_end").intValue(), 7);

  // A fresh login reads the settings back, also through the async twin.
  EXPECT_EQ(alice.client->logout(false), nullptr);
  EXPECT_EQ(alice.client->loginWithUsername("alice", kPassword), nullptr);
  // The new login starts with an empty nickname, so the "Traveller" read further down can only
  // have come from the server.
  EXPECT_EQ(alice.client->pushOptions()->nickname(), "");
  // The outer optional tells "no answer yet" from "failed": the failure block stores a null
  // pointer, which still counts as a value and ends the wait, and the null check after it then
  // fails the test.
  foundation::Watched<std::optional<std::shared_ptr<VQPushOptions>>> answer;
  alice.client->asyncGetPushOptionsFromServer(
      [&](std::shared_ptr<VQPushOptions> received) { answer.set(std::move(received)); },
      [&](VQErrorPtr) { answer.set(nullptr); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return answer.get().has_value(); }));
  const auto read = *answer.get();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->nickname(), "Traveller");
  EXPECT_EQ(read->noDisturbStatus(), VQPushOptions::kNoDisturbHours);
  EXPECT_EQ(read->noDisturbingStartH(), 22);
  EXPECT_EQ(read->noDisturbingEndH(), 7);
}

TEST_F(PushClientTest, ServerFailuresAndEmptyRepliesAreReported) {
  TestClient& alice = loggedIn("alice");
  peer_.script(kUserPath, peers::RestReply(500, R"({"error":"internal"})"));
  VQErrorPtr error;
  alice.client->getPushOptionsFromServerWithError(&error);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->code, 0);

  // A 200 status is not enough: an empty body is reported as 303.
  peer_.script(kUserPath, peers::RestReply(200, ""));
  alice.client->getPushOptionsFromServerWithError(&error);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, 303);

  // A reply without records leaves the settings as they were.
  alice.client->pushOptions()->setNickname("kept");
  peer_.script(kUserPath, peers::RestReply(200, R"({"entities":[]})"));
  alice.client->getPushOptionsFromServerWithError(&error);
  // The variable still held the 303 from the previous call, so null here shows that a successful
  // read clears the caller's error.
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(alice.client->pushOptions()->nickname(), "kept");
}

TEST_F(PushClientTest, DeviceTokenIsRegisteredBoundRetriedAndUnboundAtLogout) {
  auto options = makeOptions("alice");
  // The certificate name has to be in the options for binding to work; without it
  // bindDeviceToken() ends with 205. It later appears in the PUT as notifier_name.
  options->setApnsCertName("travel-push");
  TestClient& alice = startClient("alice", options);
  ASSERT_EQ(alice.client->loginWithUsername("alice", kPassword), nullptr);

  // A missing token and an empty one both count as success but store nothing.
  EXPECT_EQ(alice.client->bindDeviceToken(std::nullopt), nullptr);
  EXPECT_EQ(alice.client->bindDeviceToken(foundation::Data{}), nullptr);
  EXPECT_TRUE(options->userDefaults()->objectForKey("vqDeviceToken").isNull());

  EXPECT_EQ(alice.client->bindDeviceToken(foundation::Data{0xab, 0xcd, 0x01}), nullptr);
  EXPECT_EQ(options->userDefaults()->stringForKey("vqDeviceToken"), "abcd01");
  EXPECT_EQ(options->userDefaults()->stringForKey("vqRegistedDeviceToken"), "abcd01");
  ASSERT_EQ(peer_.requestsTo(kDevicesPath).size(), 1u);
  // Binding takes two requests: the device is posted with its token to kDevicesPath, then the
  // user's record receives the token and the certificate name in a PUT.
  const foundation::Value device = json(peer_.requestsTo(kDevicesPath)[0].body);
  EXPECT_EQ(device.objectForKey("token").stringValue(), "abcd01");
  EXPECT_EQ(device.objectForKey("model").stringValue(), "ios");
  EXPECT_EQ(device.objectForKey("sdk_version").stringValue(), "3.1.3");
  EXPECT_EQ(lastPut().objectForKey("device_token").stringValue(), "abcd01");
  EXPECT_EQ(lastPut().objectForKey("notifier_name").stringValue(), "travel-push");

  // The same token again registers no second device.
  EXPECT_EQ(alice.client->bindDeviceToken(foundation::Data{0xab, 0xcd, 0x01}), nullptr);
  EXPECT_EQ(peer_.requestsTo(kDevicesPath).size(), 1u);

  // A refused binding comes back on the retry timer.
  peer_.script(kUserPath, peers::RestReply(500, R"({"error":"internal"})"));
  // The refused PUT is recorded too, so it is already included in this number.
  const size_t refused = requestsTo(kUserPath, "PUT") + 1;
  ASSERT_NE(alice.client->bindDeviceToken(foundation::Data{0x02}), nullptr);
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), refused);
  // Draining the queue without moving the clock must not send the retry early.
  EXPECT_TRUE(environment_.runUntilIdle());
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), refused);
  // Counts requests of every method, because waitForRequestsTo() is given only a path and a total.
  // The PUT count is checked separately once the wait is over.
  const size_t before = peer_.requestsTo(kUserPath).size();
  // Base plus spread covers the longest delay the first retry can draw, so the timer is due
  // whatever delay was chosen.
  environment_.advance(VQDeviceTokenBinder::kFirstRetryBaseSeconds + VQDeviceTokenBinder::kFirstRetrySpreadSeconds);
  // The retry timer hands the binding to the global queue.
  ASSERT_TRUE(peer_.waitForRequestsTo(kUserPath, before + 1, kWaitMs));
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), refused + 1);
  EXPECT_EQ(lastPut().objectForKey("device_token").stringValue(), "02");

  // Logging out with unbinding clears the record's binding; the stored
  // token stays for the next login.
  EXPECT_EQ(alice.client->logout(true), nullptr);
  EXPECT_EQ(lastPut().objectForKey("device_token").stringValue(), "");
  EXPECT_EQ(options->userDefaults()->stringForKey("vqDeviceToken"), "02");
  // The next login must bind the stored token by itself: exactly one more PUT, with no call to
  // bindDeviceToken().
  const size_t puts = requestsTo(kUserPath, "PUT");
  ASSERT_EQ(alice.client->loginWithUsername("alice", kPassword), nullptr);
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), puts + 1);
  EXPECT_EQ(lastPut().objectForKey("device_token").stringValue(), "02");
}

TEST_F(PushClientTest, MissingUserOrCertificateEndsTheBindingWithoutRetry) {
  auto options = makeOptions("alice");
  options->setApnsCertName("travel-push");
  TestClient& loggedOut = startClient("alice", options);
  const auto notLogin = loggedOut.client->bindDeviceToken(foundation::Data{0x0a});
  ASSERT_NE(notLogin, nullptr);
  EXPECT_EQ(notLogin->code, 201);

  TestClient& bob = loggedIn("bob");
  // bob's options never had a certificate name set, so the binding stops with 205 although he is
  // logged in.
  const auto noCertificate = bob.client->bindDeviceToken(foundation::Data{0x0b});
  ASSERT_NE(noCertificate, nullptr);
  EXPECT_EQ(noCertificate->code, 205);
  EXPECT_EQ(noCertificate->errorDescription, "Apns cert name is NULL");

  // Moves past the longest delay of the later steps, so a retry scheduled at any step would have
  // fired before the PUT counts are checked.
  environment_.advance(VQDeviceTokenBinder::kLaterRetryBaseSeconds + VQDeviceTokenBinder::kLaterRetrySpreadSeconds);
  EXPECT_TRUE(environment_.runUntilIdle());
  EXPECT_EQ(requestsTo(kUserPath, "PUT"), 0u);
  // kUserPath names alice's record only, so bob's path is spelled out here.
  EXPECT_EQ(requestsTo("/org/app/users/bob", "PUT"), 0u);
}

}  // namespace
}  // namespace vqsdk::clienttest
