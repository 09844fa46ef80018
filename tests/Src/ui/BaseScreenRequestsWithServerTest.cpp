// Going back from a screen cancels the server requests that screen started
// and no other screen's: two screens wait on slow replies of the local
// application server; one goes back.

#include <gtest/gtest.h>

#include <functional>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Src/core/ServerAPITestSupport.h"
#include "tests/support/Gate.h"

namespace {

using foundation::Value;

// Leaves time to go back from one screen while both requests still wait for their replies.
constexpr int kSlowReplyMs = 400;

// What the completion callback reported. The callback holds a reference to it, so a Result has to
// outlive its request.
struct Result {
  int calls = 0;
  bool success = false;
  bool cancelled = false;
};

class Screen : public BaseViewController {};

class BaseScreenRequestsTest : public servertest::ServerAPITest {
 protected:
  // Scripts two slow replies, one for each screen's request. The base set-up runs first because
  // the server and the client rest on it.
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

  // Passing the screen's own request list ties the request to that screen; this is what going back
  // later cancels.
  void start(const std::shared_ptr<Screen>& screen, Result& result, const char* action = "info") {
    client->startWithM(
        "User", action, Value(), true, false, false, true,
        [&result](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr& error) {
          ++result.calls;
          result.success = success;
          // Tells a cancel apart from other failures; with no error it is false.
          result.cancelled = error && error->code == net::HttpResult::Error::Cancelled;
        },
        screen->screenRequests());
  }

  // Shared by both screens, so a cancel that reached past the leaving screen would show in the
  // other one's result.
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

  // Without a pop and with the screen still held by the test, the cancel can come only from going
  // back itself.
  leaving->goBackWithIsPop(false, false);
  // Waits for the callback, since the cancel need not be reported before goBackWithIsPop returns.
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

// A finished request leaves the screen's list, so going back finds nothing to cancel and the
// callback is not run a second time.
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

// Regression: a request's wait view showed over the screen that covered the
// screen whose request it was. It shows only while that screen is the one
// on screen: hidden while covered (by a screen it presents or one pushed
// over it), back when uncovered while the request runs, gone at its end.
TEST_F(BaseScreenRequestsTest, ARequestsWaitViewShowsOnlyWhileItsScreenIsOnScreen) {
  // One way to cover a screen paired with the way to uncover it, so the same checks run for both.
  struct Cover {
    const char* name;
    std::function<void(Screen& asking, const std::shared_ptr<Screen>& cover)> open;
    std::function<void(Screen& asking)> close;
  };
  const Cover covers[] = {
      {"a screen it presents",
       [](Screen& asking, const std::shared_ptr<Screen>& cover) { asking.presentViewController(cover, false); },
       [](Screen& asking) { asking.dismissViewControllerAnimated(false); }},
      {"a screen pushed over it",
       [](Screen& asking, const std::shared_ptr<Screen>& cover) {
         asking.navigationController()->pushViewController(cover, false);
       },
       [](Screen& asking) { asking.navigationController()->popViewControllerAnimated(false); }},
  };
  const auto& pop = PopManager::sharedInstance();
  const auto root = harness.keyWindow()->rootViewController();
  for (const Cover& cover : covers) {
    SCOPED_TRACE(cover.name);
    // The reply is held until the gate opens, so the request is certain to be running during the
    // checks, however long they take. The handler refers to this local gate, and the wait for the
    // result below keeps it in scope until the reply has been made.
    supporttest::Gate held;
    server.setHandler("User", "held", [&held](const peers::AppRequest&) {
      held.wait();
      return peers::AppReply::envelope(1, "");
    });
    auto asking = std::make_shared<Screen>();
    // The navigation controller is needed for the push case; the presenting case works inside it
    // as well.
    root->presentViewController(std::make_shared<uikit::UINavigationController>(asking), false);
    harness.advance(1);
    Result result;
    start(asking, result, "held");
    EXPECT_TRUE(pop.isShow) << "its screen is on screen";

    cover.open(*asking, std::make_shared<Screen>());
    harness.advance(1);
    EXPECT_FALSE(pop.isShow) << "another screen covers its screen";
    cover.close(*asking);
    harness.advance(1);
    EXPECT_TRUE(pop.isShow) << "its screen is back and the request still runs";

    held.open();
    servertest::waitFor([&] { return result.calls > 0; });
    harness.advance(1);
    EXPECT_FALSE(pop.isShow) << "the request has ended";
    // Clears the root, so the next case can present its own stack from it.
    root->dismissViewControllerAnimated(false);
    harness.advance(1);
  }
}

}  // namespace
