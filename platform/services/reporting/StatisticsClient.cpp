/*
 * Holds the switches, the start identifier and the event list under one mutex. The three event
 * methods differ only in the kind they pass to record, which appends to a single list, and the
 * getters return copies.
 */
#include "platform/services/reporting/StatisticsClient.h"

namespace services {

void StatisticsClient::setEnableExceptionLog(bool enabled) {
  std::lock_guard lock(mutex_);
  enableExceptionLog_ = enabled;
}

void StatisticsClient::setLogSendWifiOnly(bool wifiOnly) {
  std::lock_guard lock(mutex_);
  logSendWifiOnly_ = wifiOnly;
}

void StatisticsClient::startWithAppId(const std::string& appId) {
  std::lock_guard lock(mutex_);
  // A second start replaces the identifier; an empty one still counts as started, since only
  // nullopt means no start.
  appId_ = appId;
}

void StatisticsClient::logEvent(const std::string& eventId, const std::string& label) {
  record(EventKind::Event, eventId, label);
}

void StatisticsClient::eventStart(const std::string& eventId, const std::string& label) {
  record(EventKind::Start, eventId, label);
}

void StatisticsClient::eventEnd(const std::string& eventId, const std::string& label) {
  record(EventKind::End, eventId, label);
}

// Start and End are neither paired nor timed here: starting and ending one event gives two
// separate entries.
void StatisticsClient::record(EventKind kind, const std::string& eventId, const std::string& label) {
  std::lock_guard lock(mutex_);
  events_.push_back({kind, eventId, label});
}

bool StatisticsClient::enableExceptionLog() const {
  std::lock_guard lock(mutex_);
  return enableExceptionLog_;
}

bool StatisticsClient::logSendWifiOnly() const {
  std::lock_guard lock(mutex_);
  return logSendWifiOnly_;
}

std::optional<std::string> StatisticsClient::startedAppId() const {
  std::lock_guard lock(mutex_);
  return appId_;
}

std::vector<StatisticsClient::Event> StatisticsClient::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace services
