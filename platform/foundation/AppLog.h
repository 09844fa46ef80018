#pragma once
// AppLog: the one way lines reach the app's standard error (the page
// processes' logs and what the app says about them, the engine's log echo,
// the console's own lines), and, in a writer of its own, the console's
// answers on its standard output. Whoever says a line hands it over and
// goes on: a thread of its own writes the lines, each whole (one writer
// finishes each line before the next, so no other line comes between its
// pieces, even on a stream socket, as a service's standard error to the
// system's journal is). Whatever reads the output, however slowly or
// never (a stopped terminal, a stalled journal), no thread that says a
// line, the main thread included, waits on it, and the writer itself never
// blocks in a write (LogOutput).
//
// Reports first: a line said as a report (a sanitizer's report, a crash,
// how a page process ended) has room of its own, kAppLogMostReportBytes,
// and is written before every ordinary line waiting, in the order reports
// were said; a flood of ordinary lines never takes its room nor holds it
// back. Ordinary lines wait in kAppLogMostWaitingBytes; a line past its
// room is dropped and counted. A line the output refuses (its reader has
// gone: the writing thread takes the error, never SIGPIPE) is dropped and
// counted too. Where lines were dropped, one line (kDroppedNote, then the
// count) says how many, in their place: after every line of their kind
// said before them, before every line said after.
//
// When the process ends (exit or quick_exit, once a line was said) every
// writer writes what still waits, reports first, for at most
// kAppLogMostEndingWaitSeconds together; then it gives up on the rest, and
// its last line (kNeverWrittenNote, then the count) says how many lines
// never got out, the ones dropped and not yet counted included, written
// within kAppLogMostNoteSeconds more. Nothing said after that is written.
//
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/LogOutput.h"

namespace foundation {

class AppLog {
 public:
  static constexpr const char* kDroppedNote = "[app log] lines dropped: ";
  static constexpr const char* kNeverWrittenNote = "[app log] lines never written: ";

  enum class Worth { Ordinary, Report };

  // The app's one log writer, on its standard error.
  static AppLog& shared();
  // The writer of the console's answers, on its standard output.
  static AppLog& standardOutput();

  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // Hands `line` (its newline included) on to be written, or drops it when
  // its worth's room is full. Never waits on the writing.
  void say(std::string line, Worth worth = Worth::Ordinary);
  // Waits until every line said before is written (or given up), for at
  // most kAppLogMostEndingWaitSeconds; false when lines still wait.
  bool drain();

 private:
  // A line to write, or (with `dropped` set) the note for the lines
  // dropped in its place.
  struct Entry {
    std::string line;
    std::size_t dropped = 0;
  };
  // The lines of one worth waiting, with the room they have.
  struct Waiting {
    std::deque<Entry> entries;
    std::size_t bytes = 0;
    std::size_t room = 0;
  };

  AppLog(int descriptor, const char* threadName);

  // Every writer that has started writes what waits and gives up at the
  // process's end; called once, as the process ends.
  static void endAll();
  void beginEnd(LogOutput::Deadline deadline);
  void awaitEnd(LogOutput::Deadline deadline);

  [[noreturn]] void write();
  // The next entry to write, reports first (mutex held); false when none.
  bool next(Entry& entry);
  // Writes one entry; a line not written, or a note, is counted in
  // `unnoted`.
  void writeEntry(const Entry& entry, std::size_t& unnoted);
  // Gives up on what still waits and writes the last line (mutex held on
  // entry and exit).
  void giveUp(std::unique_lock<std::mutex>& lock, std::size_t unnoted);
  LogOutput::Deadline deadline() const;
  bool idle() const;

  const char* const threadName_;
  LogOutput output_;  // the writing thread's own, but for wake()
  mutable std::mutex mutex_;
  std::condition_variable said_;
  std::condition_variable written_;
  bool writing_ = false;  // the writing thread has started
  bool busy_ = false;     // the writing thread holds an entry it is writing
  bool ending_ = false;   // the process ends: write until endBy_
  bool ended_ = false;    // the last line is written (or given up)
  LogOutput::Deadline endBy_{};
  bool cutLine_ = false;  // the last write gave up partway through a line
  Waiting reports_;
  Waiting ordinary_;
};

}  // namespace foundation
