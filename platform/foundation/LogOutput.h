#pragma once
// LogOutput: one of the process's standard descriptors (its standard error
// or output) written without ever blocking in a write, so its writer can
// give up at a deadline however the descriptor's reader behaves. A socket
// is written with send(MSG_DONTWAIT); a pipe or a terminal through a
// description of its own, opened non-blocking from /proc/self/fd (the
// shared one keeps its flags: the shell, a sanitizer's report and other
// processes write through it too); a file or another device (/dev/null,
// /dev/full) as it is, since a write to it never waits on a reader. The
// descriptor is looked at again before each text: a standard error
// replaced (dup2) is written from then on, and the own description is let
// go at rest(), so a pipe replaced sees its end.
//
// Thread safety: one thread (the log's writer); wake() from any.

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace foundation {

class LogOutput {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Writes to descriptor `descriptor` (STDERR_FILENO, STDOUT_FILENO).
  explicit LogOutput(int descriptor);
  ~LogOutput();
  LogOutput(const LogOutput&) = delete;
  LogOutput& operator=(const LogOutput&) = delete;

  enum class Written { Whole, Refused, Late };
  // Writes `text` whole, waiting for room until `deadline`: Refused when
  // the descriptor failed it (its reader gone, a full device), Late when
  // the deadline passed first or wake() was called while it waited for room
  // (`written` says how much of it went out then).
  Written write(const std::string& text, Deadline deadline, std::size_t& written);
  // Ends a wait for room of write(), now or at its next one.
  void wake();
  // Lets the own description go until the next write.
  void rest();

 private:
  enum class Kind { Plain, Socket, Own };

  // Looks at the descriptor: what it now is, and how to write it.
  void follow();
  // Bytes of `text` from `from` written now: > 0, 0 when there is no room,
  // -1 when refused.
  ssize_t writeSome(const std::string& text, std::size_t from);
  // Waits for room until `deadline` or a wake; false when none came.
  bool awaitRoom(Deadline deadline);

  const int descriptor_;
  int wakeEvent_ = -1;
  Kind kind_ = Kind::Plain;
  int own_ = -1;        // the own non-blocking description (Kind::Own)
  dev_t device_ = 0;    // what the descriptor was when last looked at
  ino_t inode_ = 0;
};

}  // namespace foundation
