#pragma once
// A console of the built app running with its commands on a pipe the test
// writes, its answers and log on pipes the test reads (the log's full from
// the start when asked: a standard error never read). Killed when it goes,
// if it still runs.
//
// Thread safety: one owner thread.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/support/Timeouts.h"
#include "tests/tools/app/program/AppProcess.h"

namespace apptest {

class RunningConsole {
 public:
  enum class Log { Read, Full };

  // Starts the console of `launch` (its home, environment and set-up; its
  // screens in the home's "shots" unless it names arguments of its own).
  explicit RunningConsole(AppLaunch launch, Log logged = Log::Read) {
    int input[2];
    int output[2];
    int error[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) return;
    if (logged == Log::Full) {
      fcntl(error[1], F_SETFL, O_NONBLOCK);
      const std::string filler(4096, 'x');
      while (write(error[1], filler.data(), filler.size()) > 0) {
      }
      fcntl(error[1], F_SETFL, 0);
    }
    if (launch.arguments.empty()) launch.arguments = {"--console", "--shots", launch.home + "/shots"};
    launch.input = input[0];
    launch.output = output[1];
    launch.error = error[1];
    pid_ = startApp(launch);
    close(input[0]);
    close(output[1]);
    close(error[1]);
    commands_ = input[1];
    answers_ = output[0];
    log_ = error[0];
  }
  ~RunningConsole() {
    if (pid_ > 0) endingWithin(pid_, supporttest::Limit{0});
    for (const int end : {commands_, answers_, log_}) {
      if (end >= 0) close(end);
    }
  }
  RunningConsole(const RunningConsole&) = delete;
  RunningConsole& operator=(const RunningConsole&) = delete;

  pid_t pid() const { return pid_; }

  // The answer to `command`, or "" when none came.
  std::string ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return readAnswer(answers_, supporttest::kBulkLimit);
  }

  // How the app ended (a wait status, -1 when it did not within the
  // limit) and its log.
  int end(std::string& log) {
    const int status = endingWithin(pid_, supporttest::kBulkLimit);
    pid_ = -1;
    log = readToEnd(std::exchange(log_, -1), supporttest::kRoundTripLimit);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int commands_ = -1;
  int answers_ = -1;
  int log_ = -1;
};

}  // namespace apptest
