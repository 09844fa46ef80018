#pragma once
// StatisticsClient: a simulation of the usage-statistics client. It takes
// its two switches (exception logging, sending only over Wi-Fi), a start
// with the application identifier, and events with a label (plain events and
// the start and end of timed events), and records them in order for tests to
// read. It sends nothing anywhere.
//
// Thread safety: every member may be called from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace services {

class StatisticsClient {
 public:
  enum class EventKind { Event, Start, End };
  struct Event {
    EventKind kind = EventKind::Event;
    std::string eventId;
    std::string label;
    friend bool operator==(const Event&, const Event&) = default;
  };

  void setEnableExceptionLog(bool enabled);
  void setLogSendWifiOnly(bool wifiOnly);
  void startWithAppId(const std::string& appId);
  void logEvent(const std::string& eventId, const std::string& label);
  void eventStart(const std::string& eventId, const std::string& label);
  void eventEnd(const std::string& eventId, const std::string& label);

  bool enableExceptionLog() const;
  bool logSendWifiOnly() const;
  // The identifier it was started with; nullopt before the start.
  std::optional<std::string> startedAppId() const;
  std::vector<Event> events() const;

 private:
  void record(EventKind kind, const std::string& eventId, const std::string& label);

  mutable std::mutex mutex_;
  // The client's own defaults before the app sets them.
  bool enableExceptionLog_ = true;
  bool logSendWifiOnly_ = false;
  std::optional<std::string> appId_;
  std::vector<Event> events_;
};

}  // namespace services
