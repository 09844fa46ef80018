#pragma once
// SocialManager: the one entry point through which the app reaches WeChat,
// QQ and Weibo. It registers the app with each platform's client, owns one
// adapter per platform for the app's life, logs in by login index (1 QQ,
// 2 Weibo, 3 WeChat), shares by share index (0 WeChat chat, 1 Moments,
// 2 Weibo, 3 QQ, 4 QZone) with the default link, texts and picture, passes
// WeChat payments through, routes the platforms' callback URLs by their
// source application, and offers text-message composition.
//
// It is the login session's SocialLogin: sharedInstance() installs it there
// when it creates it.
//
// Thread safety: main thread only.

#include <map>
#include <memory>
#include <string>

#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/QQManager.h"
#include "Src/account/social/SinaManager.h"
#include "Src/account/social/SocialPlatformSettings.h"
#include "Src/account/social/WeiXinManager.h"
#include "Src/core/AFNetGetData.h"
#include "Src/core/SocialLogin.h"
#include "platform/services/device/MessageComposer.h"

// The platform clients the registry talks to.
struct SocialPlatformClients {
  std::shared_ptr<services::WeChatPlatform> weChat;
  std::shared_ptr<services::QQPlatform> qq;
  std::shared_ptr<services::WeiboPlatform> weibo;
  std::shared_ptr<services::MessageComposer> messages;
};

class SocialManager : public SocialLogin,
                      public services::MessageComposeDelegate,
                      public std::enable_shared_from_this<SocialManager> {
 public:
  static constexpr const char* kDefaultShareTitle =
      "探索发现不一样的地球文明，体验不同国家的人文风情。漫拓旅行（Rovalo）不仅仅是直播，更有数百名在地达人与你互动交流，"
      "讲述真实的生活状态，点击观看24小时直播";
  static constexpr const char* kDefaultShareMessageFormat = "漫拓旅行（Rovalo）直播，App下载：%@";
  static constexpr const char* kDefaultShareImageName = "shareImage_180.png";
  // QQ shares take the picture URL from this length on.
  static constexpr std::size_t kMinimumImageURLLength = 10;
  static constexpr const char* kLoginSucceededMessage = "登录成功";
  static constexpr const char* kNoSMSTitle = "提示";
  static constexpr const char* kNoSMSMessage = "该设备不支持短信功能";
  static constexpr const char* kNoSMSButton = "确定";

  using ShareCompletion = std::function<void(bool success)>;
  using PayCompletion = std::function<void(bool success)>;

  // The registry, created on first use with the settings from the
  // environment, the real clients and the app's transport; also installed
  // as the login session's SocialLogin.
  static std::shared_ptr<SocialManager> sharedInstance();
  // A registry over the given clients; the web APIs go through `transport`.
  static std::shared_ptr<SocialManager> create(SocialPlatformSettings settings, SocialPlatformClients clients,
                                               AFNetGetData& transport);

  SocialManager(SocialPlatformSettings settings, SocialPlatformClients clients, AFNetGetData& transport);
  SocialManager(const SocialManager&) = delete;
  SocialManager& operator=(const SocialManager&) = delete;

  // Builds the three registrations and adapters, in the order QQ, WeChat,
  // Weibo; create() calls it.
  void registerAllAppKeys();
  PlatformModel connectWithPlatForm(const std::string& platForm, const std::string& appId, const std::string& appKey,
                                    const std::string& appSecret, const std::string& redirectUri);

  void loginWithIndex(int index, Block block) override;
  // Indexes outside 0-4 do nothing and never complete.
  void shareToPlayformWithIndex(int index, const std::string& url, const std::string& title,
                                const std::string& message, const std::string& imageURL,
                                const uikit::UIImagePtr& localImage, ShareCompletion completion);
  void payWithInfo(const foundation::Value& order, PayCompletion completion);
  bool openURL(const std::string& url, const std::string& sourceApplication,
               const foundation::Value& annotation) override;
  void showMessageView(const std::string& phone, const std::string& title, const std::string& body);
  void messageComposeViewControllerDidFinishWithResult(services::MessageComposeViewController& controller,
                                                       services::MessageComposeResult result) override;

  const std::map<std::string, PlatformModel>& platFormDictionary() const { return platFormDictionary_; }
  const std::shared_ptr<QQManager>& qqManager() const { return qqManager_; }
  const std::shared_ptr<WeiXinManager>& weiXinManager() const { return weiXinManager_; }
  const std::shared_ptr<SinaManager>& sinaManager() const { return sinaManager_; }
  const SocialPlatformClients& clients() const { return clients_; }
  const std::shared_ptr<services::MessageComposeViewController>& smsMessageController() const {
    return smsMessageController_;
  }

 private:
  const SocialPlatformSettings settings_;
  const SocialPlatformClients clients_;
  AFNetGetData& transport_;
  std::map<std::string, PlatformModel> platFormDictionary_;
  std::shared_ptr<QQManager> qqManager_;
  std::shared_ptr<WeiXinManager> weiXinManager_;
  std::shared_ptr<SinaManager> sinaManager_;
  std::shared_ptr<services::MessageComposeViewController> smsMessageController_;
};
