/*
 * Builds the host form in code and keeps its two buttons in step with the fields. Each edit of a
 * field runs updateCommands, which works out both enabled states from the field rules and the two
 * running flags. sendCodeSingal asks for the SMS code and then hands over to a countdown;
 * submitSingal sends the form, and on success stores the result, leaves the screen and opens the
 * preview. Both set their flag before the request goes out, and clearing it must be followed by
 * updateCommands, or the button stays disabled.
 */
#include "Src/live/screens/AuthLiveVideoVC.h"

#include "Src/core/AuthorizeURL.h"
#include "Src/core/PhoneCodeRequest.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/Common.h"
#include "Src/ui/RegFun.h"
#include "Src/ui/StringFun.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using foundation::Value;

namespace {

std::shared_ptr<uikit::UITextField> makeField(const std::string& placeholder, uikit::UIKeyboardType keyboard) {
  auto field = std::make_shared<uikit::UITextField>();
  field->setPlaceholder(placeholder);
  field->setKeyboardType(keyboard);
  return field;
}

}  // namespace

void AuthLiveVideoVC::loadView() {
  const uikit::CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  auto root = std::make_shared<uikit::UIView>(bounds);
  root->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      whileAlive([this](uikit::UIGestureRecognizer&) { touchesBegan(); })));
  setView(root);
  // Turns a member function into a control's action. It goes through whileAlive, so that a control
  // firing after the screen has gone does not call into it.
  const auto action = [this](void (AuthLiveVideoVC::*member)()) {
    return whileAlive([this, member](uikit::UIControl&) { (this->*member)(); });
  };

  navTopContentView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {bounds.size.width, kNavTopHeight - kNavTopContentTop}});
  backBtn = std::make_shared<uikit::UIButton>();
  backBtn->setFrame({{0, 0}, {60, kNavTopHeight - kNavTopContentTop}});
  backBtn->setTitle("返回", uikit::UIControlStateNormal);
  backBtn->addTarget(this, action(&AuthLiveVideoVC::goBack), uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(backBtn);
  auto title = std::make_shared<uikit::UILabel>();
  title->setFrame(navTopContentView->bounds());
  title->setText("主播认证");
  title->setTextColor(uikit::UIColor::whiteColor());
  title->setTextAlignment(uikit::NSTextAlignment::Center);
  navTopContentView->addSubview(title);

  nameTextField = makeField("真实姓名", uikit::UIKeyboardType::Default);
  phoneTextField = makeField("手机号", uikit::UIKeyboardType::NumberPad);
  codeTextField = makeField("验证码", uikit::UIKeyboardType::NumberPad);
  inviteCodeTextField = makeField("邀请码（选填）", uikit::UIKeyboardType::Default);
  sendCodeBtn = std::make_shared<uikit::UIButton>();
  sendCodeBtn->setTitle(kSendCodeTitle, uikit::UIControlStateNormal);
  sendCodeBtn->setTitle(kSendCodeTitle, uikit::UIControlStateDisabled);
  sendCodeBtn->setBackgroundColor(uikit::UIColor::colorWithRed(1, 88.0 / 255, 88.0 / 255, 1));
  sendCodeBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  sendCodeBtn->setTitleColor(uikit::UIColor::colorWithWhite(1, 0.5), uikit::UIControlStateDisabled);
  sendCodeBtn->addTarget(this, action(&AuthLiveVideoVC::sendCodeSingal), uikit::UIControlEventTouchUpInside);

  double y = kNavTopHeight + kFieldGap;
  const double width = bounds.size.width - 2 * kSideMargin;
  // Entry i here receives the background built for fields[i], so the two lists must keep the same
  // length and order.
  std::vector<uikit::UIViewPtr*> backgrounds = {&bgView1, &bgView2, &bgView3, &bgView4};
  const std::vector<std::shared_ptr<uikit::UITextField>> fields = {nameTextField, phoneTextField, codeTextField,
                                                                   inviteCodeTextField};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto background = std::make_shared<uikit::UIView>(uikit::CGRect{{kSideMargin, y}, {width, kFieldHeight}});
    background->setBackgroundColor(uikit::UIColor::whiteColor());
    // The code field gives up room for the send button. On a screen 375 wide, width is 345: the
    // field runs from 12 to 233 and the button from 239 to 339, 6 short of the right edge.
    const double fieldWidth = fields[i] == codeTextField ? width - kSendCodeWidth - 2 * kFieldGap : width - 2 * kFieldGap;
    fields[i]->setFrame({{kFieldGap, 0}, {fieldWidth, kFieldHeight}});
    fields[i]->addTarget(this, action(&AuthLiveVideoVC::updateCommands), uikit::UIControlEventEditingChanged);
    background->addSubview(fields[i]);
    if (fields[i] == codeTextField) {
      sendCodeBtn->setFrame({{width - kSendCodeWidth - 6, 6}, {kSendCodeWidth, kFieldHeight - 12}});
      background->addSubview(sendCodeBtn);
    }
    root->addSubview(background);
    *backgrounds[i] = background;
    // Each row takes 60 points (48 + 12). After the loop y is where a fifth row would start, and
    // the submit and agreement buttons are placed from it.
    y += kFieldHeight + kFieldGap;
  }

  submitBtn = std::make_shared<uikit::UIButton>();
  submitBtn->setFrame({{kSideMargin, y + kFieldGap}, {width, kFieldHeight}});
  submitBtn->setTitle("提交认证", uikit::UIControlStateNormal);
  submitBtn->setBackgroundColor(uikit::UIColor::colorWithRed(1, 88.0 / 255, 88.0 / 255, 1));
  submitBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  submitBtn->setTitleColor(uikit::UIColor::colorWithWhite(1, 0.5), uikit::UIControlStateDisabled);
  submitBtn->addTarget(this, action(&AuthLiveVideoVC::submitSingal), uikit::UIControlEventTouchUpInside);
  root->addSubview(submitBtn);

  agreementBtn = std::make_shared<uikit::UIButton>();
  agreementBtn->setFrame({{kSideMargin, y + 2 * kFieldGap + kFieldHeight}, {width, 30}});
  agreementBtn->setTitle("认证即表示同意《漫拓主播协议》", uikit::UIControlStateNormal);
  agreementBtn->setTitleColor(uikit::UIColor::grayColor(), uikit::UIControlStateNormal);
  agreementBtn->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(12));
  agreementBtn->addTarget(this, action(&AuthLiveVideoVC::goToAgreement), uikit::UIControlEventTouchUpInside);
  root->addSubview(agreementBtn);
}

void AuthLiveVideoVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  drawNavTopContentView(navTopContentView, false);
  lineHeight1 = lineHeight2 = lineHeight3 = lineHeight4 = kLineHeight;
  sendCodeBtn->layer()->setCornerRadius(kSendCodeCornerRadius);
  for (const auto& background : {bgView1, bgView2, bgView3, bgView4}) {
    background->layer()->setCornerRadius(kFieldCornerRadius);
  }
  // The fields are empty at this point, so both buttons start disabled.
  updateCommands();
}

std::string AuthLiveVideoVC::mobile() const { return StringFun::removeCharacterSpaceAndEnter(phoneTextField->text()); }

// Length is counted in UTF-16 units, so a name of two common Chinese characters just passes.
bool AuthLiveVideoVC::isNameValid() const { return foundation::UTF16::length(nameTextField->text()) >= kMinNameLength; }

bool AuthLiveVideoVC::isMobileValid() const {
  const std::string number = mobile();
  // The number is checked after trimming, so 11 digits with a space behind them pass and are sent
  // without it.
  return RegFun::checkIsNumber(number) && foundation::UTF16::length(number) == kMobileLength;
}

bool AuthLiveVideoVC::isCodeValid() const {
  const std::string& code = codeTextField->text();
  return foundation::UTF16::length(code) >= kMinCodeLength && RegFun::checkIsNumber(code);
}

// The one place that enables the buttons. Editing a field calls it, but a change of a running flag
// does not, so code that changes a flag has to call it too.
void AuthLiveVideoVC::updateCommands() {
  sendCodeBtn->setEnabled(isMobileValid() && !sendCodeRunning_);
  submitBtn->setEnabled(isNameValid() && isMobileValid() && isCodeValid() && !submitRunning_);
}

void AuthLiveVideoVC::sendCodeSingal() {
  // The guard repeats the button's own condition, because the method is public and can be called
  // without a tap.
  if (sendCodeRunning_ || !isMobileValid()) return;
  sendCodeRunning_ = true;
  updateCommands();
  travel::phonecode::sendSmsCode(
      mobile(), whileAlive([this](bool accepted) {
        // A refusal frees the button at once; after an acceptance the flag stays set until
        // countdownTick ends the wait, so editing the number meanwhile does not enable the button.
        if (!accepted) {
          sendCodeRunning_ = false;
          return updateCommands();
        }
        leftTime = kCountdownTicks;
        countdown_.start(kCountdownInterval, whileAlive([this](foundation::Timer& timer) { countdownTick(timer); }));
      }),
      screenRequests());
}

void AuthLiveVideoVC::countdownTick(foundation::Timer& timer) {
  if (!travel::codecountdown::tick(*sendCodeBtn, leftTime)) return;
  timer.invalidate();
  sendCodeRunning_ = false;
  updateCommands();
}

void AuthLiveVideoVC::submitSingal() {
  if (submitRunning_ || !isNameValid() || !isMobileValid() || !isCodeValid()) return;
  submitRunning_ = true;
  updateCommands();
  Value params = Value::makeDictionary();
  params.setObject(mobile(), "mobile");
  params.setObject(Common::md5(codeTextField->text()), "code");
  params.setObject(nameTextField->text(), "name");
  // leave and ended are bound to the screen separately, so the reply block itself holds no pointer
  // to it.
  const auto leave = whileAlive([this] { handleWhenGoBack(false); });
  const auto ended = whileAlive([this] {
    submitRunning_ = false;
    updateCommands();
  });
  AuthorizeURL::sharedInstance().startWithM(
      "User", "authUser", params, true, true, true, true,
      [leave, ended](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr&) {
        if (success) {
          Value saved = Value::makeDictionary();
          saved.setObject(1, "auth");
          UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(saved, true);
          // The stored flag comes before the preview opens. The form is popped without animation,
          // as the preview opens straight after it and takes its place.
          leave();
          goToVC::sharedInstance()->goToPreviewLiveVC();
        }
        // After a success, leave may already have released the screen; ended then does nothing.
        ended();
      },
      screenRequests());
}

void AuthLiveVideoVC::touchesBegan() {
  // Whichever field is being edited, all four are told; for the others the call has no effect.
  for (const auto& field : {nameTextField, phoneTextField, codeTextField, inviteCodeTextField}) {
    field->resignFirstResponder();
  }
}

void AuthLiveVideoVC::goBack() { handleWhenGoBack(true); }

void AuthLiveVideoVC::handleWhenGoBack(bool animated) { goBackWithIsPop(true, animated); }

void AuthLiveVideoVC::goToAgreement() {
  goToVC::sharedInstance()->goToActivityViewWithURL(UploadImageSettings::defaults().storageBaseURL + kAgreementPath,
                                                    std::string(kAgreementTitle));
}
