#include "tests/support/ChildProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace supporttest {
namespace {

constexpr unsigned long long kKillBit = 1ULL << (SIGKILL - 1);
// /proc/<pid>/stat up to its parent, with room for a long command.
constexpr std::size_t kStatBytes = 512;

// The command of the app's display server (WebPageDisplay), which lives as
// long as the app: no child these counts are about.
constexpr const char* kDisplayServerCommand = "Xvfb";

struct Listed {
  char state = 0;
  long parent = 0;
  bool displayServer = false;
};

// Process `pid`'s state and parent (/proc/<pid>/stat: "pid (command) state
// ppid ...", the command may hold spaces and parentheses); none once gone.
std::optional<Listed> listed(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  char line[kStatBytes];
  const ssize_t got = read(file, line, sizeof line - 1);
  close(file);
  if (got <= 0) return std::nullopt;
  line[got] = '\0';
  const char* open = std::strchr(line, '(');
  const char* close = std::strrchr(line, ')');
  Listed process;
  if (!open || !close || std::sscanf(close + 1, " %c %ld", &process.state, &process.parent) != 2) return std::nullopt;
  process.displayServer = std::string(open + 1, close) == kDisplayServerCommand;
  return process;
}

// Whether process `pid` has a SIGKILL pending: it runs no more of its own
// code, and is gone as soon as the kernel gets to it.
bool killed(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) & kKillBit) return true;
  }
  return false;
}

// Calls `each` with every process id /proc lists now.
template <typename Each>
void forEachListed(Each each) {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (const dirent* entry = readdir(proc)) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) each(std::atoi(entry->d_name));
  }
  closedir(proc);
}

// The children of this process, `running` ones only or every one not reaped.
int children(bool running) {
  const pid_t self = getpid();
  int count = 0;
  forEachListed([&](int pid) {
    const std::optional<Listed> process = listed(pid);
    if (!process || process->parent != self || process->displayServer) return;
    if (!running || (process->state != 'Z' && process->state != 'X' && !killed(pid))) ++count;
  });
  return count;
}

}  // namespace

int unreapedChildren() { return children(false); }

int runningChildren() { return children(true); }

ChildSampler::ChildSampler()
    : thread_([this] {
        auto next = std::chrono::steady_clock::now();
        while (!stop_.load()) {
          const int children = sample();
          if (children > most_.load()) most_ = children;
          ++samples_;
          // A sampling period, not a wait for a condition: the sample is
          // what is measured.
          next = std::max(next + std::chrono::microseconds(kSampleMicroseconds), std::chrono::steady_clock::now());
          std::this_thread::sleep_until(next);
        }
      }) {}

ChildSampler::~ChildSampler() {
  stop_ = true;
  thread_.join();
}

int ChildSampler::sample() {
  const pid_t self = getpid();
  int count = 0;
  std::unordered_set<int> listedNow;
  forEachListed([&](int pid) {
    listedNow.insert(pid);
    if (strangers_.contains(pid)) return;
    const std::optional<Listed> process = listed(pid);
    if (!process) return;
    if (process->parent == self && !process->displayServer) {
      ++count;
    } else {
      strangers_.insert(pid);
    }
  });
  // A process id freed may come back as a child's.
  std::erase_if(strangers_, [&](int pid) { return !listedNow.contains(pid); });
  return count;
}

}  // namespace supporttest
