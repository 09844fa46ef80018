/*
 * Runs platform log-ins end to end against fake client apps, a fake web service for the platforms
 * and a fake app server. A log-in goes from startLogin to the client app, whose answer leads to a
 * profile request and then to pfLogin on the server, and a success leaves a user in the session.
 * The client must be asked before it can answer, and waitForOutcome must run before the outcome is
 * read. Faults are injected at each stage to see that a failure stops the chain and is reported.
 * The remaining tests cover the index range and the routing of callback URLs.
 */
#include <gtest/gtest.h>

#include "Src/ui/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertView.h"
#include "tests/Src/account/social/SocialPlatformEnvironment.h"

namespace socialtest {
namespace {

using foundation::Value;

class SocialLoginTest : public SocialPlatformEnvironment {
 protected:
  // The opener is pushed before the log-in screen so that it lies beneath it. A finished log-in
  // can then be recognised by the opener being on top again.
  void SetUp() override {
    SocialPlatformEnvironment::SetUp();
    makeRegistry();
    launchApp();
    opener = std::make_shared<appservices::StandInScreen>();
    rootNav()->pushViewController(opener, false);
    goToVC::sharedInstance()->goToLoginVC();
    harness.runUntilIdle();
  }

  std::shared_ptr<appservices::StandInScreen> opener;
};

TEST_F(SocialLoginTest, WeChatLogsInThroughTheCallbackURLTokenExchangeAndCheckedServerLogin) {
  const auto outcome = startLogin(SocialLogin::kWeChat);
  ASSERT_EQ(clients.weChat->authRequests().size(), 1u);
  EXPECT_EQ(clients.weChat->authRequests()[0].scope, "snsapi_userinfo");
  EXPECT_EQ(clients.weChat->authRequests()[0].state, "2015");
  EXPECT_EQ(clients.weChat->registeredAppId(), SocialPlatformSettings::kDefaultWeChatAppId);

  // The WeChat app answers by opening the app's callback URL.
  EXPECT_TRUE(clients.weChat->answerAuth(0, platforms.issueWeChatCode(kWeChatOpenId)));
  waitForOutcome(outcome);

  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  const auto targets = platforms.requestTargets();
  // Exactly two web requests are allowed, in this order: the code is exchanged for a token, and
  // the token then fetches the profile.
  ASSERT_EQ(targets.size(), 2u);
  // rfind with position 0 can match only at the start, so comparing with 0 is a "starts with"
  // test.
  EXPECT_EQ(targets[0].rfind("/sns/oauth2/access_token?appid=", 0), 0u);
  EXPECT_NE(targets[0].find("&grant_type=authorization_code"), std::string::npos);
  EXPECT_EQ(targets[1].rfind("/sns/userinfo?access_token=token-WX-", 0), 0u);
  const auto request = server.requestsTo("User", "pfLogin").at(0);
  EXPECT_EQ(request.param("pf_id"), kWeChatOpenId);
  EXPECT_EQ(request.param("pf_type"), "3");
  EXPECT_EQ(request.param("pf_username"), "微信旅人");
  EXPECT_EQ(request.param("pf_head_pic"), "https://pics.test/wx.png");
  EXPECT_EQ(request.param("pf_union_id"), kWeChatUnionId);
  // The check value is the MD5 of the platform id directly followed by the type digit, so it
  // changes if either of the two parameters does.
  EXPECT_EQ(request.param("ak"), Common::md5(std::string(kWeChatOpenId) + "3"));
  // The token sent to our server has to be one the fake platform issued and can trace to an
  // account; the server login relies on that to check the id.
  EXPECT_TRUE(platforms.tokenOwner(peers::PlatformWebPeer::kWeChat, request.param("pf_access_token")));
  ASSERT_NE(session()->loginUser(), nullptr);
  EXPECT_EQ(session()->loginUser()->uid, "2001");
  EXPECT_EQ(rootNav()->topViewController(), opener);
}

// Each WeChat road that ends without a usable answer fails the log-in once,
// with the platform's text, and sends nothing to our server.
TEST_F(SocialLoginTest, WeChatErrorAnswersFailTheLogin) {
  struct Case {
    const char* name;
    std::function<void(peers::PlatformWebPeer&)> fault;
    int authErrCode;
  };
  // The first case stops in the client app, before any web request. The others let the app agree
  // (code 0) and break one web step: an error inside a 200 reply, a dropped connection, or a body
  // that cannot be parsed. The profile cases need the token exchange to work again after two cases
  // made it fail.
  const std::vector<Case> cases{
      {"refused in the WeChat app", [](peers::PlatformWebPeer&) {}, services::WeChatPlatform::kErrCodeAuthDeny},
      {"token exchange with an error code",
       [](peers::PlatformWebPeer& p) {
         p.script("/sns/oauth2/access_token", {200, R"({"errcode":40029,"errmsg":"invalid code"})"});
       },
       0},
      {"token exchange cut off before its body",
       [](peers::PlatformWebPeer& p) {
         peers::PeerReply drop;
         drop.closeConnection = true;
         p.script("/sns/oauth2/access_token", drop);
       },
       0},
      {"profile with an error code",
       [](peers::PlatformWebPeer& p) {
         p.script("/sns/userinfo", {200, R"({"errcode":40001,"errmsg":"invalid credential"})"});
       },
       0},
      {"profile that is not JSON", [](peers::PlatformWebPeer& p) { p.script("/sns/userinfo", {200, "<html>"}); },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is set up first, because the client's answer is what starts the web requests.
    c.fault(platforms);
    const auto outcome = startLogin(SocialLogin::kWeChat);
    clients.weChat->answerAuth(c.authErrCode, platforms.issueWeChatCode(kWeChatOpenId));
    waitForOutcome(outcome);
    // One call exactly: a chain that reported the failure at two stages would show 2 here.
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(toast(), "登录失败");
    EXPECT_TRUE(server.requestsTo("User", "pfLogin").empty());
    EXPECT_EQ(session()->loginUser(), nullptr);
  }
}

TEST_F(SocialLoginTest, QQLogsInWithOnlyTheProfilePermissionAndKeepsNoTokenInDefaults) {
  const auto outcome = startLogin(SocialLogin::kQQ);
  ASSERT_EQ(clients.qq->authRequests().size(), 1u);
  EXPECT_EQ(clients.qq->authRequests()[0], std::vector<std::string>{"get_user_info"});

  const std::string token = platforms.issueToken(peers::PlatformWebPeer::kQQ, kQQOpenId);
  EXPECT_TRUE(clients.qq->answerLogin(kQQOpenId, token, 7776000));
  waitForOutcome(outcome);

  EXPECT_TRUE(outcome->success);
  const auto request = server.requestsTo("User", "pfLogin").at(0);
  EXPECT_EQ(request.param("pf_id"), kQQOpenId);
  EXPECT_EQ(request.param("pf_type"), "1");
  EXPECT_EQ(request.param("pf_username"), "Q友");
  EXPECT_EQ(request.param("pf_head_pic"), "https://pics.test/qq.png");
  EXPECT_EQ(request.param("pf_access_token"), token);
  // QQ has no union id here, and the parameter is left out altogether, not sent empty.
  EXPECT_FALSE(request.has("pf_union_id"));
  EXPECT_EQ(session()->loginUser()->uid, "2002");
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults->stringForKey(QQManager::kOpenIdKey), kQQOpenId);
  EXPECT_GT(defaults->doubleForKey(QQManager::kExpirationDateKey), 0);
  // The open id and expiry date are kept in the defaults, but the token must not be, as it would
  // then lie in plain stored preferences.
  EXPECT_TRUE(defaults->objectForKey(QQManager::kAccessTokenKey).isNull());
}

TEST_F(SocialLoginTest, QQErrorAnswersFailTheLogin) {
  // Refused in the QQ app.
  auto outcome = startLogin(SocialLogin::kQQ);
  clients.qq->refuseLogin(true);
  waitForOutcome(outcome);
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(toast(), "登录失败");

  // The profile answer carries QQ's error code.
  platforms.script("/user/get_user_info", {200, R"({"ret":100016,"msg":"access token check failed"})"});
  outcome = startLogin(SocialLogin::kQQ);
  clients.qq->answerLogin(kQQOpenId, platforms.issueToken(peers::PlatformWebPeer::kQQ, kQQOpenId), 60);
  waitForOutcome(outcome);
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_TRUE(server.requestsTo("User", "pfLogin").empty());
}

// A profile request that cannot be sent shows QQ's alert and still answers
// the log-in, so the caller is never left waiting. The alert is the screen's
// the person asked from, never the whole app's: it goes with that screen.
TEST_F(SocialLoginTest, AQQProfileThatCannotBeRequestedFailsTheLogin) {
  const auto outcome = startLogin(SocialLogin::kQQ);
  // Emptying the token and then calling the finish handler directly gives a log-in that the app
  // reports as done but that has nothing to request the profile with.
  clients.qq->setAccessToken("");
  manager->qqManager()->tencentDidLogin();
  harness.runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  // The list is kept in a local so the same alert object can still be asked whether it is visible
  // after the next screen has been pushed.
  const auto alerts = uikit::ButtonAlert::visibleAlerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()->title(), "获取QQ个人信息失败");
  EXPECT_EQ(alerts.back()->message(), "可能授权已过期，请重新获取");
  EXPECT_EQ(alerts.back()->shownOver(), rootNav()->topViewController()->view());
  rootNav()->pushViewController(std::make_shared<uikit::UIViewController>(), false);
  EXPECT_FALSE(alerts.back()->isVisible());
}

TEST_F(SocialLoginTest, WeiboLogsInThroughItsProfileAndKeepsNoTokenInDefaults) {
  const auto outcome = startLogin(SocialLogin::kWeibo);
  ASSERT_EQ(clients.weibo->authorizeRequests().size(), 1u);
  EXPECT_EQ(clients.weibo->authorizeRequests()[0].redirectURI, platforms.origin() + "/oauth2/default.html");
  EXPECT_EQ(clients.weibo->authorizeRequests()[0].scope, "");
  EXPECT_FALSE(clients.weibo->debugMode());

  const std::string token = platforms.issueToken(peers::PlatformWebPeer::kWeibo, kWeiboUid);
  // The last two numbers differ by one so that a swap of the expiry and remind values would be
  // noticed in the stored defaults below.
  EXPECT_TRUE(clients.weibo->answerAuthorize(kWeiboUid, token, "157679999", "157679998"));
  waitForOutcome(outcome);

  EXPECT_TRUE(outcome->success);
  EXPECT_NE(platforms.requestTargets().at(0).find("&count=50"), std::string::npos);
  const auto request = server.requestsTo("User", "pfLogin").at(0);
  EXPECT_EQ(request.param("pf_id"), kWeiboUid);
  EXPECT_EQ(request.param("pf_type"), "2");
  EXPECT_EQ(request.param("pf_username"), "微博客");
  EXPECT_EQ(request.param("pf_access_token"), token);
  EXPECT_EQ(session()->loginUser()->uid, "2003");
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults->stringForKey(SinaManager::kUidKey), kWeiboUid);
  EXPECT_EQ(defaults->stringForKey(SinaManager::kExpiresInKey), "157679999");
  EXPECT_EQ(defaults->stringForKey(SinaManager::kRemindInKey), "157679998");
  EXPECT_EQ(defaults->stringForKey(SinaManager::kScreenNameKey), "微博客");
  // The uid, both time values and the screen name are stored; the token is held to the same rule
  // as QQ's.
  EXPECT_TRUE(defaults->objectForKey(SinaManager::kAccessTokenKey).isNull());
}

TEST_F(SocialLoginTest, WeiboErrorAnswersFailTheLogin) {
  auto outcome = startLogin(SocialLogin::kWeibo);
  clients.weibo->refuseAuthorize(services::WeiboPlatform::kStatusUserCancel);
  waitForOutcome(outcome);
  EXPECT_FALSE(outcome->success);
  // Refusing in the Weibo app gives Weibo's own text, unlike the general "登录失败" seen for WeChat
  // and QQ.
  EXPECT_EQ(toast(), "新浪微博授权失败");

  // Weibo reports errors in "error_code" inside a 200 reply, so the body has to be inspected
  // before the profile is used.
  platforms.script("/2/users/show.json", {200, R"({"error_code":21332,"error":"invalid_access_token"})"});
  outcome = startLogin(SocialLogin::kWeibo);
  clients.weibo->answerAuthorize(kWeiboUid, platforms.issueToken(peers::PlatformWebPeer::kWeibo, kWeiboUid), "1", "1");
  waitForOutcome(outcome);
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_TRUE(server.requestsTo("User", "pfLogin").empty());
}

// Someone who knows another user's platform id but holds only a token of
// their own account is refused by our server.
TEST_F(SocialLoginTest, OurServerRefusesAPlatformIdWithoutItsOwnersToken) {
  platforms.addAccount({peers::PlatformWebPeer::kQQ, "qq-intruder", "", "I", "", ""});
  const std::string intruderToken = platforms.issueToken(peers::PlatformWebPeer::kQQ, "qq-intruder");
  auto forged = std::make_shared<appservices::StandInScreen>();
  // Replaces the whole platform step and claims success with one user's id and another user's
  // token. No client or web service takes part, so the claim goes straight on to our server.
  struct Forger : SocialLogin {
    std::string token;
    void loginWithIndex(int, Block block) override {
      PlatformUserMoidel profile;
      profile.userId = kQQOpenId;
      profile.accessToken = token;
      block(true, profile, "");
    }
  };
  auto forger = std::make_shared<Forger>();
  forger->token = intruderToken;
  // Must be set before startLogin, so that the log-in screen's request finds the replacement.
  SharedInstance<SocialLogin>::set(forger);
  const auto outcome = startLogin(SocialLogin::kQQ);
  waitForOutcome(outcome);
  EXPECT_FALSE(outcome->success);
  // One request did arrive, which shows that the refusal came from the server and not from a check
  // in the app.
  EXPECT_EQ(server.requestsTo("User", "pfLogin").size(), 1u);
  EXPECT_EQ(session()->loginUser(), nullptr);
}

TEST_F(SocialLoginTest, MissingWeChatOrQQAppShowsTheToastAndNeverAnswers) {
  clients.weChat->setInstalled(false);
  auto outcome = startLogin(SocialLogin::kWeChat);
  harness.runUntilIdle();
  EXPECT_EQ(toast(), "你还没安装微信哟！");
  EXPECT_TRUE(clients.weChat->authRequests().empty());
  clients.qq->setInstalled(false);
  startLogin(SocialLogin::kQQ);
  harness.runUntilIdle();
  EXPECT_EQ(toast(), "你还没安装QQ哟！");
  // The WeChat log-in stays unanswered: the toast is the only response, and the callback count is
  // still zero at the end.
  EXPECT_EQ(outcome->calls, 0);
}

TEST_F(SocialLoginTest, OnlyLoginIndexesOneToThreeStartALogin) {
  for (int index : {0, 4, -1}) {
    int calls = 0;
    // Asks the registry directly, past the log-in screen, with the values next to the valid range
    // 1 to 3 and a negative one. The callback is not called even to report a failure.
    manager->loginWithIndex(index, [&](bool, const PlatformUserMoidel&, const std::string&) { ++calls; });
    EXPECT_EQ(calls, 0);
  }
  EXPECT_TRUE(clients.weChat->authRequests().empty());
  EXPECT_TRUE(clients.qq->authRequests().empty());
  EXPECT_TRUE(clients.weibo->authorizeRequests().empty());
}

// A callback URL reaches only the platform whose app opened it.
TEST_F(SocialLoginTest, CallbackURLsReachOnlyThePlatformOfTheirSource) {
  auto& app = uikit::UIApplication::sharedApplication();
  int answers = 0;
  manager->loginWithIndex(SocialLogin::kWeChat,
                          [&](bool, const PlatformUserMoidel&, const std::string&) { ++answers; });
  // A well-formed WeChat answer, used unchanged in every attempt below. Only the source app
  // varies, so a difference in outcome can come from nothing else.
  const std::string refusal = clients.weChat->callbackURL("oauth", services::WeChatPlatform::kErrCodeAuthDeny);
  // Covers an unknown app, no source at all, and the apps of the two other platforms. Each must
  // return false and leave the waiting log-in unanswered.
  for (const char* source : {"com.evil.app", "", "com.tencent.mqq", "com.sina.weibohd"}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(app.openURL(refusal, source, Value()));
  }
  EXPECT_EQ(answers, 0);
  // The other openURL form takes the source from an options dictionary. The same URL is now
  // accepted and the log-in is answered, with a refusal, which still counts as an answer.
  Value options = Value::makeDictionary();
  options.setObject("com.tencent.xin", uikit::UIApplicationOpenURLOptionsSourceApplicationKey);
  EXPECT_TRUE(app.openURL(refusal, options));
  EXPECT_EQ(answers, 1);
  // Weibo's tablet app is Weibo too.
  manager->loginWithIndex(SocialLogin::kWeibo,
                          [&](bool, const PlatformUserMoidel&, const std::string&) { ++answers; });
  // The scheme is "wb" followed by the app key. This source was turned away above with a WeChat
  // URL and is accepted here, so source and platform have to belong together.
  EXPECT_TRUE(app.openURL("wb" + std::string(SocialPlatformSettings::kDefaultWeiboAppKey) +
                              "://authorize?statusCode=-1",
                          "com.sina.weibohd", Value()));
  EXPECT_EQ(answers, 2);
}

}  // namespace
}  // namespace socialtest
