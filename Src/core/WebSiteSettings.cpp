/*
 * Builds the web site settings from the built-in default and its environment variable.
 */
#include "Src/core/WebSiteSettings.h"

#include "Src/core/EnvironmentSetting.h"

WebSiteSettings WebSiteSettings::fromEnvironment() {
  WebSiteSettings settings;
  replaceFromEnvironment(settings.productSiteURL, kProductSiteVariable);
  return settings;
}
