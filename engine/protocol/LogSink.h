#pragma once
// Where the protocol layer's log lines go. A LogSink fans each line out to
// the handlers registered with a minimum level and an area mask.
//
// Thread safety: log() takes no lock; handlers are registered before the
// client and its connection are used and removed after they stop.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace velquo::protocol {

// Log levels.
inline constexpr int kLogDebug = 0;
inline constexpr int kLogInfo = 1;
inline constexpr int kLogError = 2;

// Log areas (bit mask).
inline constexpr int kLogAreaClient = 1;
inline constexpr int kLogAreaConnection = 2;

class LogHandler {
 public:
  virtual ~LogHandler() = default;
  virtual void handleLog(int level, int area, const std::string& text) = 0;
  // A line whose text `compose` builds later, off the caller's thread, from
  // its own copies; the line keeps its place among the lines logged after
  // it. A handler that writes at once composes it here.
  virtual void handleLogLater(int level, int area, const std::function<std::string()>& compose) {
    handleLog(level, area, compose());
  }
};

class LogSink {
 public:
  virtual ~LogSink() = default;

  // Calls every handler whose minimum level is at most `level` and whose
  // area mask shares a bit with `area`, in handler-pointer order.
  void log(int level, int area, const std::string& text) const;
  // As log, for a long text that is cheaper to compose off the caller's
  // thread (see LogHandler::handleLogLater).
  void logLater(int level, int area, const std::function<std::string()>& compose) const;

  // True when some handler takes lines of this level and area, so callers
  // can skip building texts nobody reads.
  bool wants(int level, int area) const;

  // Inserts the handler, or overwrites its level and mask.
  void addLogHandler(int level, int areaMask, LogHandler* handler);
  void removeLogHandler(LogHandler* handler);

 private:
  struct Filter {
    int minimumLevel;
    int areaMask;
  };
  std::map<LogHandler*, Filter> handlers_;
};

}  // namespace velquo::protocol
