#include "platform/services/webview/WebPageProcessSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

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

pid_t spawnPageProgram(const std::string& program, const std::vector<std::string>& arguments, int socket, int log) {
  SpawnSetup setup;
  // A session of its own: no controlling terminal, and no signal meant for
  // the app's process group reaches it.
  posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, kNoTerminal, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions_, STDOUT_FILENO, kNoTerminal, O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions_, log, STDERR_FILENO);
  // The child's end becomes its descriptor kPageSocket (dup2 leaves the copy
  // open across exec); moved first when it already has that number.
  int child = socket;
  if (child == kPageSocket) child = fcntl(socket, F_DUPFD_CLOEXEC, kPageSocket + 1);
  if (child < 0) return -1;
  posix_spawn_file_actions_adddup2(&setup.actions_, child, kPageSocket);
  const std::string app = std::to_string(getpid());
  std::vector<char*> line{const_cast<char*>(program.c_str()), const_cast<char*>(app.c_str())};
  for (const std::string& argument : arguments) line.push_back(const_cast<char*>(argument.c_str()));
  line.push_back(nullptr);
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (isSanitizerSetting(*entry)) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attributes_, line.data(),
                                 environment.data());
  if (child != socket) close(child);
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  return pid;
}

}  // namespace services
