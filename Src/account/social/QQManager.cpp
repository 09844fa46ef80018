/*
 * Carries log-ins and shares between the app's blocks and the QQ client. A log-in goes from
 * loginSuccessBlock to the client's authorize and on to tencentDidLogin, which requests the
 * profile; getUserInfoResponse turns the answer into a record and finishLogin hands it to the
 * stored block. A share goes from shareImage to the client, and onShareResponse reports its
 * outcome. Both come back to the app through openURL, where isOauthRequest tells them apart. setUp
 * has to run first, since it makes this object the client's receiver.
 */
#include "Src/account/social/QQManager.h"

#include <charconv>
#include <map>

#include "Src/core/AppDelegate.h"
#include "Src/core/data/ValueReading.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertView.h"

using foundation::Value;

namespace {

std::shared_ptr<foundation::UserDefaults> defaults() { return foundation::UserDefaults::standardUserDefaults(); }

// Over the screen the person asked from: it goes with that screen.
void showAlert(const std::string& title, const std::string& message, const std::string& button) {
  std::make_shared<uikit::UIAlertView>(title, message, nullptr, button, std::vector<std::string>{})
      ->showOverView(AppDelegate::currentScreenView());
}

// The whole text read as a decimal integer; nullopt otherwise.
std::optional<int> wholeInteger(const std::string& text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so the end check is what rejects
  // trailing text: "0" gives 0, while "0x", " 0" and "" give nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

std::vector<std::string> QQManager::permissions() { return {"get_user_info"}; }

QQManager::QQManager(PlatformModel model, std::shared_ptr<services::QQPlatform> client)
    : myModel_(std::move(model)), client_(std::move(client)) {}

void QQManager::setUp() {
  // weak_from_this yields an empty pointer until a shared_ptr owns the object, so this can't move
  // into the constructor.
  client_->setUpOAuth(myModel_.appId, weak_from_this());
  if (!myModel_.redirectUri.empty()) client_->setRedirectURI(myModel_.redirectUri);
  // A token an older build left in plain defaults is dropped: tokens live
  // only in memory.
  defaults()->removeObjectForKey(kAccessTokenKey);
  client_->setOpenId(defaults()->stringForKey(kOpenIdKey));
  client_->setExpirationDate(defaults()->doubleForKey(kExpirationDateKey));
}

void QQManager::loginSuccessBlock(LoginBlock block) {
  loginBlock_ = std::move(block);
  // The early return leaves isOauthRequest as it was, because no log-in is under way whose
  // callback would need it.
  if (!client_->isQQInstalled()) return showPlatformToast(kNotInstalledMessage);
  isOauthRequest = true;
  client_->authorize(permissions(), false);
}

void QQManager::tencentDidLogin() {
  // Stored before the profile request, since getUserInfoResponse reads the open id back from the
  // defaults.
  defaults()->setObject(client_->openId(), kOpenIdKey);
  defaults()->setDouble(client_->expirationDate(), kExpirationDateKey);
  // A request that went out leaves the block waiting for getUserInfoResponse; only one that could
  // not be sent ends the log-in here.
  if (client_->getUserInfo()) return;
  showAlert(kProfileAlertTitle, kProfileAlertMessage, kProfileAlertButton);
  finishLogin(false, {}, kLoginFailedMessage);
}

void QQManager::tencentDidNotLogin(bool) { finishLogin(false, {}, kLoginFailedMessage); }

void QQManager::tencentDidNotNetWork() { finishLogin(false, {}, kLoginFailedMessage); }

void QQManager::getUserInfoResponse(int retCode, const Value& reply) {
  if (retCode != 0) return finishLogin(false, {}, kLoginFailedMessage);
  PlatformUserMoidel profile;
  profile.userId = defaults()->stringForKey(kOpenIdKey);
  profile.avatar = ValueReading::text(reply, "figureurl_qq_1");
  profile.nickname = ValueReading::text(reply, "nickname");
  profile.platform = kPlatformName;
  profile.gender = ValueReading::text(reply, "gender");
  profile.accessToken = client_->accessToken();
  profile.orginalData = reply;
  finishLogin(true, profile, "");
}

void QQManager::finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message) {
  // The block leaves the member before it runs, so it may start a new log-in and store another
  // block without losing it. A second end event finds no block and does nothing. A moved-from
  // std::function has no specified content, hence the explicit reset.
  LoginBlock block = std::move(loginBlock_);
  loginBlock_ = nullptr;
  if (block) block(success, profile, message);
}

void QQManager::shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string& description,
                           const std::string& imageUrl, const std::string& url, ShareBlock completion) {
  shareBlock_ = std::move(completion);
  isOauthRequest = false;
  if (!client_->isQQInstalled()) return showPlatformToast(kNotInstalledMessage);
  services::QQNews news;
  news.url = url;
  news.title = title;
  news.description = description;
  // A null picture stays null through the scaling, and the share then falls back to the picture's
  // URL.
  if (const uikit::UIImagePtr preview = imageByScalingToMaxWidth(image, imageSize)) {
    const foundation::Data jpeg = uikit::UIImageJPEGRepresentation(*preview, kJPEGQuality);
    news.previewImageData.assign(jpeg.begin(), jpeg.end());
  } else {
    news.previewImageURL = imageUrl;
  }
  qqApiObj_ = news;
  handleSendResult(isQzoneShare ? client_->sendToQZone(news) : client_->sendToQQ(news));
}

void QQManager::handleSendResult(int result) {
  static const std::map<int, const char*> kMessages{
      {services::kQQNotInstalled, "未安装手Q"},
      {services::kQQApiNotSupported, "API接口不支持"},
      {services::kQQMessageTypeInvalid, "发送参数错误"},
      {services::kQQMessageContentNull, "发送参数错误"},
      {services::kQQMessageContentInvalid, "发送参数错误"},
      {services::kQQAppNotRegistered, "App未注册"},
      {services::kQZoneNotSupportText, "空间分享不支持纯文本分享，请使用图文分享"},
      {services::kQZoneNotSupportImage, "空间分享不支持纯图片分享，请使用图文分享"},
      {services::kQQSendFailed, "发送失败"},
  };
  // A code that is not in the table raises no alert.
  const auto found = kMessages.find(result);
  if (found != kMessages.end()) showAlert(kSendAlertTitle, found->second, kSendAlertButton);
}

void QQManager::onShareResponse(const std::string& result) {
  // nullopt never equals 0, so unreadable text counts as a failed share, as does a code such as
  // "-4".
  if (shareBlock_) shareBlock_(wholeInteger(result) == 0);
}

bool QQManager::openURL(const std::string& url, const std::string&, const Value&) {
  return isOauthRequest ? client_->handleOAuthOpenURL(url) : client_->handleShareOpenURL(url, *this);
}
