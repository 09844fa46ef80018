/*
 * Starts the reporting client and hands it a callback that refreshes the user text before each
 * report, so a login or logout after launch still shows.
 */
#include "Src/core/CrashReporter.h"

#include "Src/core/ServiceClientSettings.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"

std::shared_ptr<CrashReporter> CrashReporter::sharedInstance() { return SharedInstance<CrashReporter>::get(); }

CrashReporter::CrashReporter()
    : CrashReporter(std::make_shared<services::CrashReportClient>(),
                    ServiceClientSettings::fromEnvironment().crashReporterAppKey) {}

CrashReporter::CrashReporter(std::shared_ptr<services::CrashReportClient> client, std::string appKey)
    : client_(std::move(client)), appKey_(std::move(appKey)) {}

void CrashReporter::start() {
  client_->startWithAppKey(appKey_, kInvocationEvent);
  // The callback is handed to the client itself; a strong pointer in it could form a cycle that
  // keeps the client alive.
  const std::weak_ptr<services::CrashReportClient> weakClient = client_;
  client_->setBeforeSendCallback([weakClient] {
    if (const auto client = weakClient.lock()) client->setUserData(userInfoText(), kUserInfoKey);
  });
}

// Static, so the callback needs no reporter; without a uid it gives
// "iosNum=2|isDebug=0|uid=(null)".
std::string CrashReporter::userInfoText() {
  const std::string uid = UserManager::currentUidForRequests();
  return "iosNum=" + std::to_string(kPlatformCode) + "|isDebug=" + std::to_string(kIsDebug) +
         "|uid=" + (uid.empty() ? "(null)" : uid);
}
