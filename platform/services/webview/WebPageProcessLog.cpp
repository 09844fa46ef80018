#include "platform/services/webview/WebPageProcessLog.h"

#include <utility>

namespace services {
namespace {

// Room kept at the end of the bound for the line that counts what was
// dropped.
constexpr std::size_t kDroppedNoteBytes = 128;
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
constexpr char kStripped = '?';

char stripped(char byte) {
  return byte == '\t' || (byte >= kFirstPrintable && byte <= kLastPrintable) ? byte : kStripped;
}

std::string stripped(std::string text) {
  for (char& byte : text) byte = stripped(byte);
  return text;
}

}  // namespace

WebPageProcessLog::WebPageProcessLog(int processId, const std::string& program, Sink sink)
    : mark_("[page process " + std::to_string(processId) + "] "), sink_(std::move(sink)), symbolizer_(program) {}

void WebPageProcessLog::add(const char* data, std::size_t size) {
  if (ended_) return;
  for (std::size_t at = 0; at < size; ++at) {
    if (full_) {
      dropped_ += size - at;
      return;
    }
    if (data[at] == '\n') {
      flushLine();
      continue;
    }
    line_ += stripped(data[at]);
    if (line_.size() == kMostLineBytes) flushLine();
  }
}

void WebPageProcessLog::end() {
  if (ended_) return;
  if (!line_.empty()) flushLine();
  ended_ = true;
  if (dropped_ > 0) {
    sink_(mark_ + std::to_string(dropped_) + " bytes of log dropped past " + std::to_string(kMostBytes) + "\n");
  }
}

void WebPageProcessLog::flushLine() {
  if (!put(mark_ + stripped(symbolizer_.symbolized(line_)) + "\n")) {
    full_ = true;
    dropped_ += line_.size() + 1;
  }
  line_.clear();
}

bool WebPageProcessLog::put(const std::string& text) {
  if (full_ || written_ + text.size() > kMostBytes - kDroppedNoteBytes) return false;
  written_ += text.size();
  sink_(text);
  return true;
}

}  // namespace services
