/*
 * Drives account creation against the local REST peer and checks the request that goes out, the
 * names refused before one is sent, and the error code each failure ends in. SetUp publishes a
 * server list before the config manager and the registration object are built, so requests are
 * routed to the peer. Answers are the peer's own or scripted per path, and the peer's record of
 * requests shows what was really sent.
 */
#include "engine/runtime/VQAccountRegistration.h"

#include <gtest/gtest.h>

#include "tests/engine/runtime/RestPeerEnvironment.h"

namespace velquo {
namespace {

using enginetest::hostJson;

constexpr const char* kUsersPath = "/org/app/users";

class VQAccountRegistrationTest : public enginetest::RestPeerEnvironment {
 protected:
  void SetUp() override {
    RestPeerEnvironment::SetUp();
    peer_.setServerList(serverList());
    config_ = makeConfigManager();
    registration_ = std::make_unique<VQAccountRegistration>(config_);
  }

  std::shared_ptr<VQConfigManager> config_;
  std::unique_ptr<VQAccountRegistration> registration_;
};

TEST_F(VQAccountRegistrationTest, RegistersTheNormalisedName) {
  EXPECT_EQ(registration_->createAccount("  Alice.B_1 \t", "Pass Word")->code, 0);
  EXPECT_TRUE(peer_.hasUser("alice.b_1"));
  const auto sent = peer_.requestsTo(kUsersPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The name is trimmed and lower-cased, while the password keeps its case and inner space. The
  // comparison is textual, so member order counts too.
  EXPECT_EQ(sent[0].body, "{\"password\":\"Pass Word\",\"username\":\"alice.b_1\"}");
}

TEST_F(VQAccountRegistrationTest, IllegalNameIsRefusedWithoutARequest) {
  for (const char* name : {"a b", "", "   ", "名字"}) {
    EXPECT_EQ(registration_->createAccount(name, "pw")->code, VQError::INVALID_USER_NAME) << name;
  }
  EXPECT_TRUE(peer_.requestsTo(kUsersPath).empty());
}

TEST_F(VQAccountRegistrationTest, RefusalReasons) {
  struct Case {
    std::string body;
    int code;
  };
  const Case cases[] = {
      {"{\"error\":\"duplicate_unique_property_exists\"}", VQError::USER_ALREADY_EXIST},
      {"{\"error\":\"illegal_argument\"}", VQError::USER_ILLEGAL_ARGUMENT},
      {"{\"error\":\"other\"}", VQError::USER_REG_FAILED},
      {"{}", VQError::USER_REG_FAILED},
      {"", VQError::USER_REG_FAILED},
      {"[\"error\"]", VQError::USER_REG_FAILED},
      {"\"illegal_argument\"", VQError::USER_REG_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    peer_.script(kUsersPath, {400, c.body});
    EXPECT_EQ(registration_->createAccount("bob", "pw")->code, c.code);
  }
  // One request per case: a 400 is final and is not retried, whatever its body.
  EXPECT_EQ(peer_.requestsTo(kUsersPath).size(), std::size(cases));
}

TEST_F(VQAccountRegistrationTest, RefusedConnectionGivesServerNotReachable) {
  peers::RestPeer closed;
  ASSERT_TRUE(closed.start());
  const std::string refused = "127.0.0.1:" + std::to_string(closed.port());
  // Stopping a peer that had just been listening leaves a port that refuses connections.
  closed.stop();
  peer_.setServerList(serverList({hostJson(refused)}));
  ASSERT_EQ(config_->dnsManager()->getDnsListFromServer()->code, 0);
  // Drops the server-list fetch above from the record, so the last check sees only what
  // createAccount causes.
  peer_.clearRequests();
  const auto error = registration_->createAccount("bob", "pw");
  EXPECT_EQ(error->code, VQError::SERVER_NOT_REACHABLE);
  EXPECT_FALSE(error->description.empty());
  EXPECT_NE(error->description, "Server is not reachable.");
  EXPECT_TRUE(peer_.requests().empty());
}

}  // namespace
}  // namespace velquo
