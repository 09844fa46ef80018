/*
 * Uploads small pictures through FormUploadClient to an object store running on this machine, then
 * checks what the store kept, what the caller was told and how many requests it took. The fixture
 * starts the store before each test and builds a configuration that points at it; upload() then
 * serves the main queue until a callback has run. Faults are scripted before the upload: the store
 * uses scripted replies in order, one for each form request, and judges the request itself once
 * none is left.
 */
#include "platform/services/upload/FormUploadClient.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

// Real seconds a test waits at most for an answer from the local store.

peers::PeerReply answer(int status, std::string body = "") {
  peers::PeerReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

class FormUploadClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.start()); }

  FormUploadConfig config(int retries = 0) const {
    FormUploadConfig config;
    config.bucket = peers::ObjectStore::kDefaultBucket;
    config.formPasscode = peers::ObjectStore::kDefaultFormPasscode;
    config.policyValiditySeconds = 1800;
    config.formAPI = store_.origin() + "/";
    // Counts the tries after the first, so 2 allows three requests in all and the default 0 allows
    // one.
    config.retries = retries;
    return config;
  }

  struct Outcome {
    int reports = 0;
    std::optional<foundation::Value> reply;
    std::string error;
  };
  // Uploads a small picture and serves the main queue until the report.
  Outcome upload(FormUploadConfig config, const std::string& key) {
    // Declared before the client, so it outlives it: both callbacks write to it by reference.
    Outcome outcome;
    FormUploadClient client(std::move(config));
    client.uploadImage(
        servicestest::twoColourImage(8, 6, 0xFF0000, 0x00FF00), key,
        [&](const foundation::Value& reply) {
          ++outcome.reports;
          outcome.reply = reply;
        },
        [&](const std::string& error) {
          ++outcome.reports;
          outcome.error = error;
        });
    EXPECT_TRUE(supporttest::waitUntil([&] { return outcome.reports > 0; }, supporttest::kRoundTripLimit));
    // Serves whatever is still queued, so that a second report would be counted too. Without this,
    // a check that reports equals 1 could pass too early.
    foundation::RunLoop::main().runUntilIdle();
    return outcome;
  }

  supporttest::TestEnvironment environment_;
  peers::ObjectStore store_;
};

TEST_F(FormUploadClientTest, StoresThePictureEncodedAfterItsKeyAndAnswersTheStoredPath) {
  struct Case {
    std::string key;
    std::string magic;
  };
  for (const Case& c : {Case{"/1234567890/iOS/1.png", "\x89PNG"}, Case{"/1234567890/iOS/2.jpg", "\xFF\xD8\xFF"}}) {
    Outcome outcome = upload(config(), c.key);
    ASSERT_TRUE(outcome.reply) << outcome.error;
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ((*outcome.reply)["url"].stringValue(), c.key);
    // The store files a picture under its key without the leading slash: "/1234567890/iOS/1.png"
    // is kept as "1234567890/iOS/1.png". If nothing was stored there, at() throws and the test
    // fails.
    const std::string stored = store_.stored().at(c.key.substr(1));
    EXPECT_EQ(stored.substr(0, c.magic.size()), c.magic) << c.key;
  }
}

TEST_F(FormUploadClientTest, StoreRefusesAWrongSignatureOrAnExpiredPolicy) {
  FormUploadConfig wrongPasscode = config();
  wrongPasscode.formPasscode = "not the passcode";
  FormUploadConfig expired = config();
  // A negative validity puts the policy's end before the moment it is made, so no waiting is
  // needed.
  expired.policyValiditySeconds = -1;
  for (const FormUploadConfig& c : {wrongPasscode, expired}) {
    Outcome outcome = upload(c, "/1234567890/iOS/3.jpg");
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_FALSE(outcome.reply);
    EXPECT_FALSE(outcome.error.empty());
  }
  EXPECT_TRUE(store_.stored().empty());
}

TEST_F(FormUploadClientTest, ServerErrorsAndClosedConnectionsAreTriedAgainUpToTheRetries) {
  store_.scriptFormReply(answer(503));
  peers::PeerReply closed;
  closed.closeConnection = true;
  store_.scriptFormReply(closed);
  Outcome outcome = upload(config(2), "/1234567890/iOS/4.jpg");
  ASSERT_TRUE(outcome.reply) << outcome.error;
  // The 503, the closed connection and then the store's own answer: two retries are just enough.
  EXPECT_EQ(store_.formRequestCount(), 3);

  store_.scriptFormReply(answer(500));
  store_.scriptFormReply(answer(502));
  Outcome failed = upload(config(1), "/1234567890/iOS/5.jpg");
  EXPECT_EQ(failed.reports, 1);
  EXPECT_FALSE(failed.reply);
  // The store counts over the whole test: three requests from the first upload and two from this
  // one, the first try and its single retry.
  EXPECT_EQ(store_.formRequestCount(), 5);
}

TEST_F(FormUploadClientTest, AClientRefusalIsNotTriedAgain) {
  store_.scriptFormReply(answer(400, "{\"code\":400,\"message\":\"bad\"}"));
  Outcome outcome = upload(config(2), "/1234567890/iOS/6.jpg");
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.error.find("bad"), std::string::npos);
  // Two retries were allowed, so a count of one shows that the 400 itself ended the upload.
  EXPECT_EQ(store_.formRequestCount(), 1);
}

TEST_F(FormUploadClientTest, AReplyThatIsNotAnObjectIsAFailure) {
  // The status is a success and the body is valid JSON, so only its shape, an array, can make the
  // upload fail.
  store_.scriptFormReply(answer(200, "[1,2]"));
  Outcome outcome = upload(config(), "/1234567890/iOS/7.jpg");
  EXPECT_FALSE(outcome.reply);
  EXPECT_FALSE(outcome.error.empty());
}

TEST_F(FormUploadClientTest, DestroyedClientReportsNothing) {
  peers::PeerReply slow = answer(200, "{\"url\":\"/x\"}");
  // Holds the reply back so that the client is destroyed at the end of the block below while its
  // request is still open.
  slow.delayMs = 400;
  store_.scriptFormReply(slow);
  int reports = 0;
  {
    FormUploadClient client(config());
    client.uploadImage(
        servicestest::twoColourImage(4, 4, 0, 0), "/1234567890/iOS/8.jpg",
        [&](const foundation::Value&) { ++reports; }, [&](const std::string&) { ++reports; });
  }
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace services
