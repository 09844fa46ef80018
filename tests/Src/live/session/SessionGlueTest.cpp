// The messaging session glue against the local peers: engine log-in with
// its retry chain, log-out, accounts following each other, push options.
#include <gtest/gtest.h>

#include "Src/core/DestinationScreens.h"
#include "engine/protocol/generated/msync.pb.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/support/Wait.h"

namespace livetest {
namespace {

constexpr char kUserPath[] = "/org/app/users/alice";

class LoginScreen : public uikit::UIViewController, public LoginCoverScreen {};

class SessionGlueTest : public LiveSessionEnvironment {
 protected:
  void SetUp() override {
    LiveSessionEnvironment::SetUp();
    // Past the app's deferred start-up, so only the glue adds delayed work.
    environment_.advance(AppDelegate::kDeferredStartDelay);
    baselineTimers_ = foundation::RunLoop::main().pendingTimerCount();
  }

  size_t loginFrames() const {
    size_t count = 0;
    for (const auto& received : server_.received()) {
      count += received.frame->command() == velquo::pb::MSync::PROVISION ? 1 : 0;
    }
    return count;
  }

  // Waits for the n-th engine log-in to reach the server, then for the
  // glue's answer to it on the main thread (a scheduled retry or the
  // log-in state).
  void waitForRefusedLogin(size_t n) {
    ASSERT_TRUE(server_.waitUntil([&] { return loginFrames() >= n; }, vqsdk::clienttest::kWaitMs)) << "attempt " << n;
    ASSERT_TRUE(supporttest::waitUntil([&] { return foundation::RunLoop::main().pendingTimerCount() > baselineTimers_; }))
        << "no retry after attempt " << n;
  }

  std::vector<peers::RecordedRequest> putsTo(const std::string& path) const {
    std::vector<peers::RecordedRequest> puts;
    for (const auto& request : peer_.requestsTo(path)) {
      if (request.method == "PUT") puts.push_back(request);
    }
    return puts;
  }

  // The alerts on the key window.
  static std::vector<std::shared_ptr<UpgradeAlertView>> alerts() {
    std::vector<std::shared_ptr<UpgradeAlertView>> found;
    for (const auto& view : uikit::UIApplication::sharedApplication().keyWindow()->subviews()) {
      if (auto alert = std::dynamic_pointer_cast<UpgradeAlertView>(view)) found.push_back(alert);
    }
    return found;
  }

  void loggedInElsewhere() {
    LoginStateLog log;
    appLogin("7", "amy", "alice");
    // The log-in itself: the log-out of a case before may still be told first.
    ASSERT_TRUE(supporttest::waitUntil([&] { return !log.states.empty() && log.states.back(); }));
    server_.sendStatistic("alice", 2);
    ASSERT_TRUE(supporttest::waitUntil([&] { return alerts().size() == 1 && !glueClient_->isLoggedIn(); }));
    EXPECT_TRUE(glue_->hasShowAlertLoginFromOtherDevice);
    glue_->didLoginFromOtherDevice();  // again while the alert is up
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->titleLabel()->text(), VelqMyObj::kLoginElsewhereTitle);
    EXPECT_EQ(alerts()[0]->messageLabel()->text(), VelqMyObj::kLoginElsewhereMessage);
  }

  void tap(const std::string& title) {
    const auto shown = alerts();
    if (shown.empty()) FAIL() << "no alert to tap " << title;
    for (const auto& button : shown[0]->buttons()) {
      if (button->titleForState(uikit::UIControlStateNormal) == title) {
        button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
        return;
      }
    }
    FAIL() << "no button " << title;
  }

  size_t baselineTimers_ = 0;
};

TEST_F(SessionGlueTest, RefusedLoginsAreRetriedEveryThreeSecondsUntilOneSucceeds) {
  LoginStateLog log;
  server_.setLoginScript(msgserver::LoginScript::refuse());
  appLogin("7", "amy", "alice");
  waitForRefusedLogin(1);
  environment_.advance(VelqMyObj::kLoginRetryDelaySeconds - 0.1);
  EXPECT_EQ(loginFrames(), 1u);  // not before 3 s
  environment_.advance(0.1);
  waitForRefusedLogin(2);
  server_.setLoginScript(msgserver::LoginScript());
  environment_.advance(VelqMyObj::kLoginRetryDelaySeconds);

  ASSERT_TRUE(supporttest::waitUntil([&] { return !log.states.empty() && !putsTo(kUserPath).empty(); }));
  EXPECT_EQ(log.states, std::vector<bool>{true});
  EXPECT_TRUE(glue_->isInLogin());
  EXPECT_TRUE(glueOptions_->isAutoLogin());
  const Value pushed = foundation::JSONSerialization::JSONObjectWithData(putsTo(kUserPath).back().body).value;
  EXPECT_EQ(pushed["nickname"].stringValue(), "amy");
  EXPECT_EQ(pushed["notification_display_style"].intValue(), 0);
  EXPECT_EQ(pushed["notification_no_disturbing"].intValue(), 0);  // off
  // The chain has ended: no further log-in later on.
  const size_t frames = loginFrames();
  environment_.advance(10 * VelqMyObj::kLoginRetryDelaySeconds);
  EXPECT_EQ(loginFrames(), frames);
}

TEST_F(SessionGlueTest, LogoutEndsTheRetryChainAndTwoFailuresKeepOneChain) {
  server_.setLoginScript(msgserver::LoginScript::refuse());
  appLogin("7", "amy", "alice");
  waitForRefusedLogin(1);
  // A second refused log-in with retry while the first chain waits.
  UserManager::sharedInstance()->loginToZQIsNeedRetryWhenFailed(true, nullptr);
  waitForRefusedLogin(2);
  ASSERT_TRUE(supporttest::waitUntil([&] { return foundation::RunLoop::main().pendingTimerCount() >= baselineTimers_ + 2; }));
  environment_.advance(VelqMyObj::kLoginRetryDelaySeconds);
  ASSERT_TRUE(server_.waitUntil([&] { return loginFrames() >= 3; }, vqsdk::clienttest::kWaitMs));
  waitForRefusedLogin(3);
  EXPECT_EQ(loginFrames(), 3u);  // one chain went on, not two

  UserManager::sharedInstance()->logout();
  environment_.advance(10 * VelqMyObj::kLoginRetryDelaySeconds);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(loginFrames(), 3u);
}

TEST_F(SessionGlueTest, FailedTokenUnbindingStillEndsTheSessionBeforeTheNextAccount) {
  LoginStateLog log;
  appLogin("7", "amy", "alice");
  ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
  ASSERT_TRUE(server_.online("alice"));

  peer_.script(kUserPath, peers::RestReply(500, R"({"error":"internal"})"));
  UserManager::sharedInstance()->logout();
  appLogin("8", "ben", "bob");

  ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 3; }));
  EXPECT_EQ(log.states, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(glueClient_->currentUsername(), "bob");
  EXPECT_TRUE(
      server_.waitUntil([&] { return !server_.online("alice") && server_.online("bob"); }, vqsdk::clienttest::kWaitMs));
  // The unbinding was asked for (and refused) before bob logged in.
  ASSERT_FALSE(putsTo(kUserPath).empty());
}

TEST_F(SessionGlueTest, PushOptionsNeedNetworkAndBothLogins) {
  std::vector<bool> results;
  glue_->changeNoDisturbStateAndBlock([&](bool success) { results.push_back(success); });
  EXPECT_EQ(results, std::vector<bool>{false});  // logged out: at once

  LoginStateLog log;
  appLogin("7", "amy", "alice");
  // The write that follows every engine log-in.
  ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1 && !putsTo(kUserPath).empty(); }));
  networkType_ = 0;
  glue_->changeNoDisturbStateAndBlock([&](bool success) { results.push_back(success); });
  EXPECT_EQ(results, (std::vector<bool>{false, false}));

  networkType_ = 2;
  appUser()->noDisturb = true;
  const size_t before = putsTo(kUserPath).size();
  glue_->changeNoDisturbStateAndBlock([&](bool success) { results.push_back(success); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return results.size() == 3; }));
  EXPECT_TRUE(results.back());
  ASSERT_GT(putsTo(kUserPath).size(), before);
  const Value pushed = foundation::JSONSerialization::JSONObjectWithData(putsTo(kUserPath).back().body).value;
  EXPECT_EQ(pushed["notification_no_disturbing"].intValue(), 1);  // all day
  EXPECT_FALSE(pushed.containsKey("notification_no_disturbing_start"));
}

TEST_F(SessionGlueTest, LaunchWithAutomaticLoginLeavesTheLoginToTheEngine) {
  LoginStateLog log;
  appLogin("7", "amy", "alice");
  ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
  ASSERT_TRUE(glueClient_->isAutoLogin());
  const size_t frames = loginFrames();
  glue_->handleWhenAppLaunch();
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(loginFrames(), frames);
}

using LoginElsewhereTest = SessionGlueTest;

// The server gave the account's session to a log-in on another phone: the
// app asks once, and either answer logs it out; logging in again is a new
// log-in on the login screen.
TEST_F(LoginElsewhereTest, EitherAnswerLogsTheAppOutAndLoggingInAgainOpensTheLoginScreen) {
  travel::destination::registerDestination(travel::destination::kLoginCoverVC,
                                           [] { return std::make_shared<LoginScreen>(); });
  struct Case {
    const char* button;
    bool opensLogin;
  };
  for (const Case& c : {Case{VelqMyObj::kAcknowledgeButton, false}, Case{VelqMyObj::kLoginAgainButton, true}}) {
    SCOPED_TRACE(c.button);
    loggedInElsewhere();
    tap(c.button);
    EXPECT_FALSE(glue_->hasShowAlertLoginFromOtherDevice);
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(UserManager::sharedInstance()->isLegalLogin());
    environment_.advance(2 * uikit::UIViewController::kTransitionDuration);
    const auto top = AppDelegate::currentRootNav()->topViewController();
    EXPECT_EQ(std::dynamic_pointer_cast<LoginScreen>(top) != nullptr, c.opensLogin);
    if (c.opensLogin) AppDelegate::currentRootNav()->popToRootViewControllerAnimated(false);
  }
}

}  // namespace
}  // namespace livetest
