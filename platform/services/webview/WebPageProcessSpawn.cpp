#include "platform/services/webview/WebPageProcessSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace services {
namespace {

constexpr const char* kNoTerminal = "/dev/null";
// The part of the app's environment a page program gets: the sanitizers'
// settings (ASAN_OPTIONS, UBSAN_OPTIONS and the rest), so its reports
// follow the app's.
constexpr const char* kSanitizerSettingsEnd = "SAN_OPTIONS=";

bool isSanitizerSetting(const char* entry) {
  const char* equals = std::strchr(entry, '=');
  const std::size_t endLength = std::strlen(kSanitizerSettingsEnd);
  if (!equals) return false;
  const auto nameAndEquals = static_cast<std::size_t>(equals - entry) + 1;
  return nameAndEquals >= endLength && std::strncmp(equals + 1 - endLength, kSanitizerSettingsEnd, endLength) == 0;
}

// Undoes what posix_spawn's attributes and file actions set up, on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Closes the descriptors copied for a program's start, on every path,
// keeping errno as the start left it; a failed copy (-1) is kept as it came,
// for its caller to see.
class CopiedDescriptors {
 public:
  CopiedDescriptors() = default;
  ~CopiedDescriptors() {
    const int error = errno;
    for (const int copy : copies_) close(copy);
    errno = error;
  }
  CopiedDescriptors(const CopiedDescriptors&) = delete;
  CopiedDescriptors& operator=(const CopiedDescriptors&) = delete;

  int add(int copy) {
    if (copy >= 0) copies_.push_back(copy);
    return copy;
  }

 private:
  std::vector<int> copies_;
};

}  // namespace

std::string besideThisProgram(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / name).string();
}

std::string pageProgramPath() {
  if (const char* chosen = std::getenv(kPageProgramVariable); chosen && *chosen) return chosen;
  return besideThisProgram(kPageProgramName);
}

pid_t spawnInSession(const SessionProgram& program) {
  if (program.line.empty()) {
    errno = EINVAL;
    return -1;
  }
  SpawnSetup setup;
  posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, kNoTerminal, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions_, STDOUT_FILENO, kNoTerminal, O_WRONLY, 0);
  std::vector<std::pair<int, int>> handed = program.descriptors;
  if (program.errorOutput < 0) {
    posix_spawn_file_actions_addopen(&setup.actions_, STDERR_FILENO, kNoTerminal, O_WRONLY, 0);
  } else {
    handed.emplace_back(program.errorOutput, STDERR_FILENO);
  }
  // Each descriptor is handed over from a copy above every number the
  // program gets, so no dup2 overwrites a descriptor a later one still
  // needs (and none is dup2'd onto its own number, which would leave it
  // closed at exec); the copies close at exec and here.
  int above = STDERR_FILENO + 1;
  for (const auto& [ours, theirs] : handed) above = std::max(above, theirs + 1);
  CopiedDescriptors copies;
  for (const auto& [ours, theirs] : handed) {
    const int copy = copies.add(fcntl(ours, F_DUPFD_CLOEXEC, above));
    if (copy < 0) return -1;
    posix_spawn_file_actions_adddup2(&setup.actions_, copy, theirs);
  }
  // Nothing else of the app's, whether or not it is marked to close at exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions_, above);
  std::vector<char*> line;
  for (const std::string& part : program.line) line.push_back(const_cast<char*>(part.c_str()));
  line.push_back(nullptr);
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (isSanitizerSetting(*entry)) environment.push_back(*entry);
  }
  for (const std::string& entry : program.environment) environment.push_back(const_cast<char*>(entry.c_str()));
  environment.push_back(nullptr);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, line.front(), &setup.actions_, &setup.attributes_, line.data(), environment.data());
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  return pid;
}

pid_t spawnPageProgram(const std::string& program, const std::vector<std::string>& arguments, int socket, int log,
                       const std::vector<std::string>& environment) {
  SessionProgram page{{program, std::to_string(getpid())}, environment, log, {{socket, kPageSocket}}};
  page.line.insert(page.line.end(), arguments.begin(), arguments.end());
  return spawnInSession(page);
}

std::optional<StartedPageProgram> startPageProgram(const std::string& program,
                                                   const std::vector<std::string>& arguments, int socketBufferBytes,
                                                   const std::vector<std::string>& environment) {
  int pair[2];
  int log[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  if (pipe2(log, O_CLOEXEC) != 0) {
    close(pair[0]);
    close(pair[1]);
    return std::nullopt;
  }
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &socketBufferBytes, sizeof socketBufferBytes);
  const pid_t pid = spawnPageProgram(program, arguments, pair[1], log[1], environment);
  const int error = errno;
  close(pair[1]);
  close(log[1]);
  if (pid < 0) {
    close(pair[0]);
    close(log[0]);
    errno = error;
    return std::nullopt;
  }
  return StartedPageProgram{pid, pair[0], log[0]};
}

ReapedPageProgram reapPageProgram(pid_t pid, double seconds) {
  ReapedPageProgram reaped;
  // Without a handle to wait on, whether it has ended is asked at once.
  bool ended = true;
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    pollfd gone{handle, POLLIN, 0};
    ended = poll(&gone, 1, static_cast<int>(seconds * 1000)) == 1;
    close(handle);
  }
  reaped.exited = ended && waitpid(pid, &reaped.status, WNOHANG) == pid;
  if (!reaped.exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &reaped.status, 0);
  }
  return reaped;
}

std::string pageProcessEnding(int status) {
  if (WIFSIGNALED(status)) return "the page process ended by signal " + std::to_string(WTERMSIG(status));
  return "the page process ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace services
