#include "platform/foundation/AppLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/foundation/ThreadName.h"
#include "platform/foundation/Tunables.h"

namespace foundation {
namespace {

// Writes `text` whole to the app's standard error, however many writes it
// takes; false when the standard error refuses it (its reader has gone).
bool writeWhole(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A write to a standard error whose reader has gone raises SIGPIPE on the
// writing thread, which would end the process whatever the app set: held
// blocked on this thread, it stays pending and the write fails with EPIPE.
void holdBrokenPipeSignal() {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

void drainAtEnd() { AppLog::shared().drain(); }

}  // namespace

AppLog& AppLog::shared() {
  // Never destroyed: its thread may still be writing as the app ends.
  static AppLog* const one = new AppLog();
  return *one;
}

void AppLog::say(std::string line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (waitingBytes_ + line.size() > kAppLogMostWaitingBytes) {
    if (waiting_.empty() || waiting_.back().dropped == 0) waiting_.push_back(Entry{{}, 0});
    ++waiting_.back().dropped;
  } else {
    waitingBytes_ += line.size();
    waiting_.push_back(Entry{std::move(line), 0});
  }
  said_.notify_one();
  if (std::exchange(writing_, true)) return;
  std::atexit(drainAtEnd);
  std::at_quick_exit(drainAtEnd);
  std::thread([this] { write(); }).detach();
}

void AppLog::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait_for(lock, std::chrono::duration<double>(kAppLogMostEndingWaitSeconds),
                    [this] { return waiting_.empty() && !busy_; });
}

bool AppLog::writeNote(std::size_t dropped) {
  return writeWhole(std::string(kDroppedNote) + std::to_string(dropped) + "\n");
}

void AppLog::write() {
  nameCurrentThread("app log");
  holdBrokenPipeSignal();
  // Lines dropped and not yet noted: a note the standard error refused is
  // tried again before the next line.
  std::size_t unnoted = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    written_.notify_all();
    said_.wait(lock, [this] { return !waiting_.empty(); });
    Entry entry = std::move(waiting_.front());
    waiting_.pop_front();
    waitingBytes_ -= entry.line.size();
    busy_ = true;
    lock.unlock();
    unnoted += entry.dropped;
    if (unnoted > 0 && writeNote(unnoted)) unnoted = 0;
    if (entry.dropped == 0 && (unnoted > 0 || !writeWhole(entry.line))) ++unnoted;
    lock.lock();
    busy_ = false;
  }
}

}  // namespace foundation
