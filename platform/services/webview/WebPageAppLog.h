#pragma once
// WebPageAppLog: the one way lines of the page processes (their logs, and
// what the app says about them) reach the app's own standard error. Whoever
// says a line hands it over and goes on: a thread of its own writes the
// lines in order, each whole (a pipe takes a line of PIPE_BUF in one write,
// but a stream socket, as a service's standard error to the system's
// journal is, may take part of a write; one writer finishes each line
// before the next, so no other line comes between its pieces). Whatever
// reads the app's standard error, however slowly or never (a stopped
// terminal, a stalled journal), no watcher, log reader, view or the main
// thread waits on it: at most kMostWaitingBytes wait to be written, a line
// past them is dropped and counted, and once the app's standard error has
// taken lines again (half the room is free) one line (kDroppedNote, then
// the count) says how many were dropped. The writing thread starts at the first line and lives as long as
// the app; it holds no lock while it writes.
//
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace services {

class WebPageAppLog {
 public:
  // Room for one page process's whole log (WebPageProcessLog::kMostBytes),
  // a sanitizer's report with its frames named.
  static constexpr std::size_t kMostWaitingBytes = 1024 * 1024;
  static constexpr const char* kDroppedNote = "[page processes] lines dropped while the app's log took none: ";

  // The app's one log writer.
  static WebPageAppLog& shared();

  WebPageAppLog(const WebPageAppLog&) = delete;
  WebPageAppLog& operator=(const WebPageAppLog&) = delete;

  // Hands `line` (its newline included) on to be written, or drops it when
  // kMostWaitingBytes wait already. Never waits on the writing.
  void say(std::string line);

 private:
  WebPageAppLog() = default;

  [[noreturn]] void write();

  std::mutex mutex_;
  std::condition_variable said_;
  bool writing_ = false;  // the writing thread has started
  std::deque<std::string> waiting_;
  std::size_t waitingBytes_ = 0;
  std::size_t dropped_ = 0;  // lines dropped since the last note
};

}  // namespace services
