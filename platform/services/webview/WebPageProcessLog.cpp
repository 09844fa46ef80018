#include "platform/services/webview/WebPageProcessLog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/services/webview/wire/WebPageProcessProgram.h"

namespace services {
namespace {

// Room kept at the end of the bound for the line that counts what was
// dropped.
constexpr std::size_t kDroppedNoteBytes = 128;
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
constexpr char kStripped = '?';
// How a sanitizer's report begins: "==<pid>==ERROR: " (AddressSanitizer,
// LeakSanitizer) first in its line, or a line of UndefinedBehaviorSanitizer.
constexpr const char* kReportMark = "==";
constexpr const char* kReportError = "==ERROR: ";
constexpr const char* kRuntimeError = ": runtime error: ";

char stripped(char byte) {
  return byte == '\t' || (byte >= kFirstPrintable && byte <= kLastPrintable) ? byte : kStripped;
}

std::string stripped(std::string text) {
  for (char& byte : text) byte = stripped(byte);
  return text;
}

std::string markOf(int processId) {
  return processId > 0 ? "[page process " + std::to_string(processId) + "] " : "[page process] ";
}

bool beginsReport(const std::string& line) {
  if (line.find(kRuntimeError) != std::string::npos) return true;
  if (line.rfind(kReportMark, 0) != 0) return false;
  std::size_t at = std::strlen(kReportMark);
  const std::size_t digits = at;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) ++at;
  return at > digits && line.compare(at, std::strlen(kReportError), kReportError) == 0;
}

}  // namespace

WebPageProcessLog::WebPageProcessLog(int processId, const std::string& program, Sink sink)
    : processId_(processId),
      program_(WebPageReportSymbolizer::canonical(program)),
      sink_(std::move(sink)),
      symbolizer_(WebPageReportSymbolizer::kNamesFrames ? WebPageReportSymbolizer::shared() : nullptr) {}

std::string WebPageProcessLog::lineOf(int processId, const std::string& text, bool cut) {
  const std::string mark = markOf(processId);
  std::string line = stripped(text);
  const std::size_t room = kMostLineBytes - mark.size() - 1;
  if (cut || line.size() > room) line = line.substr(0, room - std::strlen(kCutMark)) + kCutMark;
  return mark + line + "\n";
}

void WebPageProcessLog::add(const char* data, std::size_t size) {
  if (ended_) return;
  const char* const end = data + size;
  while (data < end) {
    const auto* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    const char* const stop = newline ? newline : end;
    const auto piece = static_cast<std::size_t>(stop - data);
    const std::size_t room = kMostLineBytes - line_.size();
    line_.append(data, std::min(piece, room));
    cut_ = cut_ || piece > room;
    data = stop;
    if (newline) {
      flushLine();
      ++data;
    }
  }
}

void WebPageProcessLog::end() {
  if (ended_) return;
  if (!line_.empty() || cut_) flushLine();
  ended_ = true;
  symbolizer_.reset();
  if (dropped_ > 0) {
    sink_(lineOf(processId_, std::to_string(dropped_) + " bytes of log dropped past " + std::to_string(kMostBytes)),
          foundation::AppLog::Worth::Ordinary);
  }
}

void WebPageProcessLog::flushLine() {
  if (line_.rfind(kEndsBeforeFirstPage, 0) == 0) why_ = stripped(line_.substr(std::strlen(kEndsBeforeFirstPage)));
  inReport_ = inReport_ || beginsReport(line_);
  const auto worth = inReport_ ? foundation::AppLog::Worth::Report : foundation::AppLog::Worth::Ordinary;
  const bool full = inReport_ ? report_.full : ordinary_.full;
  if (full || !put(lineOf(processId_, named(), cut_), worth)) dropped_ += line_.size() + 1;
  line_.clear();
  cut_ = false;
}

std::string WebPageProcessLog::named() {
  const auto allowed = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMostNamingSeconds));
  if (!symbolizer_ || !inReport_ || frames_ == kMostFrames || naming_ >= allowed) return line_;
  const std::optional<WebPageReportSymbolizer::Frame> frame = WebPageReportSymbolizer::frameOf(line_, program_);
  if (!frame) return line_;
  ++frames_;
  const WebPageReportSymbolizer::Named naming = symbolizer_->nameOf(program_, *frame, allowed - naming_);
  naming_ += naming.took;
  if (!naming.name) return line_;
  std::size_t rest = frame->nameAt;
  while (rest < line_.size() && (line_[rest] == ' ' || line_[rest] == '\t')) ++rest;
  return line_.substr(0, frame->nameAt) + " in " + *naming.name + " " + line_.substr(rest);
}

bool WebPageProcessLog::put(const std::string& line, foundation::AppLog::Worth worth) {
  const bool report = worth == foundation::AppLog::Worth::Report;
  Room& room = report ? report_ : ordinary_;
  // Once full, a room stays full: a short line never slips in after a
  // long one was dropped.
  room.full = room.full || room.written + line.size() > (report ? kMostReportBytes : kMostBytes - kDroppedNoteBytes);
  if (room.full) return false;
  room.written += line.size();
  sink_(line, worth);
  return true;
}

}  // namespace services
