// The host authorisation form: the field rules that enable its buttons, the
// SMS code request with its 61 s wait, and the submission that stores the
// authorisation and opens the broadcast preview in the form's place.
#include "tests/Src/live/screens/HostEnvironment.h"

#include <atomic>

#include "Src/core/UserManager.h"
#include "Src/live/screens/AuthLiveVideoVC.h"
#include "Src/ui/Common.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "tests/support/Gate.h"
#include "tests/support/Wait.h"

namespace hosttest {
namespace {

// The tests drive the authorisation form through its own controls and judge it by three things:
// the state of its buttons, the requests recorded by the local application server, and the
// logged-in user. SetUp logs in an unauthorised host and lets the dispatcher open the form, so
// each test starts with it on top of the navigation stack. Simulated time moves with
// environment_.advance, while requests travel over a real local connection. A test therefore waits
// until the server has recorded a request, then calls settle() so that the answer is handled on
// the main queue before the results are checked.
constexpr char kMobile[] = "13800138000";

class AuthLiveVideoTest : public HostEnvironment {
 protected:
  void SetUp() override {
    HostEnvironment::SetUp();
    // The base SetUp creates the server, so handlers can be set only after it. These two accept; a
    // test that needs a refusal scripts one reply or replaces the handler.
    app->setHandler("User", "sendSmsCode", [](const peers::AppRequest&) {
      return peers::AppReply::envelope(1, "验证码已发送");
    });
    app->setHandler("User", "authUser", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "认证成功"); });
    // With false the user carries "auth" 0, which makes the dispatcher push this form instead of
    // presenting the preview.
    loginHost(false);
    goToVC::sharedInstance()->goToPreviewLiveVC();
    environment_.advance(1);  // the push
    form = top<AuthLiveVideoVC>();
    ASSERT_NE(form, nullptr) << "an unauthorised user gets the form";
  }

  // The field's text as if typed.
  static void fill(uikit::UITextField& field, const std::string& text) {
    field.setText(text);
    // In UIKit, text set from code reports no edit, so the event is sent by hand to make the form
    // apply its rules.
    field.sendActionsForControlEvents(uikit::UIControlEventEditingChanged);
  }

  // Each field is always written, an empty invite code included, so nothing from an earlier call
  // stays behind. The rules also run on the half-filled mixes in between; look at the buttons only
  // after the last field.
  void fillForm(const std::string& name, const std::string& mobile, const std::string& code,
                const std::string& invite = "") {
    fill(*form->nameTextField, name);
    fill(*form->phoneTextField, mobile);
    fill(*form->codeTextField, code);
    fill(*form->inviteCodeTextField, invite);
  }

  static void tap(uikit::UIButton& button) { button.sendActionsForControlEvents(uikit::UIControlEventTouchUpInside); }

  // This is an owning reference. A test that checks the form's release has to reset it first.
  std::shared_ptr<AuthLiveVideoVC> form;
};

TEST_F(AuthLiveVideoTest, TheButtonsFollowTheFieldRules) {
  struct Case {
    const char* name;
    const char* mobile;
    const char* code;
    const char* invite;
    bool sendCode;
    bool submit;
  };
  // The code button depends on the number alone, the submit button on name, number and code
  // together: "123" as the code leaves sendCode true but submit false. All rows go through one
  // form, so they also show the buttons switching back.
  const Case cases[] = {
      {"李雷", kMobile, "1234", "", true, true},
      {"李", kMobile, "1234", "", true, false},              // one character is not a name
      {"Li", kMobile, "1234", "任意", true, true},            // the invite code changes nothing
      {"李雷", " 13800138000\n", "1234", "", true, true},     // trimmed at both ends
      {"李雷", "1380013800", "1234", "", false, false},       // ten digits
      {"李雷", "138001380001", "1234", "", false, false},     // twelve digits
      {"李雷", "1380013800a", "1234", "", false, false},
      {"李雷", "138 0013 8000", "1234", "", false, false},   // spaces inside stay
      {"李雷", kMobile, "123", "", true, false},              // three digits
      {"李雷", kMobile, "12a4", "", true, false},
      {"李雷", kMobile, " 1234", "", true, false},            // the code is not trimmed
      {"李雷", kMobile, "123456", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.mobile + "|" + c.code);
    fillForm(c.name, c.mobile, c.code, c.invite);
    EXPECT_EQ(form->sendCodeBtn->isEnabled(), c.sendCode);
    EXPECT_EQ(form->submitBtn->isEnabled(), c.submit);
  }
  EXPECT_TRUE(app->requests().empty()) << "the rules ask nobody";
}

TEST_F(AuthLiveVideoTest, TheCodeGoesToTheTrimmedNumberAndTheButtonWaitsSixtyOneSeconds) {
  form->phoneTextField->becomeFirstResponder();
  // Typing reaches the field only while it is first responder. The leading space shows that the
  // trimmed number is what gets checked and sent.
  ASSERT_TRUE(uikit::SimulatedKeyboard::shared().type(std::string(" ") + kMobile));
  ASSERT_TRUE(form->sendCodeBtn->isEnabled());
  tap(*form->sendCodeBtn);
  EXPECT_FALSE(form->sendCodeBtn->isEnabled()) << "disabled while the request runs";
  // The request being recorded does not mean its answer has arrived; settle() covers the rest, and
  // the wait on the button depends on that answer.
  supporttest::waitUntil([&] { return app->requestsTo("User", "sendSmsCode").size() == 1; });
  settle();
  const auto sent = app->requestsTo("User", "sendSmsCode")[0];
  EXPECT_EQ(sent.param("mobile"), kMobile) << "the number the rule checked";
  // The key is the MD5 of the number's MD5, so hashing the untrimmed text would give another
  // value.
  EXPECT_EQ(sent.param("ak"), Common::md5(Common::md5(kMobile)));

  // The title shows 60 after 1 s and 1 after 60 s; at 61 s the button is free and has its usual
  // title again.
  environment_.advance(1);
  EXPECT_EQ(form->sendCodeBtn->titleForState(uikit::UIControlStateDisabled), "等待(60秒)");
  // This number passes the field rule, so only the running wait can keep the button disabled.
  fill(*form->phoneTextField, "13900139000");
  EXPECT_FALSE(form->sendCodeBtn->isEnabled()) << "a new number does not shorten the wait";
  environment_.advance(59);
  EXPECT_EQ(form->sendCodeBtn->titleForState(uikit::UIControlStateDisabled), "等待(1秒)");
  EXPECT_FALSE(form->sendCodeBtn->isEnabled());
  environment_.advance(1);
  EXPECT_TRUE(form->sendCodeBtn->isEnabled());
  EXPECT_EQ(form->sendCodeBtn->titleForState(uikit::UIControlStateDisabled), AuthLiveVideoVC::kSendCodeTitle);
  environment_.advance(5);
  EXPECT_EQ(app->requestsTo("User", "sendSmsCode").size(), 1u);
}

TEST_F(AuthLiveVideoTest, ARefusedCodeRequestFreesTheButtonAtOnce) {
  // The scripted reply answers this request ahead of the accepting handler from SetUp.
  app->script("User", "sendSmsCode", peers::AppReply::envelope(0, "手机号已被使用"));
  fill(*form->phoneTextField, kMobile);
  tap(*form->sendCodeBtn);
  supporttest::waitUntil([&] { return app->requestsTo("User", "sendSmsCode").size() == 1; });
  settle();
  EXPECT_TRUE(form->sendCodeBtn->isEnabled());
  EXPECT_EQ(form->leftTime, 0);
}

TEST_F(AuthLiveVideoTest, AnAcceptedFormStoresTheAuthorisationAndOpensThePreview) {
  // The number has white space at both ends to be trimmed, and the invite code is filled in to
  // show that it is not sent.
  fillForm("李雷", std::string("\t") + kMobile + " ", "2468", "INV42");
  const std::weak_ptr<AuthLiveVideoVC> weakForm = form;
  tap(*form->submitBtn);
  EXPECT_FALSE(form->submitBtn->isEnabled()) << "one submission at a time";
  // Dropping the test's own reference while the request runs lets the check on weakForm below show
  // that nothing else keeps the form alive.
  form.reset();
  supporttest::waitUntil([&] { return app->requestsTo("User", "authUser").size() == 1; });
  settle();
  const auto sent = app->requestsTo("User", "authUser")[0];
  EXPECT_EQ(sent.param("mobile"), kMobile);
  EXPECT_EQ(sent.param("code"), Common::md5("2468"));
  EXPECT_EQ(sent.param("name"), "李雷");
  EXPECT_FALSE(sent.has("invite_code"));
  // The value is looked for under every key, in case it travels under another name than
  // "invite_code".
  for (const auto& [key, value] : sent.params) EXPECT_NE(value, "INV42") << key;

  EXPECT_TRUE(UserManager::sharedInstance()->loginUser()->auth);
  EXPECT_NE(std::dynamic_pointer_cast<PreviewLiveVC>(rootNav()->presentedViewController()), nullptr);
  environment_.advance(1);
  EXPECT_EQ(top<AuthLiveVideoVC>(), nullptr);
  EXPECT_TRUE(weakForm.expired());

  // The stored account says so after a restart.
  UserManager::sharedInstance()->fmdbQueue()->sync([] {});
  // The empty block above returns once the database work queued before it is done. The new
  // UserManager then has to load the account from storage, not from memory.
  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  ASSERT_NE(UserManager::sharedInstance()->loginUser(), nullptr);
  EXPECT_TRUE(UserManager::sharedInstance()->loginUser()->auth);
}

// Leaving the form while it submits ends the submission with the form,
// silently: no "no network" while a toast would still show, no wait view.
TEST_F(AuthLiveVideoTest, LeavingTheFormWhileItSubmitsSaysNothing) {
  supporttest::Gate held;
  // Atomic because the server's handler thread sets it while the test's thread polls it.
  std::atomic<bool> arrived{false};
  app->setHandler("User", "authUser", [&](const peers::AppRequest&) {
    arrived = true;
    held.wait();
    return peers::AppReply::envelope(1, "认证成功");
  });
  // The view is a shared instance, so an old message would spoil the check for silence below.
  PopNewView::sharedInstance()->message.clear();
  fillForm("李雷", kMobile, "2468");
  tap(*form->submitBtn);
  // The form must be left while the server holds the request, not before it was sent.
  ASSERT_TRUE(supporttest::waitUntil([&] { return arrived.load(); }));
  environment_.advance(1);
  EXPECT_TRUE(PopManager::sharedInstance().isShow);

  form->goBack();
  ASSERT_TRUE(supporttest::waitUntil([] { return !PopManager::sharedInstance().isShow; }));
  environment_.advance(1);
  EXPECT_EQ(PopNewView::sharedInstance()->message, "");
  EXPECT_FALSE(UserManager::sharedInstance()->loginUser()->auth);
  // The answer is released only after the checks. settle() then lets it finish while the gate and
  // the flag, which the handler uses by reference, still exist.
  held.open();
  settle();
  // Later submissions get their answer without the gate.
  app->setHandler("User", "authUser", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "认证成功"); });
}

TEST_F(AuthLiveVideoTest, ARefusedFormStaysWithItsFields) {
  app->script("User", "authUser", peers::AppReply::envelope(0, "验证码错误"));
  fillForm("李雷", kMobile, "2468");
  tap(*form->submitBtn);
  supporttest::waitUntil([&] { return app->requestsTo("User", "authUser").size() == 1; });
  settle();
  EXPECT_FALSE(UserManager::sharedInstance()->loginUser()->auth);
  // It is the same form object, with its fields kept and its button enabled, so the host can
  // correct the code and submit again.
  EXPECT_EQ(top<AuthLiveVideoVC>(), form);
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr);
  EXPECT_EQ(form->codeTextField->text(), "2468");
  EXPECT_TRUE(form->submitBtn->isEnabled());
}

}  // namespace
}  // namespace hosttest
