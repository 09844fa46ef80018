#include "tools/app/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

namespace EndSignals {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

std::atomic<int> asked{0};  // the first end signal that came, or 0
int wakeWrite = -1;         // the pipe's end the handler writes the signal to

// Async-signal-safe: hands the first signal on through the pipe; a second
// one takes its default action once this handler returns.
void received(int signal) {
  int none = 0;
  if (asked.compare_exchange_strong(none, signal)) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite, &number, 1);
    return;
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

const char* nameOf(int signal) { return signal == SIGHUP ? "SIGHUP" : "SIGTERM"; }

void install(std::function<void(int signal)> end) {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  wakeWrite = wake[1];
  // The thread waits on the pipe, not on the signal: the handler does only
  // what a handler may, and the run loop does the rest.
  std::thread([read = wake[0], end = std::move(end)] {
    foundation::nameCurrentThread("end signals");
    unsigned char number = 0;
    ssize_t got = 0;
    while ((got = ::read(read, &number, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) return;
    foundation::RunLoop::main().enqueue([end, signal = static_cast<int>(number)] { end(signal); });
  }).detach();
  struct sigaction action {};
  action.sa_handler = received;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndSignals) sigaction(signal, &action, nullptr);
}

}  // namespace EndSignals
