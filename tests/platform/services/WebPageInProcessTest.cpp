// The page engine on the test's main thread, behind the page process's
// inbox and rules: the requests it is sent are handled in main-queue tasks,
// in order, a wait for a reply handles what was queued before it, and what it cannot read
// ends it as the page process would end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageInProcess.h"
#include "tests/support/TestEnvironment.h"

namespace services {
namespace {

constexpr double kScriptSeconds = 1;
constexpr std::uint64_t kScriptMemoryBytes = 16 * 1024 * 1024;

class WebPageInProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_.setHandlers([this](WebPageFrame frame) { received_.push_back(std::move(frame)); },
                         [this](const std::string& reason) { ended_.push_back(reason); });
  }

  static WebPageFrame load(const WebPageHeader& header, const std::string& body) {
    return encodeLoad(header, {"https://127.0.0.1/", body, {100, 100, 0, 0, 1}, kScriptSeconds, kScriptMemoryBytes});
  }

  // The kinds of the frames the handler heard, in order.
  std::vector<WebPageKind> kinds() const {
    std::vector<WebPageKind> kinds;
    for (const WebPageFrame& frame : received_) kinds.push_back(frame.kind);
    return kinds;
  }

  supporttest::TestEnvironment env_;
  WebPageInProcess channel_;
  std::vector<WebPageFrame> received_;
  std::vector<std::string> ended_;
};

TEST_F(WebPageInProcessTest, RequestsSentAreHandledInOrderInTasksOfTheirOwn) {
  channel_.send(load({1, 1}, "<script>var six = 6;</script>"));
  channel_.send(encodeTextMessage(WebPageKind::Evaluate, {1, 2}, "six * 7"));
  EXPECT_TRUE(received_.empty()) << "handled in a task of its own, not within send";
  env_.runUntilIdle();
  EXPECT_EQ(kinds(), (std::vector<WebPageKind>{WebPageKind::LaidOut, WebPageKind::Evaluated}));
  EXPECT_TRUE(ended_.empty());
}

TEST_F(WebPageInProcessTest, ARequestAwaitedIsAnsweredAfterTheOnesQueuedBeforeIt) {
  channel_.send(load({1, 1}, "<script>var six = 6;</script>"));
  const std::optional<WebPageFrame> reply =
      channel_.request(encodeTextMessage(WebPageKind::Evaluate, {1, 2}, "six * 7"), 2, 0);
  ASSERT_TRUE(reply);
  WebPageHeader header;
  EXPECT_EQ(decodeTextMessage(*reply, header, WebPageWireLimits::kMostJSONBytes), "42");
  env_.runUntilIdle();
  EXPECT_EQ(kinds(), std::vector<WebPageKind>{WebPageKind::LaidOut});
}

TEST_F(WebPageInProcessTest, ARequestTheEngineCannotReadEndsTheChannel) {
  channel_.send(WebPageFrame{WebPageKind::Load, "unreadable", ""});
  env_.runUntilIdle();
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_TRUE(channel_.ended());
  channel_.send(load({2, 2}, "<title>two</title>"));
  env_.runUntilIdle();
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(ended_.size(), 1u);
}

}  // namespace
}  // namespace services
