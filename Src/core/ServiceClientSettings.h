#pragma once
// The keys with which the app starts its outside service clients: the push
// service's application key, the usage-statistics application identifier and
// the hot-patch application key. Each has a built-in default that the
// process environment may replace when the process starts. The keys
// identify the app to those services; nothing prints or logs them.
//
// Thread safety: a plain value; fromEnvironment() may be called from any
// thread.

#include <string>

struct ServiceClientSettings {
  // 24 lower-case hexadecimal digits.
  static constexpr const char* kDefaultPushAppKey = "b56773c5273500a83101fca6";
  // 10 lower-case hexadecimal digits.
  static constexpr const char* kDefaultStatisticsAppId = "7114573b9b";
  // 16 lower-case hexadecimal digits.
  static constexpr const char* kDefaultHotPatchAppKey = "8d0d6799f6abd3f8";
  // 32 hexadecimal digits.
  static constexpr const char* kDefaultCrashReporterAppKey = "3f9c1e2a7b6d4c5e8a0b1c2d3e4f5a6b";

  static constexpr const char* kPushAppKeyVariable = "TL_PUSH_APP_KEY";
  static constexpr const char* kStatisticsAppIdVariable = "TL_STATISTICS_APP_ID";
  static constexpr const char* kHotPatchAppKeyVariable = "TL_HOT_PATCH_APP_KEY";
  static constexpr const char* kCrashReporterAppKeyVariable = "TL_CRASH_REPORTER_APP_KEY";

  std::string pushAppKey = kDefaultPushAppKey;
  std::string statisticsAppId = kDefaultStatisticsAppId;
  std::string hotPatchAppKey = kDefaultHotPatchAppKey;
  std::string crashReporterAppKey = kDefaultCrashReporterAppKey;

  static ServiceClientSettings fromEnvironment();
};
