// Going back from a screen cancels the server requests that screen started
// and no other screen's: two screens wait on slow replies of the local
// application server; one goes back.

#include <gtest/gtest.h>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"
#include "tests/Src/core/ServerAPITestSupport.h"

namespace {

using foundation::Value;

constexpr int kSlowReplyMs = 400;

struct Result {
  int calls = 0;
  bool success = false;
  bool cancelled = false;
};

class Screen : public BaseViewController {};

class BaseScreenRequestsTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    client = makeClient("", std::nullopt);
    for (int i = 0; i < 2; ++i) {
      peers::AppReply reply = peers::AppReply::envelope(1, "");
      reply.delayMs = kSlowReplyMs;
      server.script("User", "info", reply);
    }
  }
  void TearDown() override { transport.reset(); }

  void start(const std::shared_ptr<Screen>& screen, Result& result) {
    client->startWithM(
        "User", "info", Value(), true, false, false, true,
        [&result](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr& error) {
          ++result.calls;
          result.success = success;
          result.cancelled = error && error->code == net::HttpResult::Error::Cancelled;
        },
        screen->screenRequests());
  }

  std::unique_ptr<AuthorizeURL> client;
};

TEST_F(BaseScreenRequestsTest, GoingBackCancelsOnlyThatScreensRequests) {
  auto leaving = std::make_shared<Screen>();
  auto staying = std::make_shared<Screen>();
  Result left;
  Result stayed;
  start(leaving, left);
  start(staying, stayed);
  EXPECT_EQ(leaving->screenRequests()->count(), 1u);

  leaving->goBackWithIsPop(false, false);
  servertest::waitFor([&] { return left.calls > 0; });
  EXPECT_TRUE(left.cancelled);
  EXPECT_FALSE(left.success);
  EXPECT_EQ(stayed.calls, 0);
  EXPECT_TRUE(PopManager::sharedInstance().isShow) << "the request still running keeps its wait view";

  servertest::waitFor([&] { return stayed.calls > 0; });
  EXPECT_TRUE(stayed.success);
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
  EXPECT_EQ(staying->screenRequests()->count(), 0u);
  EXPECT_EQ(leaving->screenRequests()->count(), 0u);
}

TEST_F(BaseScreenRequestsTest, AFinishedRequestIsNoLongerTheScreens) {
  auto screen = std::make_shared<Screen>();
  Result first;
  start(screen, first);
  servertest::waitFor([&] { return first.calls > 0; });
  EXPECT_TRUE(first.success);
  EXPECT_EQ(screen->screenRequests()->count(), 0u);
  screen->goBackWithIsPop(false, false);
  EXPECT_EQ(first.calls, 1);
}

}  // namespace
