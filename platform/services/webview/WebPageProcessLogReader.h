#pragma once
// WebPageProcessLogReader: reads one page process's log (the read end of
// the pipe that is its standard error) on a thread of its own, through a
// WebPageProcessLog, into the app's log (foundation::AppLog). It watches nothing
// and waits on nothing but its pipe and its own questions to the
// symbolizer: however long the log takes (lines to cut, a report's frames
// to name), the process's memory and time are checked on time, and however
// slowly the app's standard error is read, the reading goes on. It ends
// when the process's end closes the pipe and what came is handed on.
//
// Thread safety: run() on the reading thread; whyItEnds() on any other.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace services {

class WebPageProcessLog;

class WebPageProcessLogReader {
 public:
  // Reads `pipe` (and closes it) for page process `processId`, which runs
  // `program`.
  WebPageProcessLogReader(int pipe, int processId, const std::string& program);
  ~WebPageProcessLogReader();
  WebPageProcessLogReader(const WebPageProcessLogReader&) = delete;
  WebPageProcessLogReader& operator=(const WebPageProcessLogReader&) = delete;

  // Reads until the pipe ends; the reading thread's body.
  void run();

  // Why the process said it ends before its first page, once its pipe is
  // drained or `seconds` passed; "" when it said nothing.
  std::string whyItEnds(double seconds);

 private:
  const int pipe_;
  std::unique_ptr<WebPageProcessLog> log_;  // the reading thread's own
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;  // guarded by mutex_
  std::string why_;     // guarded by mutex_
};

}  // namespace services
