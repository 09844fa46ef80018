/*
 * Copies the built-in defaults and lets one environment variable per key replace its value;
 * nothing is cached, so each call builds a new copy.
 */
#include "Src/core/ServiceClientSettings.h"

#include "Src/core/EnvironmentSetting.h"

ServiceClientSettings ServiceClientSettings::fromEnvironment() {
  ServiceClientSettings settings;
  replaceFromEnvironment(settings.pushAppKey, kPushAppKeyVariable);
  replaceFromEnvironment(settings.statisticsAppId, kStatisticsAppIdVariable);
  replaceFromEnvironment(settings.hotPatchAppKey, kHotPatchAppKeyVariable);
  replaceFromEnvironment(settings.crashReporterAppKey, kCrashReporterAppKeyVariable);
  return settings;
}
