#include "engine/protocol/LogSink.h"

namespace velquo::protocol {

void LogSink::log(int level, int area, const std::string& text) const {
  for (const auto& [handler, filter] : handlers_) {
    if (filter.minimumLevel <= level && (filter.areaMask & area) != 0) {
      handler->handleLog(level, area, text);
    }
  }
}

void LogSink::addLogHandler(int level, int areaMask, LogHandler* handler) {
  if (handler == nullptr) return;
  handlers_[handler] = Filter{level, areaMask};
}

void LogSink::removeLogHandler(LogHandler* handler) { handlers_.erase(handler); }

}  // namespace velquo::protocol
