/*
 * Passes each log line to the registered handlers whose level and area filter accepts it; wants()
 * applies the same test so a caller can ask first.
 */
#include "engine/protocol/LogSink.h"

namespace velquo::protocol {

namespace {

// A handler with minimum level 1 takes levels 1 and 2 but not 0; area mask 3 takes areas 1 and 2,
// and mask 0 takes nothing.
bool takes(int minimumLevel, int areaMask, int level, int area) {
  return minimumLevel <= level && (areaMask & area) != 0;
}

}  // namespace

void LogSink::log(int level, int area, const std::string& text) const {
  for (const auto& [handler, filter] : handlers_) {
    if (takes(filter.minimumLevel, filter.areaMask, level, area)) handler->handleLog(level, area, text);
  }
}

void LogSink::logLater(int level, int area, const std::function<std::string()>& compose) const {
  for (const auto& [handler, filter] : handlers_) {
    if (takes(filter.minimumLevel, filter.areaMask, level, area)) handler->handleLogLater(level, area, compose);
  }
}

bool LogSink::wants(int level, int area) const {
  for (const auto& [handler, filter] : handlers_) {
    if (takes(filter.minimumLevel, filter.areaMask, level, area)) return true;
  }
  return false;
}

void LogSink::addLogHandler(int level, int areaMask, LogHandler* handler) {
  if (handler == nullptr) return;
  handlers_[handler] = Filter{level, areaMask};
}

void LogSink::removeLogHandler(LogHandler* handler) { handlers_.erase(handler); }

}  // namespace velquo::protocol
