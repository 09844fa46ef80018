/*
 * Builds the store link and overlays the environment on the struct's defaults; the store origin
 * and id have no variable and keep theirs.
 */
#include "Src/account/social/SocialPlatformSettings.h"

#include "Src/core/EnvironmentSetting.h"

std::string SocialPlatformSettings::storePageURL() const {
  std::string path = kStorePageFormat;
  // The format must contain "%s", or replace() throws; a storeId of "42" gives
  // "/cn/app/id42?mt=8".
  path.replace(path.find("%s"), 2, storeId);
  return storeOrigin + path;
}

SocialPlatformSettings SocialPlatformSettings::fromEnvironment() {
  SocialPlatformSettings settings;
  replaceFromEnvironment(settings.weChatAppId, kWeChatAppIdVariable);
  replaceFromEnvironment(settings.weChatAppSecret, kWeChatAppSecretVariable);
  replaceFromEnvironment(settings.qqAppId, kQQAppIdVariable);
  replaceFromEnvironment(settings.weiboAppKey, kWeiboAppKeyVariable);
  replaceFromEnvironment(settings.weChatAPIOrigin, kWeChatAPIOriginVariable);
  replaceFromEnvironment(settings.qqAPIOrigin, kQQAPIOriginVariable);
  replaceFromEnvironment(settings.weiboAPIOrigin, kWeiboAPIOriginVariable);
  return settings;
}
