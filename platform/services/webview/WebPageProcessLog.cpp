#include "platform/services/webview/WebPageProcessLog.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "platform/services/webview/engine/WebPageProcessProgram.h"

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

std::string markOf(int processId) { return "[page process " + std::to_string(processId) + "] "; }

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
  for (std::size_t at = 0; at < size; ++at) {
    if (full_) {
      dropped_ += size - at;
      return;
    }
    if (data[at] == '\n') {
      flushLine();
    } else if (line_.size() < kMostLineBytes) {
      line_ += data[at];
    } else {
      cut_ = true;
    }
  }
}

void WebPageProcessLog::end() {
  if (ended_) return;
  if (!line_.empty() || cut_) flushLine();
  ended_ = true;
  symbolizer_.reset();
  if (dropped_ > 0) {
    sink_(lineOf(processId_, std::to_string(dropped_) + " bytes of log dropped past " + std::to_string(kMostBytes)));
  }
}

void WebPageProcessLog::flushLine() {
  if (line_.rfind(kEndsBeforeFirstPage, 0) == 0) why_ = stripped(line_.substr(std::strlen(kEndsBeforeFirstPage)));
  inReport_ = inReport_ || beginsReport(line_);
  if (!put(lineOf(processId_, named(), cut_))) {
    full_ = true;
    dropped_ += line_.size() + 1;
  }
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

bool WebPageProcessLog::put(const std::string& line) {
  if (full_ || written_ + line.size() > kMostBytes - kDroppedNoteBytes) return false;
  written_ += line.size();
  sink_(line);
  return true;
}

}  // namespace services
