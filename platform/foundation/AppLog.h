#pragma once
// AppLog: the one way lines reach the app's standard error (the page
// processes' logs and what the app says about them, the engine's log echo,
// the console's own lines). Whoever says a line hands it over and goes on:
// a thread of its own writes the lines in order, each whole (a pipe takes
// a line of PIPE_BUF in one write, but a stream socket, as a service's
// standard error to the system's journal is, may take part of a write; one
// writer finishes each line before the next, so no other line comes
// between its pieces). Whatever reads the app's standard error, however
// slowly or never (a stopped terminal, a stalled journal), no thread that
// says a line, the main thread included, waits on it: at most
// kAppLogMostWaitingBytes wait to be written, and a line past them is
// dropped and counted. A line the standard error refuses (its reader has
// gone: the writing thread takes the error, never SIGPIPE) is dropped and
// counted too. Where lines were dropped, one line (kDroppedNote, then the
// count) says how many, in their place: after every line said before them,
// before every line said after.
//
// When the process ends (exit or quick_exit, once a line was said) the
// lines still waiting are written first, for at most
// kAppLogMostEndingWaitSeconds: a report said just before the end is not
// lost, and a standard error never read does not hold the end.
//
// The writing thread starts at the first line and lives as long as the
// process; it holds no lock while it writes.
//
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace foundation {

class AppLog {
 public:
  static constexpr const char* kDroppedNote = "[app log] lines dropped: ";

  // The app's one log writer.
  static AppLog& shared();

  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // Hands `line` (its newline included) on to be written, or drops it when
  // kAppLogMostWaitingBytes wait already. Never waits on the writing.
  void say(std::string line);
  // Waits until every line said before is written (or given up), for at
  // most kAppLogMostEndingWaitSeconds.
  void drain();

 private:
  // A line to write, or (with `dropped` set) the note for the lines
  // dropped in its place.
  struct Entry {
    std::string line;
    std::size_t dropped = 0;
  };

  AppLog() = default;

  [[noreturn]] void write();
  // Writes the note for `dropped` lines; true when the standard error took it.
  static bool writeNote(std::size_t dropped);

  std::mutex mutex_;
  std::condition_variable said_;
  std::condition_variable written_;
  bool writing_ = false;  // the writing thread has started
  bool busy_ = false;     // the writing thread holds an entry it is writing
  std::deque<Entry> waiting_;
  std::size_t waitingBytes_ = 0;
};

}  // namespace foundation
