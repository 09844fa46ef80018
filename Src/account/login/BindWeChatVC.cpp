/*
 * Lays out a two-step screen and runs the binding of a WeChat account as a chain of callbacks.
 * bindWeChat starts the platform login, a successful login hands its ids and token to sendUnionId,
 * and an accepted reply stores the flag and puts the button into its bound state. viewDidLoad
 * reaches the same state directly when the logged-in user already has the flag. bindBtn exists
 * only from loadView on, so nothing that touches it may run earlier.
 */
#include "Src/account/login/BindWeChatVC.h"

#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

namespace {

constexpr double kScreenWhite = 0.95;
// Equals the back button's top of 20 plus its height of 44; change them together.
constexpr double kTopBarHeight = 64;
constexpr double kSideMargin = 20;
constexpr double kButtonHeight = 44;
constexpr double kStepHeight = 60;

std::shared_ptr<uikit::UILabel> makeLabel(const std::string& text, double size, const uikit::UIColorPtr& color) {
  auto label = std::make_shared<uikit::UILabel>();
  label->setText(text);
  label->setFont(uikit::UIFont::systemFontOfSize(size));
  label->setTextColor(color);
  // Zero lifts the line limit, so a long step text wraps inside its frame instead of being cut to
  // one line.
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

void BindWeChatVC::registerInterfaceFile() {
  // The factory makes a new screen on each call, so no state of an earlier visit is carried over.
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<BindWeChatVC>(); });
}

void BindWeChatVC::loadView() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  auto root = std::make_shared<uikit::UIView>(screen);
  setView(root);
  const double width = screen.size.width;

  navTopContentView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {width, kTopBarHeight}});
  navTopContentView->setBackgroundColor(uikit::UIColor::whiteColor());
  auto back = std::make_shared<uikit::UIButton>(uikit::CGRect{{8, 20}, {60, 44}});
  back->setTitle("返回", uikit::UIControlStateNormal);
  back->setTitleColor(uikit::UIColor::colorWithWhite(0.2, 1), uikit::UIControlStateNormal);
  back->addTarget(this, whileAlive([this](uikit::UIControl&) { goBack(); }), uikit::UIControlEventTouchUpInside);
  auto title = makeLabel("绑定微信", 17, uikit::UIColor::colorWithWhite(0.1, 1));
  title->setTextAlignment(uikit::NSTextAlignment::Center);
  // Equal margins of 80 keep the title centred and clear of the back button, which ends at 8 + 60
  // = 68.
  title->setFrame({{80, 20}, {width - 160, 44}});
  navTopContentView->addSubview(back);
  navTopContentView->addSubview(title);
  root->addSubview(navTopContentView);

  const auto stepColor = uikit::UIColor::colorWithWhite(0.3, 1);
  auto first = makeLabel("第一步：绑定微信账号，收到的里程将计入这个微信账号。", 15, stepColor);
  first->setFrame({{kSideMargin, kTopBarHeight + 30}, {width - 2 * kSideMargin, kStepHeight}});
  root->addSubview(first);

  bindBtn = std::make_shared<uikit::UIButton>(
      uikit::CGRect{{kSideMargin, kTopBarHeight + 30 + kStepHeight + 10}, {width - 2 * kSideMargin, kButtonHeight}});
  bindBtn->setTitle("绑定微信", uikit::UIControlStateNormal);
  // This title belongs to the disabled state, so handleWhenHasBind changes the text merely by
  // disabling the button.
  bindBtn->setTitle("已绑定微信", uikit::UIControlStateDisabled);
  bindBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  bindBtn->setBackgroundColor(uikit::UIColor::colorWithRed(0.2, 0.72, 0.3, 1));
  bindBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { bindWeChat(); }), uikit::UIControlEventTouchUpInside);
  root->addSubview(bindBtn);

  auto second = makeLabel("第二步：关注我们的微信公众号，在公众号中领取收到的里程。", 15, stepColor);
  // Placed from the button's frame, which therefore has to be set first: the button runs from 64 +
  // 30 + 60 + 10 = 164 to 208, and this text starts at 228.
  second->setFrame({{kSideMargin, bindBtn->frame().maxY() + 20}, {width - 2 * kSideMargin, kStepHeight}});
  root->addSubview(second);
}

void BindWeChatVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(uikit::UIColor::colorWithWhite(kScreenWhite, 1));
  bindBtn->layer()->setCornerRadius(kBindCornerRadius);
  navTopContentView->layer()->setShadowColor(uikit::UIColor::blackColor());
  navTopContentView->layer()->setShadowOffset({0, 1});
  navTopContentView->layer()->setShadowOpacity(0.2f);
  const auto user = UserManager::sharedInstance()->loginUser();
  // Without a logged-in user the button stays enabled.
  if (user && user->is_bind_weixin) handleWhenHasBind();
}

void BindWeChatVC::handleWhenHasBind() {
  bindBtn->setEnabled(false);
  bindBtn->setBackgroundColor(uikit::UIColor::colorWithWhite(0.85, 1));
}

void BindWeChatVC::bindWeChat() {
  SocialManager::sharedInstance()->loginWithIndex(
      SocialLogin::kWeChat, whileAlive([this](bool success, const PlatformUserMoidel& profile, const std::string&) {
        // A failed login leaves the button enabled for another try. The error text passed in is
        // ignored in favour of the fixed message.
        if (!success) return showPlatformToast(kBindFailedMessage);
        sendUnionId(profile.unionId, profile.userId, profile.accessToken);
      }));
}

void BindWeChatVC::sendUnionId(const std::string& unionId, const std::string& openId, const std::string& accessToken) {
  const auto user = UserManager::sharedInstance()->loginUser();
  Value params = Value::makeDictionary();
  // Empty values are left out, not sent as empty strings. The request goes out even if some are
  // missing, and the reply decides.
  if (!unionId.empty()) params.setObject(unionId, "unionid");
  if (user && !user->accesskey.empty()) params.setObject(user->accesskey, "accesskey");
  // Lets the server confirm with WeChat that the union id is the caller's:
  // WeChat answers a token only together with the open id it was given for.
  if (!accessToken.empty()) params.setObject(accessToken, "pf_access_token");
  if (!openId.empty()) params.setObject(openId, "pf_id");
  // Only the step that touches the button is tied to the screen. The reply handler captures this
  // wrapper and no pointer to the screen, so it can store the flag after the screen has gone.
  const auto bound = whileAlive([this] { handleWhenHasBind(); });
  AuthorizeURL::sharedInstance().startWithM(
      "User", "bindUnionid", params, true, true, true, true,
      [bound](const AFNetGetData::Task&, const Value&, bool accepted, const AFNetGetData::ErrorPtr&) {
        // A refusal stores nothing and leaves the button as it was.
        if (!accepted) return;
        Value stored = Value::makeDictionary();
        stored.setObject("1", "is_bind_weixin");
        // Stored before the button changes, so the flag does not depend on the screen still being
        // there.
        UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(stored, true);
        bound();
        showPlatformToast(kBoundMessage);
      },
      // A binding made is stored also once the screen has gone.
      RequestOwner::outlivingScreen(screenRequests()));
}

void BindWeChatVC::goBack() {
  if (const auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
