#include "tests/support/ChildProcesses.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace supporttest {
namespace {

constexpr unsigned long long kKillBit = 1ULL << (SIGKILL - 1);

// Whether the process at `proc` has a SIGKILL pending: it runs no more of
// its own code, and is gone as soon as the kernel gets to it.
bool killed(const std::filesystem::path& proc) {
  std::ifstream status(proc / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) & kKillBit) return true;
  }
  return false;
}

}  // namespace

int runningChildren() {
  const pid_t self = getpid();
  int running = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    // /proc/<pid>/stat: "pid (command) state ppid ...", the command may hold spaces.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    std::istringstream fields(line.substr(close + 1));
    fields >> state >> parent;
    if (parent == self && state != 'Z' && state != 'X' && !killed(entry.path())) ++running;
  }
  return running;
}

}  // namespace supporttest
