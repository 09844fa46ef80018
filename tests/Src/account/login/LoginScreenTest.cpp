#include <gtest/gtest.h>

#include "Src/account/login/BindWeChatVC.h"
#include "Src/account/login/LoginCoverVC.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/Common.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "tests/Src/account/social/SocialPlatformEnvironment.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace socialtest {
namespace {

using foundation::Value;

class LoginScreenTest : public SocialPlatformEnvironment {
 protected:
  void SetUp() override {
    SocialPlatformEnvironment::SetUp();
    makeRegistry();
    LoginCoverVC::registerInterfaceFile();
    BindWeChatVC::registerInterfaceFile();
  }

  // The app with a screen that asks for the log-in screen.
  std::shared_ptr<LoginCoverVC> openLoginScreen() {
    launchApp();
    opener = std::make_shared<appservices::StandInScreen>();
    rootNav()->pushViewController(opener, false);
    goToVC::sharedInstance()->goToLoginVC();
    // The transition has to end before the top screen is read.
    harness.advance(uikit::UIViewController::kTransitionDuration);
    return top<LoginCoverVC>();
  }

  // The tap comes first because it starts editing, which also moves the spacing; the text is then
  // added to what the field holds. A failed tap ends this helper but not the test that called it.
  void type(const std::shared_ptr<uikit::UITextField>& field, const std::string& text) {
    ASSERT_TRUE(harness.tap(field));
    field->insertText(text);
  }

  // The WeChat binding screen, pushed for a user logged in by phone.
  std::shared_ptr<BindWeChatVC> openBindScreen() {
    launchApp();
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
    auto screen = std::dynamic_pointer_cast<BindWeChatVC>(travel::destination::instantiateDestination("BindWeChatVC"));
    rootNav()->pushViewController(screen, false);
    harness.runUntilIdle();
    return screen;
  }

  // Turns the phone sideways: answers whether the interface stayed upright.
  static bool staysUpright() {
    uikit::UIDevice::currentDevice().setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
    return uikit::UIApplication::sharedApplication().statusBarOrientation() == uikit::UIInterfaceOrientation::Portrait;
  }

  // The screen below the log-in screen, set by openLoginScreen() alone and null in tests that do
  // not call it.
  std::shared_ptr<appservices::StandInScreen> opener;
};

// Follows one log-in from the first digit to the return. The send button needs eleven digits and
// no countdown running, and the log-in button also needs a code.
TEST_F(LoginScreenTest, PhoneLoginCountsDownLogsInAndReturnsBelowTheLoginScreen) {
  const auto screen = openLoginScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->sendCodeBtn->isEnabled());
  type(screen->phoneTextField, "1380000000");
  EXPECT_FALSE(screen->sendCodeBtn->isEnabled());  // 10 digits
  screen->phoneTextField->insertText("0");
  EXPECT_TRUE(screen->sendCodeBtn->isEnabled());
  EXPECT_FALSE(screen->loginBtn->isEnabled());  // no code yet

  server.script("User", "sendSmsCode", peers::AppReply::envelope(1, "验证码已发送"));
  ASSERT_TRUE(harness.tap(screen->sendCodeBtn));
  EXPECT_FALSE(screen->sendCodeBtn->isEnabled());
  // The countdown is seen to start with the server's answer, so the clock must not be advanced
  // before this wait is over.
  servertest::waitFor([&] { return screen->leftTime == LoginCoverVC::kCountdownTicks; });
  const auto request = server.requestsTo("User", "sendSmsCode").at(0);
  EXPECT_EQ(request.param("mobile"), "13800000000");
  // The number is hashed twice here, while the code in the log-in request below is hashed once.
  EXPECT_EQ(request.param("ak"), Common::md5(Common::md5("13800000000")));

  harness.advance(1);
  // The first tick shows 60, the sixtieth shows 1, and the sixty-first sets leftTime to 0 and
  // brings the plain title back. That is why the steps are 1, 59 and 1 seconds.
  EXPECT_EQ(screen->sendCodeBtn->titleForState(uikit::UIControlStateDisabled), "等待(60秒)");
  EXPECT_EQ(screen->sendCodeBtn->currentTitle(), "等待(60秒)");
  // Editing the number during the countdown keeps the button disabled.
  screen->phoneTextField->deleteBackward();
  // The number is now 13800000001. It has eleven digits again, so just the countdown holds the
  // button back, and this edited number is the one the log-in sends.
  screen->phoneTextField->insertText("1");
  EXPECT_FALSE(screen->sendCodeBtn->isEnabled());
  harness.advance(59);
  EXPECT_EQ(screen->sendCodeBtn->currentTitle(), "等待(1秒)");
  EXPECT_FALSE(screen->sendCodeBtn->isEnabled());
  harness.advance(1);
  EXPECT_EQ(screen->leftTime, 0);
  EXPECT_EQ(screen->sendCodeBtn->currentTitle(), "获取验证码");
  EXPECT_TRUE(screen->sendCodeBtn->isEnabled());
  harness.advance(5);  // the timer has stopped: one request, no further ticks
  EXPECT_EQ(screen->leftTime, 0);
  EXPECT_EQ(server.requestsTo("User", "sendSmsCode").size(), 1u);

  type(screen->codeTextField, "4321");
  EXPECT_TRUE(screen->loginBtn->isEnabled());
  server.script("User", "loginNew", loginReply(userDic("1001", "Lin")));
  ASSERT_TRUE(harness.tap(screen->loginBtn));
  servertest::waitFor([&] { return session()->loginUser() != nullptr; });
  // The user is set before the screen has gone, so the way back still needs its transition time.
  harness.advance(uikit::UIViewController::kTransitionDuration);

  const auto login = server.requestsTo("User", "loginNew").at(0);
  EXPECT_EQ(login.param("mobile"), "13800000001");
  EXPECT_EQ(login.param("code"), Common::md5("4321"));
  EXPECT_EQ(session()->loginUser()->uid, "1001");
  const Value rows = accountRows();
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[0]["isLogin"].integerValue(), 1);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "engine login zq1001/pw1001 retry"), trace.end());
  // The opener itself is on top again, not a new screen.
  EXPECT_EQ(rootNav()->topViewController(), opener);
}

// The tap disables the send button, and a refusal enables it again without the clock being
// advanced: leftTime is 0 and the title is the plain one, so the user can ask again at once.
TEST_F(LoginScreenTest, ARefusedCodeRequestFreesTheButtonAtOnce) {
  const auto screen = openLoginScreen();
  type(screen->phoneTextField, "13800000000");
  server.script("User", "sendSmsCode", peers::AppReply::envelope(0, "发送太频繁"));
  ASSERT_TRUE(harness.tap(screen->sendCodeBtn));
  servertest::waitFor([&] { return screen->sendCodeBtn->isEnabled(); });
  EXPECT_EQ(screen->leftTime, 0);
  EXPECT_EQ(screen->sendCodeBtn->currentTitle(), "获取验证码");
  EXPECT_EQ(toast(), "发送太频繁");

  // A refused log-in keeps the screen and both fields.
  type(screen->codeTextField, "9");
  server.script("User", "loginNew", peers::AppReply::envelope(0, "验证码错误"));
  ASSERT_TRUE(harness.tap(screen->loginBtn));
  servertest::waitFor([&] { return screen->loginBtn->isEnabled(); });
  EXPECT_EQ(top<LoginCoverVC>(), screen);
  EXPECT_EQ(screen->phoneTextField->text(), "13800000000");
  EXPECT_EQ(screen->codeTextField->text(), "9");
}

// Spaces and line breaks around the number are ignored. Ten digits, twelve digits, a letter among
// eleven characters and an empty field are all refused.
TEST_F(LoginScreenTest, NumbersAreElevenDigitsAfterTrimming) {
  const auto screen = openLoginScreen();
  for (const auto& [text, valid] : std::vector<std::pair<std::string, bool>>{{"13800000000", true},
                                                                             {" 13800000000 \n", true},
                                                                             {"1380000000", false},
                                                                             {"138000000000", false},
                                                                             {"1380000000a", false},
                                                                             {"", false}}) {
    SCOPED_TRACE(text);
    screen->phoneTextField->setText(text);
    EXPECT_EQ(screen->isPhoneValid(), valid);
  }
  screen->codeTextField->setText("");
  EXPECT_FALSE(screen->isCodeValid());
}

TEST_F(LoginScreenTest, OnlyTheWeChatButtonIsOfferedAndOnlyWithWeChat) {
  // Set before the screen opens. Without WeChat the whole group of buttons is hidden, not just the
  // one.
  clients.weChat->setInstalled(false);
  auto screen = openLoginScreen();
  EXPECT_TRUE(screen->thirdLoginBtnsBgView->isHidden());
  // The first log-in screen is taken away so that the next one is opened anew, with WeChat
  // installed.
  rootNav()->popViewControllerAnimated(false);

  clients.weChat->setInstalled(true);
  goToVC::sharedInstance()->goToLoginVC();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  screen = top<LoginCoverVC>();
  EXPECT_FALSE(screen->thirdLoginBtnsBgView->isHidden());
  EXPECT_FALSE(screen->wxBtn->isHidden());
  EXPECT_TRUE(screen->qqBtn->isHidden());
  EXPECT_TRUE(screen->wbBtn->isHidden());
  EXPECT_EQ(screen->wxBtn->tag(), SocialLogin::kWeChat);
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().isStatusBarHidden());

  // The WeChat button logs in all the way and leaves the login screen.
  ASSERT_TRUE(harness.tap(screen->wxBtn));
  ASSERT_EQ(clients.weChat->authRequests().size(), 1u);
  // Plays the return from the WeChat app: 0 stands for consent, and the code belongs to the
  // fixture's open id.
  clients.weChat->answerAuth(0, platforms.issueWeChatCode(kWeChatOpenId));
  servertest::waitFor([&] { return session()->loginUser() != nullptr; });
  // The platform has a transport of its own, so being logged in does not yet mean that its
  // requests are finished.
  servertest::waitUntilTransportIdle(*platformTransport);
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_EQ(session()->loginUser()->uid, "2001");
  EXPECT_EQ(rootNav()->topViewController(), opener);
}

TEST_F(LoginScreenTest, AgreementLinksOpenTheirPages) {
  const auto screen = openLoginScreen();
  // Both pages are addressed below the default storage base address, so a change of that setting
  // moves them too.
  const std::string host = UploadImageSettings::defaults().storageBaseURL;
  screen->yonghu();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  auto page = top<appservices::StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, host + "/common/user_agreement1.html");
  EXPECT_EQ(page->titleStr, std::optional<std::string>("用户协议"));
  // Back to the log-in screen, so that the second page cannot be mistaken for the first.
  rootNav()->popViewControllerAnimated(false);
  screen->yinsi();
  harness.advance(uikit::UIViewController::kTransitionDuration);
  page = top<appservices::StandInActivityPage>();
  EXPECT_EQ(page->url, host + "/common/save1.html");
  EXPECT_EQ(page->titleStr, std::optional<std::string>("安全提示"));
}

// At rest space1 is 77 on each of the four sizes. Editing shrinks it to 40 on the 375 wide screen
// and to 35 on the 320 wide ones, while the 414 wide screen keeps 77. The shortest screen, 320 x
// 480, gives up the first view altogether, with a height of 0.
TEST_F(LoginScreenTest, SpacingFollowsTheScreenAndTheEditing) {
  struct Case {
    double width, height;
    double firstViewHeight, space2, space3, editingSpace1;
  };
  for (const Case& c : std::vector<Case>{{375, 667, 86, 59, 107, 40},
                                         {320, 568, 86, 25, 45, 35},
                                         {320, 480, 0, 30, 40, 35},
                                         {414, 736, 86, 59, 107, 77}}) {
    SCOPED_TRACE(c.width);
    uikit::UIScreen::mainScreen().setBounds({{0, 0}, {c.width, c.height}});
    uikit::UIScreen::mainScreen().setScale(c.width == 414 ? 3 : 2);
    // Made only after the bounds are set, since the spacings depend on them. It is never pushed,
    // so the test loads the view and calls the editing callbacks by hand.
    auto screen = std::make_shared<LoginCoverVC>();
    screen->view();
    screen->viewDidLoad();
    EXPECT_EQ(screen->firstViewHeight, c.firstViewHeight);
    EXPECT_EQ(screen->space1, 77);
    EXPECT_EQ(screen->space2, c.space2);
    EXPECT_EQ(screen->space3, c.space3);
    screen->textFieldDidBeginEditing(*screen->phoneTextField);
    EXPECT_EQ(screen->space1, c.editingSpace1);
    screen->touchesEnded();
    EXPECT_EQ(screen->space1, 77);
  }
}

TEST_F(LoginScreenTest, ATouchOutsideTheFieldsEndsEditing) {
  const auto screen = openLoginScreen();
  type(screen->phoneTextField, "138");
  // The field's frame is compared later, so the spacing animation has to be over before its top is
  // noted.
  harness.advance(LoginCoverVC::kSpacingAnimation);
  EXPECT_EQ(screen->space1, 40);
  const double editingTop = screen->phoneTextField->frame().origin.y;
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->view(), {10, 300}));
  harness.advance(LoginCoverVC::kSpacingAnimation);
  EXPECT_FALSE(screen->phoneTextField->isEditing());
  EXPECT_EQ(screen->space1, 77);
  // The spacing goes from 40 back to 77, so the field comes down by 37 points.
  EXPECT_DOUBLE_EQ(screen->phoneTextField->frame().origin.y, editingTop + 37);
}

TEST_F(LoginScreenTest, LoginScreenIsDrawn) {
  const auto screen = openLoginScreen();
  type(screen->phoneTextField, "13800000000");
  // Ends the editing that type() began, so the picture is compared with the spacing at rest.
  screen->touchesEnded();
  harness.advance(LoginCoverVC::kSpacingAnimation);
  EXPECT_TRUE(screens::keyWindowMatchesReference("account-login-cover"));
}

// As every screen of the app, the log-in screen stays upright as the phone turns.
TEST_F(LoginScreenTest, TheLoginScreenStaysUprightAsThePhoneTurns) {
  ASSERT_NE(openLoginScreen(), nullptr);
  EXPECT_TRUE(staysUpright());
}

using BindWeChatTest = LoginScreenTest;

// The alias gives these tests a suite name of their own on the same fixture class.
TEST_F(BindWeChatTest, TheBindingScreenStaysUprightAsThePhoneTurns) {
  ASSERT_NE(openBindScreen(), nullptr);
  EXPECT_TRUE(staysUpright());
}

TEST_F(BindWeChatTest, BindingSendsTheUnionIdWithItsTokenStoresTheFlagAndDisablesTheButton) {
  const auto screen = openBindScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->bindBtn->isEnabled());
  ASSERT_TRUE(harness.tap(screen->bindBtn));
  ASSERT_EQ(clients.weChat->authRequests().size(), 1u);
  clients.weChat->answerAuth(0, platforms.issueWeChatCode(kWeChatOpenId));
  // The button is disabled once the binding has succeeded, so this wait covers the platform's
  // answer and the server's.
  servertest::waitFor([&] { return !screen->bindBtn->isEnabled(); });

  const auto request = server.requestsTo("User", "bindUnionid").at(0);
  EXPECT_EQ(request.param("unionid"), kWeChatUnionId);
  EXPECT_EQ(request.param("accesskey"), "ak-1001");
  // The token sent along must be one that the WeChat peer knows, so a made-up value would fail
  // here.
  EXPECT_TRUE(platforms.tokenOwner(peers::PlatformWebPeer::kWeChat, request.param("pf_access_token")));
  EXPECT_EQ(request.param("pf_id"), kWeChatOpenId);
  EXPECT_TRUE(session()->loginUser()->is_bind_weixin);
  // The flag is kept twice, in the session's user and in the stored account row, and the two must
  // agree.
  EXPECT_EQ(accountRows()[0]["is_bind_weixin"].integerValue(), 1);
  EXPECT_EQ(toast(), "绑定成功，请看第二步");
  EXPECT_EQ(top<BindWeChatVC>(), screen);  // stays on the screen

  EXPECT_TRUE(screens::keyWindowMatchesReference("account-bind-wechat"));

  // Opened again, the bound account shows the disabled button at once.
  auto again = std::dynamic_pointer_cast<BindWeChatVC>(travel::destination::instantiateDestination("BindWeChatVC"));
  // Loaded by hand and not pushed: the flag of the logged-in user alone must disable the button,
  // with no new request.
  again->view();
  again->viewDidLoad();
  EXPECT_FALSE(again->bindBtn->isEnabled());
}

// The two refusals come from different places. A cancel in WeChat ends the matter before the
// server is asked, and shows the app's own words; a refusal by the server shows the server's
// message. Neither may set the flag.
TEST_F(BindWeChatTest, ARefusalLeavesTheFlagAndTheButton) {
  const auto screen = openBindScreen();
  // Refused in the WeChat app.
  ASSERT_TRUE(harness.tap(screen->bindBtn));
  clients.weChat->answerAuth(services::WeChatPlatform::kErrCodeUserCancel, "");
  harness.runUntilIdle();
  EXPECT_EQ(toast(), "绑定失败");
  EXPECT_TRUE(server.requestsTo("User", "bindUnionid").empty());

  // Refused by our server.
  server.script("User", "bindUnionid", peers::AppReply::envelope(0, "该微信已绑定其他账号"));
  // The button has to work again after the cancel, or this second try could not start.
  ASSERT_TRUE(harness.tap(screen->bindBtn));
  clients.weChat->answerAuth(0, platforms.issueWeChatCode(kWeChatOpenId));
  // The request's arrival is not enough. The button and the flag are expected unchanged, so those
  // checks would pass too early unless the answer has been received and handled first.
  servertest::waitFor([&] { return server.requestsTo("User", "bindUnionid").size() == 1; });
  servertest::waitUntilTransportIdle(*transport);
  harness.runUntilIdle();
  EXPECT_EQ(toast(), "该微信已绑定其他账号");
  EXPECT_TRUE(screen->bindBtn->isEnabled());
  EXPECT_FALSE(session()->loginUser()->is_bind_weixin);
  EXPECT_EQ(accountRows()[0]["is_bind_weixin"].integerValue(), 0);
}

}  // namespace
}  // namespace socialtest
