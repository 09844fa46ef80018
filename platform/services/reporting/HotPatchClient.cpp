/*
 * Appends one text per call to a mutex-guarded list, so a start with key "k" followed by sync
 * reads back as "start k", "sync".
 */
#include "platform/services/reporting/HotPatchClient.h"

namespace services {

void HotPatchClient::startWithAppKey(const std::string& appKey) {
  std::lock_guard lock(mutex_);
  calls_.push_back("start " + appKey);
}

void HotPatchClient::sync() {
  std::lock_guard lock(mutex_);
  calls_.push_back(kSyncCall);
}

std::vector<std::string> HotPatchClient::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace services
