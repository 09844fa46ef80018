#pragma once
// QQManager: the app's adapter to QQ. It logs a user in inside the QQ app,
// reads the QQ profile through the QQ client, and shares a web page to a QQ
// chat or to QZone. The open id and the token's expiry are kept in the user
// defaults; the access token itself stays in memory with the QQ client and
// is never written there. It asks QQ only for the profile permission: the
// app reads the profile and nothing else of the account.
//
// Every log-in that starts is answered once: a refusal, a missing network,
// a profile request that cannot be sent or a profile answer with an error
// code fail it.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Src/account/social/PlatformModel.h"
#include "Src/core/data/AccountDefaults.h"
#include "platform/services/social/QQPlatform.h"

class QQManager : public SocialPlatformAdapter,
                  public services::QQReceiver,
                  public std::enable_shared_from_this<QQManager> {
 public:
  static constexpr double kImageSize = 200;
  static constexpr double kJPEGQuality = 1.0;
  static constexpr const char* kAccessTokenKey = AccountDefaults::kQQAccessToken;
  static constexpr const char* kOpenIdKey = AccountDefaults::kQQOpenId;
  static constexpr const char* kExpirationDateKey = AccountDefaults::kQQExpirationDate;
  static constexpr const char* kNotInstalledMessage = "你还没安装QQ哟！";
  static constexpr const char* kLoginFailedMessage = "登录失败";
  static constexpr const char* kProfileAlertTitle = "获取QQ个人信息失败";
  static constexpr const char* kProfileAlertMessage = "可能授权已过期，请重新获取";
  static constexpr const char* kProfileAlertButton = "确定";
  static constexpr const char* kSendAlertTitle = "Error";
  static constexpr const char* kSendAlertButton = "取消";
  static constexpr const char* kPlatformName = "QQ";

  static std::vector<std::string> permissions();

  QQManager(PlatformModel model, std::shared_ptr<services::QQPlatform> client);
  // Hands the client this adapter as receiver and the stored open id and
  // expiry; call once after construction.
  void setUp();

  void loginSuccessBlock(LoginBlock block) override;
  void shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string& description,
                  const std::string& imageUrl, const std::string& url, ShareBlock completion) override;
  bool openURL(const std::string& url, const std::string& sourceApplication,
               const foundation::Value& annotation) override;
  // Alerts for the client's immediate send results that are failures.
  void handleSendResult(int result);

  // QZone (true) or a QQ chat (false); set before each share.
  bool isQzoneShare = false;
  bool isOauthRequest = false;
  double imageSize = kImageSize;
  const PlatformModel& myModel() const { return myModel_; }
  const services::QQNews& qqApiObj() const { return qqApiObj_; }

  // Events of the QQ client.
  void tencentDidLogin() override;
  void tencentDidNotLogin(bool cancelled) override;
  void tencentDidNotNetWork() override;
  void getUserInfoResponse(int retCode, const foundation::Value& profile) override;
  void onShareResponse(const std::string& result) override;

 private:
  void finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message);

  PlatformModel myModel_;
  std::shared_ptr<services::QQPlatform> client_;
  services::QQNews qqApiObj_;
  LoginBlock loginBlock_;
  ShareBlock shareBlock_;
};
