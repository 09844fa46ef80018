#pragma once
// WebPageProcessLog: what one page process writes to its log (its standard
// error, a pipe the app reads on a thread of its own), on its way to the
// app's own log. It is cut into lines, each marked as the page process's
// ("[page process <pid>] ", first) and stripped of control characters:
// every byte outside printable ASCII but a tab becomes '?', so no terminal
// escape sequence, carriage return or bell reaches the app's log. Each line
// it hands on, its marker and newline included, fits in kMostLineBytes,
// what a pipe takes in one write, whole: a longer line is cut to fit and
// ends with kCutMark, the rest of it dropped. Once a sanitizer's report
// has begun (its header: "==<pid>==ERROR: " first, or a "runtime error: "),
// a frame in the page program's file, which names only its module and
// offset, gets its function and line named by the app's one symbolizer
// (WebPageReportSymbolizer, only in the build whose page program has debug
// names): at most kMostFrames frames and kMostNamingSeconds of naming per
// page process, counted by its own questions (the time its questions wait
// while other page processes' are answered is not its). The lines of a
// report go to the app's log as a report (foundation::AppLog::Worth), which
// it writes first. At most kMostBytes of one page process's ordinary lines
// reach the app's log, and kMostReportBytes of its report's, room of their
// own, so a report comes whole after a flood: what comes past a bound
// is dropped and counted, and when the log ends one line (within the
// bound) says how many bytes were dropped. The line in which the page
// program says why it ends before its first page (kEndsBeforeFirstPage) is
// kept, for the app to name the cause of the end.
//
// Thread safety: one thread at a time (the page process's log reading
// thread); the sink is called on it, and must not wait on the app's
// standard error (foundation::AppLog).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/AppLog.h"
#include "platform/services/webview/WebPageReportSymbolizer.h"

namespace services {

class WebPageProcessLog {
 public:
  static constexpr std::size_t kMostBytes = 1024 * 1024;
  static constexpr std::size_t kMostReportBytes = 256 * 1024;
  static constexpr std::size_t kMostLineBytes = 4096;
  static constexpr const char* kCutMark = " [line cut]";
  static constexpr std::size_t kMostFrames = 512;
  static constexpr double kMostNamingSeconds = 30;

  // Takes each marked line, its newline included, and whether it is a
  // report's.
  using Sink = std::function<void(const std::string& line, foundation::AppLog::Worth worth)>;

  // The log of page process `processId`, which runs `program`.
  WebPageProcessLog(int processId, const std::string& program, Sink sink);
  WebPageProcessLog(const WebPageProcessLog&) = delete;
  WebPageProcessLog& operator=(const WebPageProcessLog&) = delete;

  // `text` as a line of page process `processId` (0: of none started) in
  // the app's log: marked,
  // stripped, cut to fit kMostLineBytes (or marked as cut when `cut`: it
  // was cut already), its newline added.
  static std::string lineOf(int processId, const std::string& text, bool cut = false);

  // Bytes the page process wrote.
  void add(const char* data, std::size_t size);
  // The page process's log ended: its unfinished line goes out, then the
  // count of bytes dropped, if any. Nothing is taken after; the symbolizer
  // is let go.
  void end();

  std::size_t droppedBytes() const { return dropped_; }
  // Why the page process said it ends before its first page (its last such
  // line, stripped, without kEndsBeforeFirstPage), or "".
  const std::string& whyItEnds() const { return why_; }

 private:
  using Clock = WebPageReportSymbolizer::Clock;

  void flushLine();
  // `line_` with the functions of its frame named, within the bounds.
  std::string named();
  // Hands `line` to the sink within the bound of its worth; false when it
  // would not fit.
  bool put(const std::string& line, foundation::AppLog::Worth worth);

  const int processId_;
  const std::string program_;
  const Sink sink_;
  std::shared_ptr<WebPageReportSymbolizer> symbolizer_;
  std::string line_;  // the line coming
  bool cut_ = false;  // it ran past the bound: the rest of it is dropped
  bool inReport_ = false;
  std::size_t frames_ = 0;
  Clock::duration naming_{};
  std::string why_;
  // Bytes handed on and whether the room is full, for ordinary lines and a
  // report's.
  struct Room {
    std::size_t written = 0;
    bool full = false;
  };
  Room ordinary_;
  Room report_;
  std::size_t dropped_ = 0;
  bool ended_ = false;
};

}  // namespace services
