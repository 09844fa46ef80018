#pragma once
// CrashReporter: starts the crash and bug reporting client at launch with
// the service's application key and invocation value 0, and before each
// report stores under "userInfo" the platform code, the debug flag and the
// current user's uid ("(null)" when nobody is logged in).
//
// Thread safety: main thread only; the before-send callback reads the uid
// from any thread.

#include <memory>
#include <string>

#include "platform/services/reporting/CrashReportClient.h"

class CrashReporter {
 public:
  static constexpr int kInvocationEvent = 0;
  static constexpr const char* kUserInfoKey = "userInfo";
  static constexpr int kPlatformCode = 2;
  static constexpr int kIsDebug = 0;

  // The one reporter, created on first use (SharedInstance) with a client of
  // its own and the key from ServiceClientSettings.
  static std::shared_ptr<CrashReporter> sharedInstance();

  CrashReporter();
  CrashReporter(std::shared_ptr<services::CrashReportClient> client, std::string appKey);

  void start();
  // "iosNum=2|isDebug=0|uid=<uid>".
  static std::string userInfoText();

  const std::shared_ptr<services::CrashReportClient>& client() const { return client_; }

 private:
  std::shared_ptr<services::CrashReportClient> client_;
  const std::string appKey_;
};
