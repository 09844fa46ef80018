/*
 * Writes log text to a descriptor by trying a write and, when there is no room, polling until a
 * deadline. Each write() first calls follow(), which picks the way to write from what the
 * descriptor is now, then alternates between writeSome() and awaitRoom(). An eventfd polled beside
 * the descriptor lets another thread cut the wait short.
 */
#include "platform/foundation/LogOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace foundation {
namespace {

// The longest single wait for room, in milliseconds: poll takes an int.
constexpr std::int64_t kMostWaitMilliseconds = 60 * 60 * 1000;

// Rounds up, so 0.4 ms left gives a wait of 1 ms; rounded down it would be 0 and the wait would
// end before the deadline. A deadline already past gives 0, which makes poll look once without
// waiting.
int millisecondsUntil(LogOutput::Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kMostWaitMilliseconds));
}

}  // namespace

LogOutput::LogOutput(int descriptor)
    : descriptor_(descriptor), wakeEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LogOutput::~LogOutput() {
  rest();
  if (wakeEvent_ >= 0) close(wakeEvent_);
}

void LogOutput::rest() {
  if (own_ >= 0) close(own_);
  own_ = -1;
  device_ = 0;
  inode_ = 0;
}

void LogOutput::wake() {
  const std::uint64_t one = 1;
  // The eventfd keeps its count until it is read, so a wake sent before a wait begins still ends
  // it.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeEvent_, &one, sizeof one);
}

void LogOutput::follow() {
  struct stat now {};
  if (fstat(descriptor_, &now) != 0) {
    rest();
    kind_ = Kind::Plain;
    return;
  }
  // rest() zeroes both numbers, so the first write after it finds no match here and looks at the
  // descriptor anew.
  if (now.st_dev == device_ && now.st_ino == inode_ && (own_ >= 0 || kind_ != Kind::Own)) return;
  rest();
  device_ = now.st_dev;
  inode_ = now.st_ino;
  kind_ = Kind::Plain;
  if (S_ISSOCK(now.st_mode)) {
    kind_ = Kind::Socket;
  } else if (S_ISFIFO(now.st_mode) || isatty(descriptor_) == 1) {
    // A pipe whose reader has gone cannot be opened again: it is written as
    // it is, and refuses at once.
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor_);
    own_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own_ >= 0) kind_ = Kind::Own;
  }
}

ssize_t LogOutput::writeSome(const std::string& text, std::size_t from) {
  const char* data = text.data() + from;
  const std::size_t size = text.size() - from;
  while (true) {
    ssize_t n = -1;
    switch (kind_) {
      case Kind::Socket:
        n = send(descriptor_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        break;
      case Kind::Own:
        n = ::write(own_, data, size);
        break;
      case Kind::Plain:
        n = ::write(descriptor_, data, size);
        break;
    }
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

bool LogOutput::awaitRoom(Deadline deadline) {
  pollfd waits[2] = {{kind_ == Kind::Own ? own_ : descriptor_, POLLOUT, 0}, {wakeEvent_, POLLIN, 0}};
  while (poll(waits, 2, millisecondsUntil(deadline)) < 0 && errno == EINTR) {
  }
  // A wake wins over room when both are ready. Reading sets the count back to 0, so several wakes
  // before one wait end just that wait.
  if (waits[1].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(wakeEvent_, &count, sizeof count);
    return false;
  }
  // An error or a hang-up is room too: the write that follows says which.
  return waits[0].revents != 0;
}

LogOutput::Written LogOutput::write(const std::string& text, Deadline deadline, std::size_t& written) {
  follow();
  // Starts from the caller's count without resetting it: with 10 bytes of text and `written` at 4,
  // the first try begins at byte 4.
  while (written < text.size()) {
    const ssize_t n = writeSome(text, written);
    if (n < 0) return Written::Refused;
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (!awaitRoom(deadline)) return Written::Late;
  }
  return Written::Whole;
}

}  // namespace foundation
