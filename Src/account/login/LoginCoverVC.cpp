/*
 * Runs the login screen: it builds its controls in code, computes their frames from a few
 * adjustable spaces, and starts a login by phone number and SMS code or through a platform. The
 * field texts and two running flags decide which buttons are enabled, so code that changes one of
 * them has to call updateCommands afterwards. loadView creates the views; viewDidLoad then styles
 * them, picks the spaces for the screen and lays out, in that order, because the layout reads the
 * spaces. Starting to edit and tapping outside the controls change space1 and animate the same
 * layout.
 */
#include "Src/account/login/LoginCoverVC.h"

#include "Src/account/social/SocialManager.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/PhoneCodeRequest.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/Common.h"
#include "Src/ui/RegFun.h"
#include "Src/ui/StringFun.h"
#include "Src/ui/SysFun.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using foundation::Value;

namespace {

constexpr double kSideMargin = 30;
constexpr double kFieldHeight = 44;
constexpr double kFieldGap = 10;
constexpr double kContentTop = 20;
constexpr double kTitleHeight = 40;
// The code field gives up this width plus one gap to the button beside it.
constexpr double kSendCodeWidth = 110;
constexpr double kPlatformButtonSide = 50;
constexpr double kPlatformLabelHeight = 20;
constexpr double kLinkHeight = 30;
constexpr double kLinkWidth = 110;
constexpr double kLinkBottomMargin = 10;
// space1 while a field is edited, by screen.
constexpr double kEditingSpaceSmall = 35;
constexpr double kEditingSpace750 = 40;

// Compares pixels without rounding, width first: 320 x 568 points at scale 2 match 640 x 1136,
// while the same screen turned on its side does not.
bool screenModeIs(double width, double height) {
  const auto& screen = uikit::UIScreen::mainScreen();
  return screen.bounds().size.width * screen.scale() == width && screen.bounds().size.height * screen.scale() == height;
}

bool isSmallScreen() { return screenModeIs(640, 960) || SysFun::isPadRunWithJustIPhoneAPP() || screenModeIs(640, 1136); }

std::shared_ptr<uikit::UITextField> makeField(const std::string& placeholder) {
  auto field = std::make_shared<uikit::UITextField>();
  field->setPlaceholder(placeholder);
  field->setTextColor(uikit::UIColor::whiteColor());
  // The iPhone's number pad has no return key, so the keyboard is put away by a tap on the screen,
  // in touchesEnded.
  field->setKeyboardType(uikit::UIKeyboardType::NumberPad);
  return field;
}

std::shared_ptr<uikit::UIButton> makeButton(const std::string& title) {
  auto button = std::make_shared<uikit::UIButton>();
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  return button;
}

}  // namespace

void LoginCoverVC::registerInterfaceFile() {
  travel::destination::registerDestination(travel::destination::kLoginCoverVC,
                                           [] { return std::make_shared<LoginCoverVC>(); });
}

void LoginCoverVC::loadView() {
  auto root = std::make_shared<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
  // A touch that ends on the screen outside every control (the controls
  // take their own touches).
  root->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      whileAlive([this](uikit::UIGestureRecognizer&) { touchesEnded(); })));
  setView(root);
  // buildElements adds everything to view(), so the root has to be set before this call.
  buildElements();
}

// Apart from the back button, the controls get their frames in layoutElements, so a new one needs
// an entry there as well. The order of adding is the order of stacking, which keeps the background
// picture behind the rest.
void LoginCoverVC::buildElements() {
  const auto& root = view();
  bgImageView = std::make_shared<uikit::UIImageView>(root->bounds());
  bgImageView->setUserInteractionEnabled(false);
  root->addSubview(bgImageView);

  auto back = makeButton("返回");
  back->setFrame({{10, 20}, {60, 44}});
  back->addTarget(this, whileAlive([this](uikit::UIControl&) { goBack(); }), uikit::UIControlEventTouchUpInside);
  root->addSubview(back);

  titleLabel_ = std::make_shared<uikit::UILabel>();
  titleLabel_->setText("手机号快捷登录");
  titleLabel_->setTextColor(uikit::UIColor::whiteColor());
  titleLabel_->setFont(uikit::UIFont::boldSystemFontOfSize(22));
  titleLabel_->setTextAlignment(uikit::NSTextAlignment::Center);
  root->addSubview(titleLabel_);

  phoneTextField = makeField("请输入手机号");
  codeTextField = makeField("请输入验证码");
  for (const auto& field : {phoneTextField, codeTextField}) {
    // One handler serves both fields, because the login button depends on both texts.
    field->addTarget(this, whileAlive([this](uikit::UIControl&) { updateCommands(); }),
                     uikit::UIControlEventEditingChanged);
    root->addSubview(field);
    // A thin line under each field.
    auto line = std::make_shared<uikit::UIView>(uikit::CGRect{{0, kFieldHeight - 1}, {0, 1}});
    // The line has no width yet; layoutElements gives it the field's.
    line->setBackgroundColor(uikit::UIColor::whiteColor()->colorWithAlphaComponent(kDimmedAlpha));
    field->addSubview(line);
  }

  sendCodeBtn = makeButton(kSendCodeTitle);
  sendCodeBtn->setTitle(kSendCodeTitle, uikit::UIControlStateDisabled);
  sendCodeBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { sendCode(); }),
                         uikit::UIControlEventTouchUpInside);
  root->addSubview(sendCodeBtn);

  loginBtn = makeButton("登录");
  loginBtn->setTitleColor(uikit::UIColor::whiteColor()->colorWithAlphaComponent(kDimmedAlpha),
                          uikit::UIControlStateDisabled);
  loginBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { login(); }), uikit::UIControlEventTouchUpInside);
  root->addSubview(loginBtn);

  thirdLoginBtnsBgView = std::make_shared<uikit::UIView>();
  otherWaysLabel_ = std::make_shared<uikit::UILabel>();
  otherWaysLabel_->setText("其他方式登录");
  otherWaysLabel_->setTextColor(uikit::UIColor::whiteColor()->colorWithAlphaComponent(0.7));
  otherWaysLabel_->setFont(uikit::UIFont::systemFontOfSize(13));
  otherWaysLabel_->setTextAlignment(uikit::NSTextAlignment::Center);
  thirdLoginBtnsBgView->addSubview(otherWaysLabel_);
  qqBtn = makeButton("QQ");
  // The tag carries the platform's index. thirdLogin reads it back from the sender, so the three
  // buttons can share one handler.
  qqBtn->setTag(SocialLogin::kQQ);
  wbBtn = makeButton("微博");
  wbBtn->setTag(SocialLogin::kWeibo);
  wxBtn = makeButton("微信");
  wxBtn->setTag(SocialLogin::kWeChat);
  for (const auto& button : {qqBtn, wbBtn, wxBtn}) {
    button->setBackgroundColor(uikit::UIColor::colorWithWhite(1, 0.2));
    // Half the side turns the square button into a circle: 50 / 2 = 25.
    button->layer()->setCornerRadius(kPlatformButtonSide / 2);
    button->addTarget(this, whileAlive([this](uikit::UIControl& sender) { thirdLogin(sender); }),
                      uikit::UIControlEventTouchUpInside);
    thirdLoginBtnsBgView->addSubview(button);
  }
  root->addSubview(thirdLoginBtnsBgView);

  agreementBtn_ = makeButton("《用户协议》");
  agreementBtn_->addTarget(this, whileAlive([this](uikit::UIControl&) { yonghu(); }),
                           uikit::UIControlEventTouchUpInside);
  safetyBtn_ = makeButton("安全提示");
  safetyBtn_->addTarget(this, whileAlive([this](uikit::UIControl&) { yinsi(); }), uikit::UIControlEventTouchUpInside);
  for (const auto& link : {agreementBtn_, safetyBtn_}) {
    link->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(12));
    root->addSubview(link);
  }
}

void LoginCoverVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(uikit::UIColor::colorWithRed(0.16, 0.27, 0.36, 1));
  // The platform adapters are registered before any button is pressed.
  const std::shared_ptr<SocialManager> platforms = SocialManager::sharedInstance();
  // These two buttons are built and laid out but stay hidden, which leaves WeChat as the one
  // platform on offer. Without the WeChat app the whole group goes, including its caption.
  qqBtn->setHidden(true);
  wbBtn->setHidden(true);
  thirdLoginBtnsBgView->setHidden(!platforms->clients().weChat->isWXAppInstalled());
  bgImageView->setImage(uikit::UIImage::imageNamed(kBackgroundImageName));
  loginBtn->layer()->setCornerRadius(kLoginCornerRadius);
  loginBtn->layer()->setBorderWidth(kLoginBorderWidth);
  loginBtn->layer()->setBorderColor(uikit::UIColor::whiteColor());
  const auto dimmed = uikit::UIColor::whiteColor()->colorWithAlphaComponent(kDimmedAlpha);
  phoneTextField->setPlaceholderColor(dimmed);
  codeTextField->setPlaceholderColor(dimmed);
  sendCodeBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  sendCodeBtn->setTitleColor(dimmed, uikit::UIControlStateHighlighted);
  sendCodeBtn->setTitleColor(dimmed, uikit::UIControlStateDisabled);
  // shared_from_this needs a shared_ptr that already owns the screen, as the registered factory
  // provides; in a constructor it would fail. The cast gives null if the screen does not implement
  // the text field delegate.
  const auto delegate = std::dynamic_pointer_cast<uikit::UITextFieldDelegate>(shared_from_this());
  phoneTextField->setDelegate(delegate);
  codeTextField->setDelegate(delegate);
  setSpacingForScreen();
  layoutElements();
  // Both fields start empty, so this call disables the code and login buttons from the outset.
  updateCommands();
}

// The status bar belongs to the whole app, so hiding it here needs the matching call in
// viewWillDisappear, or the next screen would be left without it.
void LoginCoverVC::viewWillAppear(bool) { uikit::UIApplication::sharedApplication().setStatusBarHidden(true); }

void LoginCoverVC::viewWillDisappear(bool) { uikit::UIApplication::sharedApplication().setStatusBarHidden(false); }

void LoginCoverVC::setSpacingForScreen() {
  struct Spacing {
    double firstViewHeight, space1, space2, space3;
  };
  // An optional tells "size not listed" from a real zero, since firstViewHeight is 0 on the 640 x
  // 960 screen.
  std::optional<Spacing> spacing;
  if (screenModeIs(640, 960) || SysFun::isPadRunWithJustIPhoneAPP()) {
    spacing = Spacing{0, 77, 30, 40};
  } else if (screenModeIs(640, 1136)) {
    spacing = Spacing{86, 77, 25, 45};
  } else if (screenModeIs(750, 1334) || screenModeIs(1242, 2208)) {
    spacing = Spacing{86, 77, 59, 107};
  }
  if (!spacing) return;  // the interface file's values stay
  firstViewHeight = spacing->firstViewHeight;
  space1 = spacing->space1;
  space2 = spacing->space2;
  space3 = spacing->space3;
}

// Works from top to bottom with a running y and may be called again whenever a space changes. On a
// 320 x 568 screen with the spaces 86, 77, 25 and 45, the title starts at 106, the phone field at
// 223, the code field at 277, the login button at 346 and the platform group at 435, which ends at
// 515, above the links at 528.
void LoginCoverVC::layoutElements() {
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  const double fieldWidth = width - 2 * kSideMargin;
  bgImageView->setFrame(view()->bounds());
  double y = kContentTop + firstViewHeight;
  titleLabel_->setFrame({{kSideMargin, y}, {fieldWidth, kTitleHeight}});
  y += kTitleHeight + space1;
  phoneTextField->setFrame({{kSideMargin, y}, {fieldWidth, kFieldHeight}});
  y += kFieldHeight + kFieldGap;
  // At width 320 the field takes 260 - 110 - 10 = 140 points, from 30 to 170, and the button
  // follows at 180.
  codeTextField->setFrame({{kSideMargin, y}, {fieldWidth - kSendCodeWidth - kFieldGap, kFieldHeight}});
  sendCodeBtn->setFrame({{width - kSideMargin - kSendCodeWidth, y}, {kSendCodeWidth, kFieldHeight}});
  for (const auto& field : {phoneTextField, codeTextField}) {
    // Each subview of a field is treated as its underline, so any other view added to a field
    // would be flattened to one point as well.
    for (const auto& line : field->subviews()) line->setFrame({{0, kFieldHeight - 1}, {field->frame().size.width, 1}});
  }
  y += kFieldHeight + space2;
  loginBtn->setFrame({{kSideMargin, y}, {fieldWidth, kFieldHeight}});
  y += kFieldHeight + space3;
  thirdLoginBtnsBgView->setFrame({{0, y}, {width, kPlatformLabelHeight + kFieldGap + kPlatformButtonSide}});
  otherWaysLabel_->setFrame({{0, 0}, {width, kPlatformLabelHeight}});
  const double buttonsTop = kPlatformLabelHeight + kFieldGap;
  // The buttons are centred at a half, a quarter and three quarters of the width, at 160, 80 and
  // 240 for width 320; wbCenterX then shifts the last one.
  wxBtn->setFrame({{(width - kPlatformButtonSide) / 2, buttonsTop}, {kPlatformButtonSide, kPlatformButtonSide}});
  qqBtn->setFrame({{width / 4 - kPlatformButtonSide / 2, buttonsTop}, {kPlatformButtonSide, kPlatformButtonSide}});
  wbBtn->setFrame({{width * 3 / 4 - kPlatformButtonSide / 2 + wbCenterX, buttonsTop},
                   {kPlatformButtonSide, kPlatformButtonSide}});
  // Measured from the bottom edge, not from y, so the links stay in place when the spaces change.
  const double linksTop = height - kLinkHeight - kLinkBottomMargin;
  agreementBtn_->setFrame({{width / 2 - kLinkWidth, linksTop}, {kLinkWidth, kLinkHeight}});
  safetyBtn_->setFrame({{width / 2, linksTop}, {kLinkWidth, kLinkHeight}});
}

void LoginCoverVC::animateLayout() {
  // Frames set inside the block move smoothly from the old values to the new ones. The caller
  // therefore changes the space first and then calls this.
  uikit::UIView::animateWithDuration(kSpacingAnimation, whileAlive([this] { layoutElements(); }));
}

bool LoginCoverVC::isPhoneValid() const {
  // The cleaned text is judged, not the raw one, and its length is counted in UTF-16 units rather
  // than bytes.
  const std::string number = StringFun::removeCharacterSpaceAndEnter(phoneTextField->text());
  return foundation::UTF16::length(number) == kMobileLength && RegFun::checkIsNumber(number);
}

// Any text counts as a code here; its length and characters are not checked.
bool LoginCoverVC::isCodeValid() const { return !codeTextField->text().empty(); }

// Each button is held back only by its own running flag, so a login can be started while the code
// countdown is still going.
void LoginCoverVC::updateCommands() {
  sendCodeBtn->setEnabled(isPhoneValid() && !sendCodeRunning_);
  loginBtn->setEnabled(isPhoneValid() && isCodeValid() && !loginRunning_);
}

void LoginCoverVC::sendCode() {
  if (sendCodeRunning_ || !isPhoneValid()) return;
  // Set before the request starts, so a second press cannot send another code. The flag stays set
  // through the countdown and is cleared by a refusal or by the last tick.
  sendCodeRunning_ = true;
  updateCommands();
  travel::phonecode::sendSmsCode(
      phoneTextField->text(), whileAlive([this](bool accepted) {
        if (!accepted) {
          sendCodeRunning_ = false;
          return updateCommands();
        }
        // Has to be set before the timer starts, because each tick works from it.
        leftTime = kCountdownTicks;
        countdown_.start(kCountdownInterval, whileAlive([this](foundation::Timer& timer) { countdownTick(timer); }));
      }),
      screenRequests());
}

// Returns early until the countdown reports its end. Then updateCommands checks the number again,
// so the button stays disabled if the phone field no longer holds a valid one.
void LoginCoverVC::countdownTick(foundation::Timer& timer) {
  if (!travel::codecountdown::tick(*sendCodeBtn, leftTime)) return;
  timer.invalidate();
  sendCodeRunning_ = false;
  updateCommands();
}

void LoginCoverVC::login() {
  if (loginRunning_ || !isPhoneValid() || !isCodeValid()) return;
  loginRunning_ = true;
  updateCommands();
  Value params = Value::makeDictionary();
  params.setObject(phoneTextField->text(), "mobile");
  // The code goes out as its MD5 digest, so any change to the text before hashing, even one space,
  // gives the server a wholly different value.
  params.setObject(Common::md5(codeTextField->text()), "code");
  const auto loginEnded = whileAlive([this] {
    loginRunning_ = false;
    updateCommands();
  });
  UserManager::sharedInstance()->phoneRegistOrLoginWithIsLogin(
      true, params,
      [loginEnded](bool success) {
        // The flag is cleared on success and failure alike, before the jump, so that a failed
        // login can be tried again at once.
        loginEnded();
        if (success) goToVC::sharedInstance()->popToLoginVCOrToLoginVCLast(true, true);
      },
      screenRequests());
}

void LoginCoverVC::thirdLogin(uikit::UIControl& sender) {
  // The result handler is empty and no running flag is set, so the end of this login changes
  // nothing on the screen.
  UserManager::sharedInstance()->loginWithThirdPlatIndex(
      static_cast<int>(sender.tag()), [](bool) {}, screenRequests());
}

void LoginCoverVC::goBack() {
  if (const auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void LoginCoverVC::openPage(const char* path, const char* title) {
  // The path is appended as it stands, so a slash between the two has to come from one of them.
  goToVC::sharedInstance()->goToActivityViewWithURL(UploadImageSettings::defaults().storageBaseURL + path, title);
}

void LoginCoverVC::yinsi() { openPage(kSafetyPagePath, kSafetyPageTitle); }

void LoginCoverVC::yonghu() { openPage(kAgreementPagePath, kAgreementPageTitle); }

// Moves the fields up by shrinking the space above them. From the 77 that setSpacingForScreen
// gives these screens, that is 42 points on the small ones and 37 on 750 x 1334; other sizes
// return without a new layout. Going from one field to the other sets the same value again and
// moves nothing.
void LoginCoverVC::textFieldDidBeginEditing(uikit::UITextField&) {
  if (isSmallScreen()) {
    space1 = kEditingSpaceSmall;
  } else if (screenModeIs(750, 1334)) {
    space1 = kEditingSpace750;
  } else {
    return;
  }
  animateLayout();
}

void LoginCoverVC::touchesEnded() {
  // Either field may be the one being edited, so both are told to give up the keyboard; for the
  // other one the call has no effect.
  phoneTextField->resignFirstResponder();
  codeTextField->resignFirstResponder();
  // Restored before animateLayout, which would otherwise lay out with the smaller editing space
  // again.
  space1 = kDefaultSpace1;
  animateLayout();
}
