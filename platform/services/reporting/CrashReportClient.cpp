/*
 * Stores the start, the callback and the user data under one mutex; sendReport appends a snapshot
 * of the user data to a list. A send does not clear that data, so later reports carry it too.
 */
#include "platform/services/reporting/CrashReportClient.h"

namespace services {

void CrashReportClient::startWithAppKey(const std::string& appKey, int invocationEvent) {
  std::lock_guard lock(mutex_);
  start_ = Start{appKey, invocationEvent};
}

void CrashReportClient::setBeforeSendCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  beforeSend_ = std::move(callback);
}

void CrashReportClient::setUserData(const std::string& value, const std::string& key) {
  std::lock_guard lock(mutex_);
  userData_[key] = value;
}

std::optional<CrashReportClient::Start> CrashReportClient::started() const {
  std::lock_guard lock(mutex_);
  return start_;
}

bool CrashReportClient::sendReport() {
  std::function<void()> beforeSend;
  {
    std::lock_guard lock(mutex_);
    if (!start_) return false;
    beforeSend = beforeSend_;
  }
  // Outside the lock: the callback stores user data.
  if (beforeSend) beforeSend();
  // The lock is taken anew so that the copy includes what the callback just stored through
  // setUserData.
  std::lock_guard lock(mutex_);
  reports_.push_back(userData_);
  return true;
}

std::vector<CrashReportClient::Report> CrashReportClient::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

}  // namespace services
