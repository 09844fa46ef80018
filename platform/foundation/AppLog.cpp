#include "platform/foundation/AppLog.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/foundation/ThreadName.h"
#include "platform/foundation/Tunables.h"

namespace foundation {
namespace {

using SteadyClock = std::chrono::steady_clock;

LogOutput::Deadline after(double seconds) {
  return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// A write to a pipe whose reader has gone raises SIGPIPE on the writing
// thread, which would end the process whatever the app set: held blocked
// on this thread, it stays pending and the write fails with EPIPE.
void holdBrokenPipeSignal() {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

std::string noteOf(const char* note, std::size_t count) { return note + std::to_string(count) + "\n"; }

}  // namespace

AppLog::AppLog(int descriptor, const char* threadName) : threadName_(threadName), output_(descriptor) {
  reports_.room = kAppLogMostReportBytes;
  ordinary_.room = kAppLogMostWaitingBytes;
}

AppLog& AppLog::shared() {
  // Never destroyed: its thread may still be writing as the app ends.
  static AppLog* const one = new AppLog(STDERR_FILENO, "app log");
  return *one;
}

AppLog& AppLog::standardOutput() {
  static AppLog* const one = new AppLog(STDOUT_FILENO, "app output");
  return *one;
}

void AppLog::endAll() {
  const LogOutput::Deadline writing = after(kAppLogMostEndingWaitSeconds);
  AppLog* const writers[] = {&shared(), &standardOutput()};
  for (AppLog* writer : writers) writer->beginEnd(writing);
  const LogOutput::Deadline noting =
      writing + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kAppLogMostNoteSeconds));
  for (AppLog* writer : writers) writer->awaitEnd(noting);
}

void AppLog::say(std::string line, Worth worth) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return;
  Waiting& waiting = worth == Worth::Report ? reports_ : ordinary_;
  if (waiting.bytes + line.size() > waiting.room) {
    if (waiting.entries.empty() || waiting.entries.back().dropped == 0) waiting.entries.push_back(Entry{{}, 0});
    ++waiting.entries.back().dropped;
  } else {
    waiting.bytes += line.size();
    waiting.entries.push_back(Entry{std::move(line), 0});
  }
  said_.notify_one();
  if (std::exchange(writing_, true)) return;
  static std::once_flag atEnd;
  std::call_once(atEnd, [] {
    std::atexit(endAll);
    std::at_quick_exit(endAll);
  });
  std::thread([this] { write(); }).detach();
}

bool AppLog::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  return written_.wait_until(lock, after(kAppLogMostEndingWaitSeconds), [this] { return idle() || ended_; });
}

void AppLog::beginEnd(LogOutput::Deadline deadline) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!writing_) {
    ended_ = true;
    return;
  }
  ending_ = true;
  endBy_ = deadline;
  said_.notify_all();
  output_.wake();
}

void AppLog::awaitEnd(LogOutput::Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait_until(lock, deadline, [this] { return ended_; });
}

bool AppLog::idle() const { return reports_.entries.empty() && ordinary_.entries.empty() && !busy_; }

LogOutput::Deadline AppLog::deadline() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return ending_ ? endBy_ : LogOutput::Deadline::max();
}

bool AppLog::next(Entry& entry) {
  Waiting& waiting = !reports_.entries.empty() ? reports_ : ordinary_;
  if (waiting.entries.empty()) return false;
  entry = std::move(waiting.entries.front());
  waiting.entries.pop_front();
  waiting.bytes -= entry.line.size();
  return true;
}

void AppLog::writeEntry(const Entry& entry, std::size_t& unnoted) {
  const auto writeText = [this](const std::string& text) {
    std::size_t written = 0;
    LogOutput::Written result = LogOutput::Written::Late;
    while ((result = output_.write(text, deadline(), written)) == LogOutput::Written::Late &&
           SteadyClock::now() < deadline()) {
    }
    cutLine_ = result != LogOutput::Written::Whole && written > 0;
    return result == LogOutput::Written::Whole;
  };
  unnoted += entry.dropped;
  if (unnoted > 0 && writeText(noteOf(kDroppedNote, unnoted))) unnoted = 0;
  if (entry.dropped > 0) return;
  // Behind a note not written, a line would come before the count of the
  // lines said ahead of it.
  if (unnoted > 0 || !writeText(entry.line)) ++unnoted;
}

void AppLog::giveUp(std::unique_lock<std::mutex>& lock, std::size_t unnoted) {
  // Each entry stands for one line, or for the lines dropped in its place.
  std::size_t never = unnoted;
  for (const Waiting* waiting : {&reports_, &ordinary_}) {
    for (const Entry& entry : waiting->entries) never += entry.dropped > 0 ? entry.dropped : 1;
  }
  reports_ = Waiting{{}, 0, reports_.room};
  ordinary_ = Waiting{{}, 0, ordinary_.room};
  if (never > 0) {
    const std::string note = (cutLine_ ? "\n" : "") + noteOf(kNeverWrittenNote, never);
    const LogOutput::Deadline noting =
        endBy_ + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kAppLogMostNoteSeconds));
    lock.unlock();
    std::size_t written = 0;
    output_.write(note, noting, written);
    lock.lock();
  }
  // Nothing more is written: a pipe's reader sees its end once the
  // process's own descriptor closes.
  output_.rest();
  ended_ = true;
  written_.notify_all();
}

void AppLog::write() {
  nameCurrentThread(threadName_);
  holdBrokenPipeSignal();
  // Lines dropped and not yet noted: a note the output refused is tried
  // again before the next line.
  std::size_t unnoted = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    written_.notify_all();
    if (idle()) output_.rest();
    said_.wait(lock, [this] { return ending_ || !idle(); });
    if (ending_ && !ended_ && (idle() || SteadyClock::now() >= endBy_)) giveUp(lock, unnoted);
    Entry entry;
    if (ended_ || !next(entry)) {
      said_.wait(lock, [this] { return !ended_; });
      continue;
    }
    busy_ = true;
    lock.unlock();
    writeEntry(entry, unnoted);
    lock.lock();
    busy_ = false;
  }
}

}  // namespace foundation
