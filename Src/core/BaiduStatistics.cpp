/*
 * Turns app events into calls on the statistics client, using marks kept in the user defaults to
 * hold back repeats. Both constructors end in the same set-up, so the client is started before an
 * event can reach it. The limited modes check the mark, log, then write the mark.
 */
#include "Src/core/BaiduStatistics.h"

#include "Src/core/ServiceClientSettings.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/data/UserDataBasic.h"
#include "Src/ui/TimeFun.h"

std::shared_ptr<BaiduStatistics> BaiduStatistics::sharedInstance() { return SharedInstance<BaiduStatistics>::get(); }

BaiduStatistics::BaiduStatistics()
    : BaiduStatistics(std::make_shared<services::StatisticsClient>(),
                      ServiceClientSettings::fromEnvironment().statisticsAppId) {}

BaiduStatistics::BaiduStatistics(std::shared_ptr<services::StatisticsClient> client, const std::string& appId)
    : startTrack(std::move(client)) {
  setUp(appId);
}

void BaiduStatistics::setUp(const std::string& appId) {
  // Both options are set before the start, so the client never runs without them.
  startTrack->setEnableExceptionLog(false);
  startTrack->setLogSendWifiOnly(true);
  startTrack->startWithAppId(appId);
}

// With identifier "e1", an empty name gives "e1" and the name "Open" gives "Open".
std::string BaiduStatistics::label(const std::string& eventId, const std::string& name) {
  return name.empty() ? eventId : name;
}

std::string BaiduStatistics::localKey(const std::string& eventId) { return kLocalKeyPrefix + eventId; }

void BaiduStatistics::logEveryTimeWithId(const std::string& eventId, const std::string& name) {
  startTrack->logEvent(eventId, label(eventId, name));
}

// The mark has no expiry here: once stored, later calls return before logging.
void BaiduStatistics::logOnlyOnceWithId(const std::string& eventId, const std::string& name) {
  if (theIdIsInLocal(eventId)) return;
  startTrack->logEvent(eventId, label(eventId, name));
  saveIdToTheLocal(eventId);
}

// Shares its key with the once-ever mode, so keep an identifier to one mode: a mark left by one
// can silence the other.
void BaiduStatistics::logOnceInEveryDayWithId(const std::string& eventId, const std::string& name) {
  if (!TimeFun::todayNeedToNewDataOrNotForKey(localKey(eventId), kOnceEveryFewDays)) return;
  startTrack->logEvent(eventId, label(eventId, name));
  TimeFun::todayHasGetNewDataForKey(localKey(eventId));
}

void BaiduStatistics::logTimeEventStartWithId(const std::string& eventId, const std::string& name) {
  startTrack->eventStart(eventId, label(eventId, name));
}

void BaiduStatistics::logTimeEventEndWithId(const std::string& eventId, const std::string& name) {
  startTrack->eventEnd(eventId, label(eventId, name));
}

// Only presence counts; the stored value is not compared.
bool BaiduStatistics::theIdIsInLocal(const std::string& eventId) const {
  return !UserDataBasic::getObjectForKey(localKey(eventId)).isNull();
}

void BaiduStatistics::saveIdToTheLocal(const std::string& eventId) {
  UserDataBasic::setObject(eventId, localKey(eventId));
}
