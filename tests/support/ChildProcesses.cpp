#include "tests/support/ChildProcesses.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace supporttest {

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
    if (parent == self && state != 'Z' && state != 'X') ++running;
  }
  return running;
}

}  // namespace supporttest
