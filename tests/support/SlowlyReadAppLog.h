#pragma once
// The app's standard error replaced, for a test, by a pipe or a stream
// socket that the test reads as a terminal or a log collector would.
//
// Thread safety: one owner thread; the reader is a thread of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/AppLog.h"
#include "tests/support/Timeouts.h"

namespace supporttest {

// This process's standard error, the app's log, a pipe (or a stream socket,
// as a service's standard error is to the system's journal) that a thread
// reads a few bytes at a time while it lives: a reader slower than the
// writers, as a terminal or a log collector may be. Made to read later, it
// reads nothing until startReading() (a stopped terminal, a stalled
// journal: the pipe fills and stays full).
class SlowlyReadAppLog {
 public:
  static constexpr std::size_t kReadBytes = 100;
  // The socket's send buffer: the kernel splits a write larger than half
  // of it, so another writer's bytes may come between the pieces.
  static constexpr int kSocketBufferBytes = 4096;

  enum class End { Pipe, Socket };
  enum class Reading { Now, Later };

  explicit SlowlyReadAppLog(End end = End::Pipe, Reading reading = Reading::Now)
      : saved_(dup(STDERR_FILENO)), reading_(reading == Reading::Now) {
    int ends[2];
    const bool made =
        end == End::Pipe ? pipe2(ends, O_CLOEXEC) == 0 : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
    if (!made) return;
    if (end == End::Socket) {
      setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    }
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    reader_ = std::thread([this, from = ends[0]] {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return reading_; });
      }
      char buffer[kReadBytes];
      for (ssize_t got; (got = read(from, buffer, sizeof buffer)) > 0;) {
        const std::lock_guard<std::mutex> lock(mutex_);
        text_.append(buffer, static_cast<std::size_t>(got));
        changed_.notify_all();
      }
      close(from);
    });
  }
  ~SlowlyReadAppLog() { finish(); }
  SlowlyReadAppLog(const SlowlyReadAppLog&) = delete;
  SlowlyReadAppLog& operator=(const SlowlyReadAppLog&) = delete;

  void startReading() {
    const std::lock_guard<std::mutex> lock(mutex_);
    reading_ = true;
    changed_.notify_all();
  }

  // Everything written to the app's log since this began; it ends here,
  // once the lines the app's log writer (foundation::AppLog) was handed
  // before are written, and read to the end of the pipe or socket.
  std::string finish() {
    startReading();
    if (saved_ >= 0) {
      const auto limit = std::chrono::steady_clock::now() + kBulkLimit;
      bool drained = false;
      while (!(drained = foundation::AppLog::shared().drain()) && std::chrono::steady_clock::now() < limit) {
      }
      EXPECT_TRUE(drained) << "the app's log was not written within the limit";
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
      if (reader_.joinable()) reader_.join();
    }
    return text_;
  }

 private:
  int saved_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reading_;      // guarded by mutex_
  std::string text_;  // guarded by mutex_ while the reader runs
};

}  // namespace supporttest
