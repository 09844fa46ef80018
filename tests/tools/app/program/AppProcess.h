#pragma once
// The built app program run as an operator runs it: its console over a
// home folder, its standard input, output and error chosen by the test,
// the peers it reaches named in its environment, optionally in a mount
// namespace of its own where the test breaks its environment (a read-only
// or full home, the fonts folder gone).
//
// Thread safety: one owner thread.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Timeouts.h"

extern char** environ;

namespace apptest {

// What the child does before it runs the app, in its own mount namespace;
// false when it cannot.
using Setup = std::function<bool()>;

// Whether this process may make a mount namespace and mount in it (root,
// or a user namespace allowed): what the broken environments need.
inline bool canMount() {
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Mounts a new tmpfs at `where` with `flags` and `options` ("size=64k"), in
// the namespace of the process that calls it: a Setup's breaking step.
inline bool mountAt(const std::string& where, unsigned long flags, const char* options) {
  return mount("tmpfs", where.c_str(), "tmpfs", flags, options) == 0;
}

struct AppLaunch {
  std::string home;
  std::vector<std::string> arguments;  // after the program: "--console", ...
  int input = -1;                      // -1: /dev/null
  int output = -1;
  int error = -1;
  Setup setup;  // run in a mount namespace of its own when set
  // Variables set besides the home (the peers' addresses), before the
  // test's own.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the app; answers its process id, or -1.
inline pid_t startApp(const AppLaunch& launch) {
  std::vector<std::string> environment{"TRAVELLIVE_HOME=" + launch.home};
  for (const auto& [name, value] : launch.environment) environment.push_back(name + "=" + value);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> environmentPointers;
  for (auto& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  std::vector<std::string> arguments{TL_APP_PROGRAM};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argumentPointers;
  for (auto& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid != 0) {
    close(nothing);
    return pid;
  }
  if (launch.setup && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                       !launch.setup())) {
    _exit(127);
  }
  dup2(launch.input >= 0 ? launch.input : nothing, STDIN_FILENO);
  dup2(launch.output >= 0 ? launch.output : nothing, STDOUT_FILENO);
  dup2(launch.error >= 0 ? launch.error : nothing, STDERR_FILENO);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(TL_APP_PROGRAM, argumentPointers.data(), environmentPointers.data());
  _exit(127);
}

// Waits for child `pid` to end, for at most `limit`; answers its wait
// status, or kills it and answers -1 when it did not end in time.
inline int endingWithin(pid_t pid, supporttest::Limit limit) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{handle, POLLIN, 0};
  const bool done = handle >= 0 && poll(&ended, 1, supporttest::inMilliseconds(limit)) == 1;
  if (handle >= 0) close(handle);
  if (!done) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return done ? status : -1;
}

// Everything `from` gives until its end, for at most `limit` (closes it).
inline std::string readToEnd(int from, supporttest::Limit limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd ready{from, POLLIN, 0};
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[4096];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(from);
  return text;
}

// Reads `from` until a line that begins with "ok " or "fail " has come, for
// at most `limit`; answers that line, or "".
inline std::string readAnswer(int from, supporttest::Limit limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd ready{from, POLLIN, 0};
  while (true) {
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line.rfind("ok ", 0) == 0 || line.rfind("fail ", 0) == 0) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return "";
    char buffer[4096];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return "";
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace apptest
