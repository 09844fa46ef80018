#pragma once
// Where and as whom the app reaches the three social platforms: its
// identifiers at WeChat, QQ and Weibo, the WeChat application secret used
// in the code exchange, the platforms' web API origins, Weibo's OAuth
// redirect page, and the app's store page used as the default share link.
//
// Each value has a default and may be replaced through the process
// environment when the process starts. The application secret is a secret:
// nothing prints or logs it.
//
// Thread safety: a plain value; fromEnvironment() may be called from any
// thread.

#include <string>

struct SocialPlatformSettings {
  static constexpr const char* kDefaultWeChatAppId = "wx6b2e0c81d94a7f35";
  static constexpr const char* kDefaultWeChatAppSecret = "b7e0d2c95a4f81e3d60c7a29f5e1b84d";
  static constexpr const char* kDefaultQQAppId = "1105308245";
  static constexpr const char* kDefaultWeiboAppKey = "3962857104";
  static constexpr const char* kDefaultWeChatAPIOrigin = "https://api.weixin.qq.com";
  static constexpr const char* kDefaultQQAPIOrigin = "https://graph.qq.com";
  static constexpr const char* kDefaultWeiboAPIOrigin = "https://api.weibo.com";
  static constexpr const char* kWeiboRedirectPath = "/oauth2/default.html";
  static constexpr const char* kDefaultStoreOrigin = "https://itunes.apple.com";
  static constexpr const char* kDefaultStoreId = "1061295371";
  static constexpr const char* kStorePageFormat = "/cn/app/id%s?mt=8";

  static constexpr const char* kWeChatAppIdVariable = "TL_WECHAT_APP_ID";
  static constexpr const char* kWeChatAppSecretVariable = "TL_WECHAT_APP_SECRET";
  static constexpr const char* kQQAppIdVariable = "TL_QQ_APP_ID";
  static constexpr const char* kWeiboAppKeyVariable = "TL_WEIBO_APP_KEY";
  static constexpr const char* kWeChatAPIOriginVariable = "TL_WECHAT_API_ORIGIN";
  static constexpr const char* kQQAPIOriginVariable = "TL_QQ_API_ORIGIN";
  static constexpr const char* kWeiboAPIOriginVariable = "TL_WEIBO_API_ORIGIN";

  std::string weChatAppId = kDefaultWeChatAppId;
  std::string weChatAppSecret = kDefaultWeChatAppSecret;
  std::string qqAppId = kDefaultQQAppId;
  std::string weiboAppKey = kDefaultWeiboAppKey;
  std::string weChatAPIOrigin = kDefaultWeChatAPIOrigin;
  std::string qqAPIOrigin = kDefaultQQAPIOrigin;
  std::string weiboAPIOrigin = kDefaultWeiboAPIOrigin;
  std::string storeOrigin = kDefaultStoreOrigin;
  std::string storeId = kDefaultStoreId;

  // Weibo's default OAuth page on its API origin.
  std::string weiboRedirectURI() const { return weiboAPIOrigin + kWeiboRedirectPath; }
  // The app's page in the store.
  std::string storePageURL() const;

  static SocialPlatformSettings fromEnvironment();
};
