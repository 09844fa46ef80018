#pragma once
// BaiduStatistics: the facade over the usage-statistics client. Creating it
// starts the client (exception logging off, sending over Wi-Fi only, the
// app's identifier); it logs events in five modes: every time, only once
// ever, at most once a calendar day, and the start and end of a timed event.
// Every event carries a label: the event name when it has characters,
// otherwise the identifier.
//
// The once-ever and once-a-day marks live in the user defaults under the
// identifier prefixed with kLocalKeyPrefix, so an event identifier can never
// overwrite one of the app's own keys.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "platform/services/reporting/StatisticsClient.h"

class BaiduStatistics {
 public:
  static constexpr const char* kLocalKeyPrefix = "BaiduStatisticsEvent_";
  static constexpr int kOnceEveryFewDays = 1;

  // The one facade, created on first use (SharedInstance) with a client of
  // its own and the identifier from ServiceClientSettings.
  static std::shared_ptr<BaiduStatistics> sharedInstance();

  BaiduStatistics();
  BaiduStatistics(std::shared_ptr<services::StatisticsClient> client, const std::string& appId);

  // `name` may be empty.
  void logEveryTimeWithId(const std::string& eventId, const std::string& name);
  void logOnlyOnceWithId(const std::string& eventId, const std::string& name);
  void logOnceInEveryDayWithId(const std::string& eventId, const std::string& name);
  void logTimeEventStartWithId(const std::string& eventId, const std::string& name);
  void logTimeEventEndWithId(const std::string& eventId, const std::string& name);

  // Whether the user defaults hold anything under the identifier's key.
  bool theIdIsInLocal(const std::string& eventId) const;
  // Stores the identifier under its key.
  void saveIdToTheLocal(const std::string& eventId);

  // The client all events go to.
  const std::shared_ptr<services::StatisticsClient> startTrack;

 private:
  void setUp(const std::string& appId);
  static std::string label(const std::string& eventId, const std::string& name);
  static std::string localKey(const std::string& eventId);
};
