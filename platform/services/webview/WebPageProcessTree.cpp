#include "platform/services/webview/WebPageProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/services/webview/WebPageCeilings.h"

namespace services {
namespace {

// /proc/<pid>/stat up to its processor times, with room for a long command.
constexpr std::size_t kStatBytes = 512;
// /proc/<pid>/status whole (about 1.5 KB).
constexpr std::size_t kStatusBytes = 4096;
constexpr std::size_t kPathBytes = 64;
constexpr std::int64_t kKibibyte = 1024;
// The program of WebKit's web processes. The others of a page program's
// tree (its sandbox's, its network process, one started and not yet
// running its program, a web process's helpers) count in
// WebPageCeilings::kMostProcessesPerHost.
constexpr const char* kWebProgram = "WebKitWebProcess";

// What /proc/<pid>/<name> holds, up to `most` bytes; "" when it cannot be read.
std::string procFile(const char* folder, const char* name, std::size_t most) {
  char path[kPathBytes];
  std::snprintf(path, sizeof path, "%s/%s", folder, name);
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  std::string text(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t read = ::read(file, text.data() + got, most - got);
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  close(file);
  text.resize(got);
  return text;
}

std::string folderOf(pid_t pid) { return "/proc/" + std::to_string(pid); }

// A process's parent and processor times, read from its stat.
struct Stat {
  pid_t parent = 0;
  double processorSeconds = 0;  // its threads' and its reaped children's
};
std::optional<Stat> statOf(pid_t pid) {
  const std::string line = procFile(folderOf(pid).c_str(), "stat", kStatBytes);
  // The command, in parentheses, may hold spaces and parentheses: the
  // fields follow the last one.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  int parent = 0;
  unsigned long long user = 0;
  unsigned long long system = 0;
  long long childrenUser = 0;
  long long childrenSystem = 0;
  if (std::sscanf(line.c_str() + close + 1, " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld", &parent,
                  &user, &system, &childrenUser, &childrenSystem) != 5) {
    return std::nullopt;
  }
  const auto ticks = static_cast<double>(user + system) + static_cast<double>(childrenUser + childrenSystem);
  return Stat{parent, ticks / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

// The kibibytes a status line `name` gives; -1 when it has none.
std::int64_t statusKibibytes(const std::string& status, const char* name) {
  const std::size_t at = status.find(std::string("\n") + name + ":");
  if (at == std::string::npos) return -1;
  return std::strtoll(status.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

// The memory of its own and shared of the thread whose folder is `folder`
// (its process's: every thread has the process's memory); -1 when it has
// none (an ended thread has none).
std::int64_t memoryIn(const std::string& folder) {
  const std::string status = procFile(folder.c_str(), "status", kStatusBytes);
  const std::int64_t own = statusKibibytes(status, "RssAnon");
  const std::int64_t shared = statusKibibytes(status, "RssShmem");
  if (own < 0 || shared < 0) return -1;
  return (own + shared) * kKibibyte;
}

// The proportional share of memory of the thread whose folder is `folder`
// (its process's); -1 when it has none.
std::int64_t proportionalIn(const std::string& folder) {
  const std::int64_t share = statusKibibytes(procFile(folder.c_str(), "smaps_rollup", kStatusBytes), "Pss");
  return share < 0 ? -1 : share * kKibibyte;
}

// What `readIn` reads of the process, from a thread that lives; -1 when
// none does.
std::int64_t fromLiveThread(pid_t pid, std::int64_t (*readIn)(const std::string& folder)) {
  const std::string folder = folderOf(pid);
  if (const std::int64_t bytes = readIn(folder); bytes >= 0) return bytes;
  DIR* tasks = opendir((folder + "/task").c_str());
  if (!tasks) return -1;
  std::int64_t bytes = -1;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    bytes = readIn(folder + "/task/" + task->d_name);
    if (bytes >= 0) break;
  }
  closedir(tasks);
  return bytes;
}

// The file name of the program process `pid` runs; "" when it cannot be read.
std::string programOf(pid_t pid) {
  char target[PATH_MAX];
  const ssize_t length = readlink((folderOf(pid) + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  const std::string path(target, static_cast<std::size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

// The processes of the machine now.
std::vector<pid_t> processesNow() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return pids;
}

}  // namespace

void WebPageProcessTree::findMembers() {
  // The parent of each process that may be a member: the members and the
  // processes new since the last read.
  std::unordered_map<pid_t, pid_t> parents;
  std::unordered_set<pid_t> strangers;
  for (const pid_t pid : processesNow()) {
    if (strangers_.count(pid)) {
      strangers.insert(pid);
    } else if (const std::optional<Stat> stat = statOf(pid)) {
      parents[pid] = stat->parent;
    }
  }
  std::unordered_multimap<pid_t, pid_t> children;
  for (const auto& [pid, parent] : parents) children.emplace(parent, pid);
  members_.clear();
  parents_.clear();
  if (parents.count(root_)) members_.push_back(root_);
  for (std::size_t next = 0; next < members_.size() && members_.size() <= WebPageCeilings::kMostProcessesPerHost;
       ++next) {
    const auto [first, last] = children.equal_range(members_[next]);
    for (auto child = first; child != last; ++child) {
      members_.push_back(child->second);
      parents_[child->second] = members_[next];
    }
  }
  for (const auto& [pid, parent] : parents) {
    if (std::find(members_.begin(), members_.end(), pid) == members_.end()) strangers.insert(pid);
  }
  strangers_ = std::move(strangers);
}

WebPageProcessTree::Usage WebPageProcessTree::read(double now) {
  if (!foundAt_ || now - *foundAt_ >= kFindingSeconds) {
    foundAt_ = now;
    findMembers();
    measure();
  }
  // Parents before their children.
  double processor = 0;
  for (const pid_t member : members_) {
    if (const std::optional<Stat> stat = statOf(member)) processor += stat->processorSeconds;
  }
  if (!members_.empty()) usage_.processorSeconds = std::max(usage_.processorSeconds, processor);
  return usage_;
}

void WebPageProcessTree::measure() {
  const double processor = usage_.processorSeconds;
  usage_ = Usage{};
  usage_.processorSeconds = processor;
  usage_.processes = static_cast<int>(members_.size());
  if (members_.size() > WebPageCeilings::kMostProcessesPerHost) {
    members_.resize(WebPageCeilings::kMostProcessesPerHost);
    return;
  }
  if (members_.empty()) return;
  usage_.memoryBytes = 0;
  std::unordered_map<pid_t, std::string> programs;
  for (const pid_t member : members_) {
    // One that ended since it was found has none.
    usage_.memoryBytes += std::max<std::int64_t>(0, fromLiveThread(member, memoryIn));
    programs[member] = programOf(member);
  }
  // A web process's own children (a helper it starts, and each child just
  // forked, still running the web process's program) are not web
  // processes WebKit started; they count among the processes.
  for (const pid_t member : members_) {
    if (programs[member] == kWebProgram && programs[parents_[member]] != kWebProgram) ++usage_.webProcesses;
  }
}

std::int64_t WebPageProcessTree::proportionalMemoryBytes() const {
  if (members_.empty()) return -1;
  std::int64_t bytes = 0;
  // One that ended since it was found has none.
  for (const pid_t member : members_) bytes += std::max<std::int64_t>(0, fromLiveThread(member, proportionalIn));
  return bytes;
}

void WebPageProcessTree::endDescendants(double seconds) const {
  std::vector<pollfd> going;
  for (const pid_t member : members_) {
    if (member == root_) continue;
    // Signalled and waited for by a descriptor, which names the process
    // for good once opened. (Debian's C library declares the calls for C
    // only.)
    const int process = static_cast<int>(syscall(SYS_pidfd_open, member, 0));
    if (process < 0) continue;  // gone already
    syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
    going.push_back({process, POLLIN, 0});
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (pollfd& each : going) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    poll(&each, 1, static_cast<int>(std::max<long long>(0, left)));
    close(each.fd);
  }
}

}  // namespace services
