#pragma once
// SinaManager: the app's adapter to Weibo. It logs a user in through the
// Weibo client, reads the user's Weibo profile over HTTPS from Weibo's web
// API, and posts a text with an optional picture. The user id, the
// authorisation's "expires_in" and "remind_in" and the screen name are kept
// in the user defaults; the access token stays in memory and is never
// written there. It asks for no advanced permission: the profile it reads
// needs none.
//
// Every log-in that gets an authorisation answer is answered once: a
// profile request that fails in transport, or whose reply carries Weibo's
// error code or no user id, fails it. Only the latest log-in is answered.
//
// Thread safety: main thread only; the profile request completes on the
// main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/account/social/PlatformModel.h"
#include "Src/core/AFNetGetData.h"
#include "Src/core/data/AccountDefaults.h"
#include "platform/foundation/Lifeline.h"
#include "platform/services/social/WeiboPlatform.h"

class SinaManager : public SocialPlatformAdapter,
                    public services::WeiboReceiver,
                    public std::enable_shared_from_this<SinaManager> {
 public:
  static constexpr double kImageQuality = 1.0;  // the encoder's highest
  static constexpr const char* kAuthScope = "";
  static constexpr const char* kUidKey = AccountDefaults::kWeiboUid;
  static constexpr const char* kAccessTokenKey = AccountDefaults::kWeiboAccessToken;
  static constexpr const char* kExpiresInKey = AccountDefaults::kWeiboExpiresIn;
  static constexpr const char* kRemindInKey = AccountDefaults::kWeiboRemindIn;
  static constexpr const char* kScreenNameKey = AccountDefaults::kWeiboScreenName;
  static constexpr const char* kAuthFailedMessage = "新浪微博授权失败";
  static constexpr const char* kLoginFailedMessage = "登录失败";
  static constexpr const char* kNotInstalledMessage = "你还没安装新浪微博哟！";
  static constexpr const char* kProfilePath = "/2/users/show.json";
  static constexpr const char* kProfileCount = "50";
  static constexpr const char* kPlatformName = "sina";

  // `apiOrigin` is the settings' Weibo web API.
  SinaManager(PlatformModel model, std::shared_ptr<services::WeiboPlatform> client, AFNetGetData& transport,
              std::string apiOrigin);

  void loginSuccessBlock(LoginBlock block) override;
  void shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string& description,
                  const std::string& imageUrl, const std::string& url, ShareBlock completion) override;
  bool openURL(const std::string& url, const std::string& sourceApplication,
               const foundation::Value& annotation) override;

  double imageQuality = kImageQuality;
  const PlatformModel& myModel() const { return myModel_; }

  // Responses of the Weibo client.
  void didReceiveAuthorizeResponse(const services::WeiboAuthorizeResponse& response) override;
  void didReceiveSendMessageResponse(int statusCode) override;

 private:
  void fetchProfile(const std::string& uid, const std::string& accessToken, std::uint64_t login);
  void finishLogin(bool success, const PlatformUserMoidel& profile, const std::string& message);

  PlatformModel myModel_;
  std::shared_ptr<services::WeiboPlatform> client_;
  AFNetGetData& transport_;
  const std::string apiOrigin_;
  LoginBlock loginBlock_;
  ShareBlock shareBlock_;
  std::uint64_t loginGeneration_ = 0;
  foundation::Lifeline lifeline_;  // the completions of its requests
};
