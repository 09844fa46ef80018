#pragma once
// WeiXinManager: the app's adapter to WeChat. It registers the app with the
// WeChat client, logs a user in through WeChat's OAuth road (authorisation
// in the WeChat app, then the code exchanged for an access token and the
// profile read over HTTPS from WeChat's web API), sends payment requests and
// shares a web page to a chat or to Moments.
//
// A reply of the web API that carries WeChat's error code, or lacks the
// fields the next step needs, fails the log-in like a missing reply. The
// profile keeps the access token it was read with, so our server can check
// it. Only the latest log-in is answered: replies of an earlier one are
// dropped.
//
// Thread safety: main thread only; the web API requests complete on the
// main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/account/social/PlatformModel.h"
#include "Src/core/AFNetGetData.h"
#include "platform/foundation/Lifeline.h"
#include "platform/services/social/WeChatPlatform.h"

class WeiXinManager : public SocialPlatformAdapter,
                      public services::WeChatResponder,
                      public std::enable_shared_from_this<WeiXinManager> {
 public:
  static constexpr const char* kDescription = "weixin";
  static constexpr double kImageSize = 150;
  // Only the profile the app reads; the base scope is part of it.
  static constexpr const char* kAuthScope = "snsapi_userinfo";
  static constexpr const char* kAuthState = "2015";
  static constexpr const char* kNotInstalledMessage = "你还没安装微信哟！";
  static constexpr const char* kLoginFailedMessage = "登录失败";
  static constexpr const char* kLoginSucceededMessage = "登录成功";
  static constexpr const char* kTokenPath = "/sns/oauth2/access_token";
  static constexpr const char* kUserInfoPath = "/sns/userinfo";
  static constexpr const char* kPlatformName = "WX";

  using PayBlock = std::function<void(bool success)>;

  // `apiOrigin` and `appSecret` are the settings' WeChat web API and secret.
  WeiXinManager(PlatformModel model, std::shared_ptr<services::WeChatPlatform> client, AFNetGetData& transport,
                std::string apiOrigin, std::string appSecret);

  void loginSuccessBlock(LoginBlock block) override;
  void shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string& description,
                  const std::string& imageUrl, const std::string& url, ShareBlock completion) override;
  bool openURL(const std::string& url, const std::string& sourceApplication,
               const foundation::Value& annotation) override;
  // Pays a server-made order; a "retcode" other than 0 fails at once.
  void payWithInfo(const foundation::Value& order, PayBlock block);

  // Moments (true) or a chat (false); set before each share.
  bool isFriend = false;
  double imageSize = kImageSize;
  const PlatformModel& myModel() const { return myModel_; }

  // Responses of the WeChat client.
  void onAuthResponse(int errCode, const std::string& code, const std::string& state) override;
  void onMessageResponse(int errCode) override;
  void onPayResponse(int errCode) override;

 private:
  void exchangeCode(const std::string& code, std::uint64_t login);
  void fetchUserInfo(const std::string& accessToken, const std::string& openId, std::uint64_t login);
  void finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message);
  bool isCurrent(std::uint64_t login) const { return login == loginGeneration_ && loginBlock_ != nullptr; }

  PlatformModel myModel_;
  std::shared_ptr<services::WeChatPlatform> client_;
  AFNetGetData& transport_;
  const std::string apiOrigin_;
  const std::string appSecret_;
  LoginBlock loginBlock_;
  ShareBlock shareBlock_;
  PayBlock payBlock_;
  std::uint64_t loginGeneration_ = 0;
  foundation::Lifeline lifeline_;  // the completions of its requests
};
