#pragma once
// WebPageProcessLog: what one page process writes to its log (its standard
// error, a pipe the app reads), on its way to the app's own log. It is cut
// into lines, each marked as the page process's ("[page process <pid>] ")
// and stripped of control characters: every byte outside printable ASCII
// but a tab becomes '?', so no terminal escape sequence, carriage return or
// bell reaches the app's log. A line longer than kMostLineBytes goes out in
// pieces, each marked. A frame of a sanitizer's report in the page
// program's file, which names only its module and offset, gets its
// function and line named (WebPageReportSymbolizer). At most kMostBytes of one page process reach the
// app's log, room for a sanitizer's report and its frames: what comes past
// the bound is dropped and counted, and when the log ends one line (within
// the bound) says how many bytes were dropped.
//
// Thread safety: one thread at a time (the page process's reading thread).

#include <cstddef>
#include <functional>
#include <string>

#include "platform/services/webview/WebPageReportSymbolizer.h"

namespace services {

class WebPageProcessLog {
 public:
  static constexpr std::size_t kMostBytes = 1024 * 1024;
  static constexpr std::size_t kMostLineBytes = 4096;

  // Takes each marked line, its newline included.
  using Sink = std::function<void(const std::string& line)>;

  // The log of page process `processId`, which runs `program`.
  WebPageProcessLog(int processId, const std::string& program, Sink sink);
  WebPageProcessLog(const WebPageProcessLog&) = delete;
  WebPageProcessLog& operator=(const WebPageProcessLog&) = delete;

  // Bytes the page process wrote.
  void add(const char* data, std::size_t size);
  // The page process's log ended: its unfinished line goes out, then the
  // count of bytes dropped, if any. Nothing is taken after.
  void end();

  std::size_t droppedBytes() const { return dropped_; }

 private:
  void flushLine();
  // Hands `text` to the sink within the bound for lines; false when it
  // would not fit.
  bool put(const std::string& text);

  const std::string mark_;
  const Sink sink_;
  WebPageReportSymbolizer symbolizer_;
  std::string line_;  // the line coming, stripped already
  std::size_t written_ = 0;
  std::size_t dropped_ = 0;
  bool full_ = false;
  bool ended_ = false;
};

}  // namespace services
