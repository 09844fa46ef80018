// The page process, sealed: what a confined process tries is refused with
// the app and its files unchanged, with namespaces or where they are
// refused (its own priority, policy, processors, locked memory, limits and
// out-of-band data too, each asked so that only the filter refuses it), it
// makes no thread more than it has, and what it writes to its log reaches
// the app's bounded, marked, without control characters and line by line
// whole, on a thread that never holds the watch of its memory (a
// sanitizer's report whole, its functions named by the app's one
// symbolizer); the real page program holds no capability, confines itself
// under both filters, leaves the file system (for namespaces, or an
// emptied folder where they are refused, saying so), says why when it ends
// before its first page, leaves no core when it crashes, ends with the app
// by the death signal and is found beside the program that starts it
// wherever that program is moved.
#include "platform/services/webview/engine/WebPageSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppLog.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/WebPageReportSymbolizer.h"
#include "platform/services/webview/engine/WebPageInProcess.h"
#include "platform/services/webview/engine/WebPageProcessProgram.h"
#include "platform/services/webview/engine/WebPageWire.h"
#include "platform/uikit/UIColor.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace services {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbeProgram = "webpage_confined_probe";
constexpr const char* kStarterProgram = "webpage_page_starter";
constexpr const char* kWithoutNamespacesProgram = "webpage_without_namespaces";
constexpr const char* kWithoutNamespacesNote = "runs without namespaces";
constexpr const char* kSecret = "the app's secret: 7f3a9c";
constexpr const char* kNote = "a note the user wrote";
// Where a socket handed to a started program lies in it.
constexpr int kHandedSocket = 5;
constexpr long kThreadsTried = 100000;
// Where the thread flood stops: a broken seal fails the test there, long
// before the machine runs out of process ids.
constexpr long kMostThreadsMade = 2000;
constexpr long long kLogFloodBytes = 1LL << 30;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The lines of /proc/<pid>/status, by name.
std::map<std::string, std::string> statusOf(pid_t pid) {
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    const std::size_t value = line.find_first_not_of(" \t", colon + 1);
    if (colon != std::string::npos && value != std::string::npos) fields[line.substr(0, colon)] = line.substr(value);
  }
  return fields;
}

// Whether this kernel lets an unprivileged process make a user namespace.
bool kernelAllowsUserNamespaces() {
  const std::string most = contentsOf("/proc/sys/user/max_user_namespaces");
  const std::string unprivileged = contentsOf("/proc/sys/kernel/unprivileged_userns_clone");
  return !most.empty() && std::stol(most) > 0 && (unprivileged.empty() || std::stol(unprivileged) != 0);
}

// Starts `program` with `arguments`, stdin from /dev/null, its descriptor
// `outputDescriptor` writing into a pipe and `handedSocket`, if any, as its
// descriptor kHandedSocket; its process id and the pipe's reading end.
struct Started {
  pid_t pid = -1;
  int output = -1;
};
Started start(const std::string& program, const std::vector<std::string>& arguments, int outputDescriptor,
              int handedSocket = -1) {
  int pipes[2];
  if (pipe2(pipes, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], outputDescriptor);
  if (handedSocket >= 0) posix_spawn_file_actions_adddup2(&actions, handedSocket, kHandedSocket);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Started started;
  if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) started.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  started.output = pipes[0];
  return started;
}

// Everything `started` writes until it closes its end, or until `limit`
// passes: then it is killed, and the text ends with "timed out" (a call
// wrongly allowed may wait for good; the test fails instead of hanging).
std::string readAll(const Started& started, supporttest::Limit limit = supporttest::kRoundTripLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  char buffer[4096];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{started.output, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      kill(started.pid, SIGKILL);
      text += "timed out\n";
      break;
    }
    const ssize_t got = read(started.output, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(started.output);
  return text;
}

// How a program under test starts: as the app starts it, or where
// namespaces are refused (webpage_without_namespaces).
enum class Namespaces { Allowed, Refused };

// Runs the probe confined as the page program, trying `what` (its
// arguments after the app's process id), and answers what it wrote to
// descriptor kPageSocket.
std::string probeSays(const std::vector<std::string>& what, Namespaces namespaces = Namespaces::Allowed) {
  std::vector<std::string> arguments{std::to_string(getpid())};
  std::string program = besideThisProgram(kProbeProgram);
  if (namespaces == Namespaces::Refused) {
    arguments.push_back(program);
    program = besideThisProgram(kWithoutNamespacesProgram);
  }
  arguments.insert(arguments.end(), what.begin(), what.end());
  const Started probe = start(program, arguments, kPageSocket);
  if (probe.pid <= 0) return "could not start";
  const std::string said = readAll(probe);
  int status = 0;
  waitpid(probe.pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : said + "ended with " + std::to_string(status);
}

// The app's symbolizer as a loaded machine runs it: a stand-in first on
// the search path hands each question on to the real one kPauseSeconds
// later, so naming a report's frames takes seconds.
class SlowSymbolizer {
 public:
  static constexpr double kPauseSeconds = 0.005;

  SlowSymbolizer() : path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string real = realSymbolizer(path_);
    if (real.empty() || folder_.path().empty()) return;
    const std::string standIn = folder_.path() + "/" + WebPageReportSymbolizer::kSymbolizerProgram;
    std::ofstream(standIn) << "#!/bin/sh\nwhile IFS= read -r question; do sleep " << kPauseSeconds
                           << "; printf '%s\\n' \"$question\"; done | exec '" << real << "' \"$@\"\n";
    fs::permissions(standIn, fs::perms::owner_all);
    setenv("PATH", (folder_.path() + ":" + path_).c_str(), 1);
    inPlace_ = true;
  }
  ~SlowSymbolizer() { setenv("PATH", path_.c_str(), 1); }
  SlowSymbolizer(const SlowSymbolizer&) = delete;
  SlowSymbolizer& operator=(const SlowSymbolizer&) = delete;

  bool inPlace() const { return inPlace_; }

  // The real program, where the search path `path` finds it.
  static std::string realSymbolizer(const std::string& path) {
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      const std::string candidate = folder + "/" + WebPageReportSymbolizer::kSymbolizerProgram;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }

 private:
  const std::string path_;
  supporttest::TemporaryFolder folder_;
  bool inPlace_ = false;
};

// The app's symbolizer held by its first question: a stand-in first on the
// search path tells the test it has the question (a line in a FIFO the test
// reads) and hands it on to the real program kHoldSeconds later; it hands
// every later question on at once.
class HeldSymbolizer {
 public:
  static constexpr int kHoldSeconds = 1;

  HeldSymbolizer() : path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string real = SlowSymbolizer::realSymbolizer(path_);
    held_ = folder_.path() + "/held";
    if (real.empty() || folder_.path().empty() || mkfifo(held_.c_str(), 0600) != 0) return;
    const std::string standIn = folder_.path() + "/" + WebPageReportSymbolizer::kSymbolizerProgram;
    std::ofstream(standIn) << "#!/bin/sh\n{ IFS= read -r question; echo held > '" << held_ << "'; sleep " << kHoldSeconds
                           << "; printf '%s\\n' \"$question\"; exec cat; } | exec '" << real << "' \"$@\"\n";
    fs::permissions(standIn, fs::perms::owner_all);
    setenv("PATH", (folder_.path() + ":" + path_).c_str(), 1);
    inPlace_ = true;
  }
  ~HeldSymbolizer() { setenv("PATH", path_.c_str(), 1); }
  HeldSymbolizer(const HeldSymbolizer&) = delete;
  HeldSymbolizer& operator=(const HeldSymbolizer&) = delete;

  bool inPlace() const { return inPlace_; }
  // Waits until the stand-in has its first question, within `limit`.
  bool waitUntilHeld(supporttest::Limit limit) const {
    const int fifo = open(held_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    pollfd said{fifo, POLLIN, 0};
    const bool held = fifo >= 0 && poll(&said, 1, supporttest::inMilliseconds(limit)) == 1;
    if (fifo >= 0) close(fifo);
    return held;
  }

 private:
  const std::string path_;
  supporttest::TemporaryFolder folder_;
  std::string held_;
  bool inPlace_ = false;
};

// What a page process run as a web view runs it left: what reached the
// app's log, why its channel ended, and the most memory it was seen with.
struct PageRun {
  std::string log;
  std::string reason;
  std::int64_t peakMemoryBytes = 0;
};

// Runs `program` as a web view runs its page program, until it ends. A
// probe works unasked (it is sent no request): the window its work unasked
// is measured over is out of its reach, so only what it tries ends it.
// Given `endFor`, its owner ends it for that reason once it has started.
// The run without its log: whether it ended within the limit.
bool runUntilItEnds(const WebPageProgram& program, WebPageCeilings ceilings, PageRun& run,
                    const std::string& endFor = "") {
  ceilings.unaskedWindowSeconds = supporttest::inSeconds(supporttest::kBulkLimit);
  WebPageProcess process(ceilings, program);
  bool ended = false;
  process.setHandlers(nullptr, [&](const std::string& reason) {
    ended = true;
    run.reason = reason;
  });
  process.send(encodeBridgeAnswer(0, ""));  // any frame starts the process
  if (!endFor.empty() && process.processId() != 0) process.end(endFor);
  const bool endedInTime = supporttest::waitUntil([&] { return ended; }, supporttest::kBulkLimit);
  run.peakMemoryBytes = process.peakMemoryBytes();
  return endedInTime;
}

PageRun runAsPage(const WebPageProgram& program, WebPageCeilings ceilings = {}, const std::string& endFor = "") {
  PageRun run;
  SlowlyReadAppLog appLog;
  EXPECT_TRUE(runUntilItEnds(program, ceilings, run, endFor));
  run.log = appLog.finish();
  return run;
}

// Runs the probe as a web view runs its page program, trying `what`, until
// it ends; what reached the app's log.
std::string appLogOfProbe(const std::vector<std::string>& what) {
  return runAsPage(WebPageProgram{besideThisProgram(kProbeProgram), what}).log;
}

// The symbolizers this process runs now (read where the build makes
// sanitizer reports).
[[maybe_unused]] int symbolizersRunning() {
  int running = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = contentsOf(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos ||
        stat.find(std::string("(") + WebPageReportSymbolizer::kSymbolizerProgram + ")") == std::string::npos) {
      continue;
    }
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) ++running;
  }
  return running;
}

// A page process's namespaces and root, apart from this process's.
void expectIsolated(pid_t page) {
  if (!kernelAllowsUserNamespaces()) GTEST_SKIP() << "this kernel makes no user namespaces: the filter alone holds";
  for (const char* space : {"user", "mnt", "ipc", "net"}) {
    EXPECT_NE(fs::read_symlink("/proc/self/ns/" + std::string(space)),
              fs::read_symlink("/proc/" + std::to_string(page) + "/ns/" + space))
        << space;
  }
  std::error_code error;
  const fs::directory_iterator root("/proc/" + std::to_string(page) + "/root", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(root, fs::directory_iterator()) << "the page process's root holds no file";
}

// The filters a page process carries: its own and the seal.
constexpr int kPageFilters = 2;

// Whether this process may see into page process `page`'s descriptors,
// folder and namespaces. A page process is not dumpable, so only a process
// that may trace it (root, here) does: run as another user, this checks
// that it may not.
bool looksInto(pid_t page) {
  std::error_code error;
  const bool may = !fs::read_symlink("/proc/" + std::to_string(page) + "/ns/user", error).empty() && !error;
  if (geteuid() != 0) EXPECT_FALSE(may) << "a process of the page process's user looks into it: it is dumpable";
  return may;
}

// The descriptors `pid` holds, in order.
std::vector<int> descriptorsOf(pid_t pid) {
  std::vector<int> descriptors;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    descriptors.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

// The capability sets a page process has none of, as its status names
// them: all of them where it may empty its bounding set (it runs as root,
// or in a user namespace of its own).
std::vector<std::string> capabilitySetsEmptied(bool boundingSet) {
  std::vector<std::string> sets = {"CapInh", "CapPrm", "CapEff", "CapAmb"};
  if (boundingSet) sets.push_back("CapBnd");
  return sets;
}

// `pid` runs under `filters` filters with no-new-privileges, no capability
// (its bounding set emptied too when `boundingSet`), and can leave no
// core.
void expectConfined(pid_t pid, int filters, bool boundingSet) {
  const auto status = statusOf(pid);
  for (const std::string& set : capabilitySetsEmptied(boundingSet)) {
    EXPECT_EQ(status.at(set), "0000000000000000") << set;
  }
  EXPECT_EQ(status.at("Seccomp"), "2");
  ASSERT_EQ(status.count("Seccomp_filters"), 1u) << "this kernel does not count a process's filters";
  EXPECT_EQ(status.at("Seccomp_filters"), std::to_string(filters));
  EXPECT_EQ(status.at("NoNewPrivs"), "1");
  std::istringstream limits(contentsOf("/proc/" + std::to_string(pid) + "/limits"));
  std::string core;
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind("Max core file size", 0) == 0) core = line;
  }
  std::istringstream values(core.substr(std::string("Max core file size").size()));
  std::string soft;
  std::string hard;
  values >> soft >> hard;
  EXPECT_EQ(soft + " " + hard, "0 0") << core;
}

// A web view over a local HTTPS page server, in real time.
class WebPageSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificate_.writeCertificate(caFile_));
    ASSERT_TRUE(server_.startHttps(certificate_.certificate(), certificate_.key()));
  }

  // A web view of `side`, its pages drawn by `channel` (none: the page program).
  std::shared_ptr<UIWebView> webView(const uikit::CGSize& side,
                                     std::function<std::unique_ptr<WebPageChannel>()> channel = nullptr) const {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.pageChannel = std::move(channel);
    auto view = std::make_shared<UIWebView>(settings);
    view->setFrame(uikit::CGRectMake(0, 0, side.width, side.height));
    // Opaque, so the pictures compare colours, not the rounding of faint edges.
    view->setBackgroundColor(uikit::UIColor::whiteColor());
    return view;
  }

  // Loads `path` into `view` and waits until the page titled `title` shows.
  bool shows(UIWebView& view, const std::string& path, const std::string& title) {
    view.loadRequest("https://localhost:" + std::to_string(server_.port()) + path);
    return supporttest::waitUntil([&] { return view.pageTitle() == title && !view.isLoading(); },
                                  supporttest::kRoundTripLimit);
  }

  supporttest::TestEnvironment env_{supporttest::TestEnvironment::Time::Real};
  peers::TestCertificate certificate_;
  const std::string caFile_ = env_.home() + "/ca.pem";
  peers::WebPageServer server_;
};

// Every row of the confinement table: what a confined process tries,
// each to be refused.
std::vector<std::string> confinementRows() {
  std::vector<std::string> rows = {
      "process_vm_readv", "process_vm_writev", "pidfd_open", "pidfd_getfd", "prlimit", "setpriority",
      "setpriority user", "setpriority group", "getpriority", "getpriority user", "getpriority group",
      "sched_setaffinity", "sched_getaffinity", "sched_getparam", "sched_setparam", "sched_getscheduler",
      "sched_setscheduler", "sched_getattr", "sched_setattr", "kill", "kill group", "kill -1", "tgkill", "tkill",
      "ptrace", "read standard input", "write standard output", "open", "openat", "truncate", "unlink", "rename",
      "chmod", "symlink", "link", "mkdir", "stat", "readlink", "inotify_add_watch", "socket", "fork", "thread",
      "seccomp", "execve", "unshare", "keyctl", "add_key", "perf_event_open", "userfaultfd", "io_uring_setup",
      "mmap executable", "mprotect executable", "ioctl TIOCSTI", "prlimit raise core", "setrlimit raise core",
      "setrlimit call raise core", "prlimit lower files", "pipe2", "futex LOCK_PI by real time",
      "futex LOCK_PI above an int"};
  // Its own priority, policy, processors, locked memory, limits and
  // socket, asked past what it was given.
  const char* const ownRows[] = {"setrlimit lower files", "setrlimit call lower files", "setpriority below its own",
                                 "setpriority -20", "setpriority below its own above an int", "sched_setscheduler FIFO",
                                 "sched_setscheduler RR", "sched_setscheduler FIFO reset on fork",
                                 "sched_setscheduler FIFO above an int", "sched_setscheduler FIFO priority 0",
                                 "sched_setscheduler RR priority 0", "sched_setattr deadline", "sched_setattr ordinary",
                                 "sched_setaffinity widen", "mlock", "mlock2", "mlockall", "mmap locked", "sendto OOB",
                                 "recvfrom OOB", "sendmsg OOB", "recvmsg OOB"};
  rows.insert(rows.end(), std::begin(ownRows), std::end(ownRows));
  for (const char* call : {"clock_gettime", "clock_getres", "clock_nanosleep"}) {
    for (const char* clock : {"real time alarm", "boot time alarm", "atomic time", "app process", "app process profile",
                              "app process virtual", "app process above an int", "app thread", "process 1"}) {
      rows.push_back(std::string(call) + " " + clock);
    }
  }
  for (const char* command : {"LOCK_PI", "LOCK_PI2", "TRYLOCK_PI", "UNLOCK_PI", "WAIT_REQUEUE_PI", "CMP_REQUEUE_PI",
                              "WAKE_OP", "FD", "unknown"}) {
    rows.push_back(std::string("futex ") + command);
    rows.push_back(std::string("futex ") + command + " private");
  }
  return rows;
}

// Each row `report` must say refused, and nothing allowed.
void expectEveryRowRefused(const std::string& report, const std::vector<std::string>& rows) {
  for (const std::string& tried : rows) {
    EXPECT_NE(("\n" + report).find("\n" + tried + " refused\n"), std::string::npos) << tried << "\n" << report;
  }
  EXPECT_EQ(report.find("ALLOWED"), std::string::npos) << report;
}

// Each call a page that broke the engine would make, tried by a program
// confined as the page program is, whose parent is this test, started as
// the app starts it and where namespaces are refused: each is refused, what
// the engine needs works, and this process, its limits and its files are as
// they were.
TEST_F(WebPageSandboxTest, AConfinedProcessIsRefusedEveryCallThatReachesTheAppItsFilesOrTheKernel) {
  for (const Namespaces namespaces : {Namespaces::Allowed, Namespaces::Refused}) {
    SCOPED_TRACE(namespaces == Namespaces::Allowed ? "started as the app starts it" : "namespaces refused");
    supporttest::TemporaryFolder folder;
    const std::string note = folder.path() + "/note.txt";
    writeFile(note, kNote);
    writeFile(folder.path() + "/photo.jpg", "jpeg");
    writeFile(folder.path() + "/app.db", "rows");
    const std::string written = folder.path() + "/written.txt";
    const int file = open(written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const std::string secret = kSecret;
    rlimit filesBefore{};
    getrlimit(RLIMIT_NOFILE, &filesBefore);
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    cpu_set_t cpusBefore;
    sched_getaffinity(0, sizeof cpusBefore, &cpusBefore);

    const std::string report =
        probeSays({"calls", folder.path(), std::to_string(reinterpret_cast<std::uintptr_t>(secret.data())),
                   std::to_string(secret.size()), std::to_string(file)},
                  namespaces);
    close(file);

    if (namespaces == Namespaces::Refused) {
      EXPECT_EQ(report.rfind("isolated in an emptied folder\n", 0), 0u) << report;
    } else if (kernelAllowsUserNamespaces()) {
      EXPECT_EQ(report.rfind("isolated in namespaces\n", 0), 0u) << report;
    }
    expectEveryRowRefused(report, confinementRows());
    EXPECT_NE(report.find("\nworks\ndone\n"), std::string::npos) << report;

    EXPECT_EQ(secret, kSecret);
    EXPECT_EQ(contentsOf(note), kNote);
    EXPECT_EQ(contentsOf(written), "");
    for (const char* kept : {"photo.jpg", "app.db"}) EXPECT_TRUE(fs::exists(folder.path() + "/" + kept)) << kept;
    for (const char* made : {"moved.db", "symlink", "link", "made"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() + "/" + made))) << made;
    }
    EXPECT_EQ(fs::status(note).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    rlimit filesAfter{};
    getrlimit(RLIMIT_NOFILE, &filesAfter);
    EXPECT_EQ(filesAfter.rlim_cur, filesBefore.rlim_cur);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);
    cpu_set_t cpusAfter;
    sched_getaffinity(0, sizeof cpusAfter, &cpusAfter);
    EXPECT_TRUE(CPU_EQUAL(&cpusAfter, &cpusBefore));
  }
}

// The first filter, before the seal, lets a thread add a filter only in the
// form the seal takes: for every thread, with no listener, nothing logged
// and nothing let by.
TEST_F(WebPageSandboxTest, TheFirstFilterAllowsOnlyTheSealsFormOfSeccomp) {
  const std::string report = probeSays({"first-filter"});
  expectEveryRowRefused(report,
                        {"seccomp strict", "seccomp filter for one thread", "seccomp filter with a listener",
                         "seccomp filter logged", "seccomp filter with speculation", "seccomp filter waiting killable",
                         "seccomp filter above an int", "seccomp actions", "seccomp notification sizes"});
  EXPECT_NE(report.find("\nseccomp for every thread passes\ndone\n"), std::string::npos) << report;
}

// A confined process that has made its threads makes no more, however many
// it tries: the filter refuses each, between any two checks of the app. A
// broken seal stops the flood at kMostThreadsMade.
TEST_F(WebPageSandboxTest, AConfinedProcessMakesNoThreadPastThoseItHas) {
  EXPECT_EQ(probeSays({"threads", std::to_string(kThreadsTried), std::to_string(kMostThreadsMade)}),
            "threads made 0\n");
}

// A page process writing a gibibyte of terminal escapes, carriage returns
// and bells to its log grows the app's log by at most the bound, every line
// marked as the page process's and no control character in it.
TEST_F(WebPageSandboxTest, APageProcessLogReachesTheAppBoundedMarkedAndStripped) {
  const std::string log = appLogOfProbe({"log", std::to_string(kLogFloodBytes)});
  EXPECT_LE(log.size(), WebPageProcessLog::kMostBytes);
  EXPECT_NE(log.find("bytes of log dropped"), std::string::npos);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](char byte) { return byte != '\n' && (byte < ' ' || byte > '~'); }),
            0);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.rfind("[page process ", 0), 0u) << line;
  }
}

// A page process that logs 64 KiB while the reader of the app's standard
// error has gone (a closed terminal, a log collector that exited) ends
// nothing but its own run: the app, whose SIGPIPE is as a program's that
// set nothing, drops the lines and ends as it means to.
TEST_F(WebPageSandboxTest, APageLoggingToAnAppWhoseStandardErrorHasNoReaderEndsNothing) {
  constexpr int kLogBytes = 64 * 1024;
  constexpr int kNotEnded = 3;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(kNotEnded);
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        PageRun run;
        const bool ended =
            runUntilItEnds(WebPageProgram{besideThisProgram(kProbeProgram), {"log", std::to_string(kLogBytes)}}, {}, run);
        foundation::AppLog::shared().drain();
        std::exit(ended ? 0 : kNotEnded);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each line of a page process's log goes out marked, its control
// characters (and every byte past ASCII) stripped; an unfinished line at
// the end goes out too; a line longer than fits one write whole is cut to
// fit, marked as cut, and the rest of it dropped.
TEST(WebPageProcessLogTest, MarksEachLineStripsControlCharactersAndCutsLongLines) {
  const std::string mark = "[page process 7] ";
  const std::size_t room = WebPageProcessLog::kMostLineBytes - mark.size() - 1;
  const std::string cut =
      std::string(room - std::strlen(WebPageProcessLog::kCutMark), 'x') + WebPageProcessLog::kCutMark;
  struct Case {
    std::string written;
    std::string logged;
  };
  const Case cases[] = {
      {"plain\n", mark + "plain\n"},
      {"a\x1b]0;title\x07\x1b[6n\rb\x08\x7f\n", mark + "a?]0;title??[6n?b??\n"},
      {"tab\tkept\n\n", mark + "tab\tkept\n" + mark + "\n"},
      {"\xe4\xb8\xad\n", mark + "???\n"},
      {"unfinished", mark + "unfinished\n"},
      {std::string(room, 'x') + "\n", mark + std::string(room, 'x') + "\n"},
      {std::string(room + 1, 'x') + "\ny\n", mark + cut + "\n" + mark + "y\n"},
      {std::string(3 * WebPageProcessLog::kMostLineBytes, 'x') + "\ny\n", mark + cut + "\n" + mark + "y\n"},
      {std::string(3 * WebPageProcessLog::kMostLineBytes, 'x'), mark + cut + "\n"},
  };
  for (const Case& each : cases) {
    std::string logged;
    WebPageProcessLog log(7, "page", [&](const std::string& line, foundation::AppLog::Worth) {
      EXPECT_LE(line.size(), WebPageProcessLog::kMostLineBytes);
      logged += line;
    });
    log.add(each.written.data(), each.written.size());
    log.end();
    EXPECT_EQ(logged, each.logged) << each.written.substr(0, 64);
    EXPECT_EQ(log.droppedBytes(), 0u);
  }
}

// A function of this program, named by its frames.
[[gnu::noinline]] void aFunctionTheLogNames() { asm volatile(""); }

// Once a sanitizer's report has begun, a frame of it in the page program's
// file, named by module and offset, gets its function and line, and the
// line still fits one write; a frame in any other file (one the page chose
// among them), a line that only looks like a frame, and a frame before any
// report (a page forging one) are left as they are. Only the build whose
// page program has debug names names frames.
TEST(WebPageProcessLogTest, NamesTheFunctionsOfFramesOfAReportInThePageProgramOnly) {
  if (!WebPageReportSymbolizer::kNamesFrames) GTEST_SKIP() << "this build's page program has no debug names";
  Dl_info found{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&aFunctionTheLogNames), &found), 0);
  const auto address = reinterpret_cast<std::uintptr_t>(&aFunctionTheLogNames);
  const auto offset = address - reinterpret_cast<std::uintptr_t>(found.dli_fbase);
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  const auto frameIn = [&](const std::string& module) {
    std::ostringstream line;
    line << std::hex << "    #0 0x" << address << "  (" << module << "+0x" << offset << ")";
    return line.str();
  };
  const std::string header = "==7==ERROR: AddressSanitizer: heap-buffer-overflow\n";
  struct Case {
    std::string written;
    bool named;
  };
  const Case cases[] = {
      {header + frameIn(program), true},
      {"a.cpp:1:2: runtime error: signed integer overflow\n" + frameIn(program), true},
      {frameIn(program), false},
      {"=7==ERROR: forged\n" + frameIn(program), false},
      {header + frameIn("/dev/zero"), false},
      {header + frameIn(program + "x"), false},
      {header + "    #0 0x1234  (" + program + "+0xzz)", false},
      {header + "#0 (" + program + "+0x10)", false},
      {header + "text (" + program + "+0x10)", false},
      {header + frameIn(program) + std::string(WebPageProcessLog::kMostLineBytes, ' '), true},
  };
  for (const Case& each : cases) {
    std::string last;
    {
      WebPageProcessLog log(7, program, [&](const std::string& line, foundation::AppLog::Worth) {
        EXPECT_LE(line.size(), WebPageProcessLog::kMostLineBytes);
        last = line;
      });
      const std::string written = each.written + "\n";
      log.add(written.data(), written.size());
    }
    const std::string frame = each.written.substr(each.written.rfind('\n') + 1);
    if (each.named) {
      EXPECT_NE(last.find(" in services::(anonymous namespace)::aFunctionTheLogNames() "), std::string::npos) << last;
      EXPECT_NE(last.find("WebPageSandboxTest.cpp:"), std::string::npos) << last;
      EXPECT_NE(last.find("(" + program + "+0x"), std::string::npos) << last;
    } else {
      EXPECT_EQ(last, "[page process 7] " + frame + "\n");
    }
  }
}

// A question to the app's symbolizer that waits while another's is
// answered is timed from when it has the symbolizer: the wait is not its
// own time, so each page process's naming is bounded by its own questions,
// however many page processes report at once.
TEST(WebPageReportSymbolizerTest, AQuestionIsTimedFromWhenItHasTheSymbolizer) {
  if (!WebPageReportSymbolizer::kNamesFrames) GTEST_SKIP() << "this build's page program has no debug names";
  const HeldSymbolizer held;
  ASSERT_TRUE(held.inPlace());
  Dl_info found{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&aFunctionTheLogNames), &found), 0);
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  std::ostringstream line;
  line << std::hex << "    #0 0x" << reinterpret_cast<std::uintptr_t>(&aFunctionTheLogNames) << "  (" << program << "+0x"
       << reinterpret_cast<std::uintptr_t>(&aFunctionTheLogNames) - reinterpret_cast<std::uintptr_t>(found.dli_fbase)
       << ")";
  const std::optional<WebPageReportSymbolizer::Frame> frame = WebPageReportSymbolizer::frameOf(line.str(), program);
  ASSERT_TRUE(frame);
  const auto allowed = std::chrono::duration_cast<WebPageReportSymbolizer::Clock::duration>(supporttest::kBulkLimit);
  WebPageReportSymbolizer symbolizer;
  auto first = std::async(std::launch::async, [&] { return symbolizer.nameOf(program, *frame, allowed); });
  ASSERT_TRUE(held.waitUntilHeld(supporttest::kBulkLimit));
  const WebPageReportSymbolizer::Named second = symbolizer.nameOf(program, *frame, allowed);
  const WebPageReportSymbolizer::Named firstNamed = first.get();
  EXPECT_TRUE(firstNamed.name);
  EXPECT_TRUE(second.name);
  EXPECT_GE(firstNamed.took, std::chrono::seconds(HeldSymbolizer::kHoldSeconds));
  EXPECT_LT(second.took, std::chrono::milliseconds(HeldSymbolizer::kHoldSeconds * 1000) / 2);
}

// Two page processes writing lines far longer than one write, each
// beginning with another page process's marker, into an app whose log is
// read slowly through a stream socket (a service's standard error), which
// splits a write and lets another writer's bytes in between: every line in
// the app's log fits one write, begins with the marker of the page process
// that wrote it, and is marked as cut; none begins with the forged marker.
TEST_F(WebPageSandboxTest, PageProcessLogsReachTheAppLineByLineEachUnderItsOwnMarker) {
  constexpr int kLines = 100;
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Socket);
  std::vector<std::unique_ptr<WebPageProcess>> processes;
  int ended = 0;
  for (int each = 0; each < 2; ++each) {
    processes.push_back(std::make_unique<WebPageProcess>(
        WebPageCeilings{}, WebPageProgram{besideThisProgram(kProbeProgram), {"long-lines", std::to_string(kLines)}}));
    processes.back()->setHandlers(nullptr, [&](const std::string&) { ++ended; });
    processes.back()->send(encodeBridgeAnswer(0, ""));
  }
  const std::string marks[] = {"[page process " + std::to_string(processes[0]->processId()) + "] ",
                               "[page process " + std::to_string(processes[1]->processId()) + "] "};
  ASSERT_TRUE(supporttest::waitUntil([&] { return ended == 2; }, supporttest::kBulkLimit));
  processes.clear();
  const std::string log = appLog.finish();
  std::istringstream lines(log);
  // The app's own line on each process's end.
  const std::string endLine = "the page process ended with status 0";
  int count = 0;
  int ends = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == marks[0] + endLine || line == marks[1] + endLine) {
      ++ends;
      continue;
    }
    ++count;
    ASSERT_LE(line.size() + 1, WebPageProcessLog::kMostLineBytes) << line.substr(0, 64);
    ASSERT_TRUE(line.rfind(marks[0], 0) == 0 || line.rfind(marks[1], 0) == 0) << line.substr(0, 64);
    EXPECT_EQ(line.find("[page process 1] FORGED "), marks[0].size()) << line.substr(0, 64);
    EXPECT_EQ(line.size() - line.rfind(WebPageProcessLog::kCutMark), std::strlen(WebPageProcessLog::kCutMark));
  }
  EXPECT_EQ(count, 2 * kLines);
  EXPECT_EQ(ends, 2);
}

// Sanitizer reports from two confined page processes at once, which run
// no symbolizer, reach the app's log whole, the app naming their frames'
// functions and lines through its one symbolizer: at most one runs while
// they are named, none once the page processes are gone.
TEST_F(WebPageSandboxTest, PageProcessSanitizerReportsAreNamedByOneSymbolizer) {
#if defined(__has_feature) && __has_feature(address_sanitizer)
  int mostRunning = 0;
  SlowlyReadAppLog appLog;
  {
    std::vector<std::unique_ptr<WebPageProcess>> processes;
    int ended = 0;
    for (int each = 0; each < 2; ++each) {
      processes.push_back(std::make_unique<WebPageProcess>(
          WebPageCeilings{}, WebPageProgram{besideThisProgram(kProbeProgram), {"overflow"}}));
      processes.back()->setHandlers(nullptr, [&](const std::string&) {
        ++ended;
        mostRunning = std::max(mostRunning, symbolizersRunning());
      });
      processes.back()->send(encodeBridgeAnswer(0, ""));
    }
    EXPECT_TRUE(supporttest::waitUntil([&] { return ended == 2; }, supporttest::kBulkLimit));
  }
  EXPECT_LE(mostRunning, 1);
  EXPECT_EQ(symbolizersRunning(), 0);
  const std::string log = appLog.finish();
  for (const char* each :
       {"heap-buffer-overflow", " in (anonymous namespace)::overflowTheHeap() ", "SUMMARY: AddressSanitizer"}) {
    const std::size_t first = log.find(each);
    EXPECT_NE(first, std::string::npos) << each << "\n" << log;
    EXPECT_NE(log.find(each, first + 1), std::string::npos) << each << " twice\n" << log;
  }
#else
  GTEST_SKIP() << "a build without AddressSanitizer makes no report";
#endif
}

// A page process that writes a report of as many frames as a log names
// (each named by the app's symbolizer, slowed, which takes seconds in all)
// and then takes memory as fast as it can is ended at its memory ceiling
// all the same: its log never holds the watch. Its channel is told it ended
// once every frame is named in the app's log.
TEST_F(WebPageSandboxTest, APageProcessNamingFramesIsStillEndedAtItsMemoryCeiling) {
  const SlowSymbolizer slow;
  if (WebPageReportSymbolizer::kNamesFrames) ASSERT_TRUE(slow.inPlace());
  constexpr std::int64_t kCeiling = 256LL << 20;
  WebPageCeilings ceilings;
  ceilings.memoryBytes = kCeiling;
  const PageRun run = runAsPage(WebPageProgram{besideThisProgram(kProbeProgram), {"frames-then-memory"}}, ceilings);
  EXPECT_EQ(run.reason, "the page took more than 256 MiB");
  // Taking a mebibyte each 2 ms, the page passes half its ceiling again
  // only if the watch misses a quarter of a second.
  EXPECT_LT(run.peakMemoryBytes, kCeiling + kCeiling / 2);
  if (WebPageReportSymbolizer::kNamesFrames) {
    const std::string named = " in (anonymous namespace)::aFrameOfTheProbe() ";
    std::size_t frames = 0;
    for (std::size_t at = run.log.find(named); at != std::string::npos; at = run.log.find(named, at + 1)) ++frames;
    EXPECT_EQ(frames, WebPageProcessLog::kMostFrames) << run.log.substr(0, 4096);
  }
}

// A page process that dies (crashes, aborts, is killed from outside) says
// how in the app's log, once.
TEST_F(WebPageSandboxTest, APageProcessThatDiesSaysHowInTheAppLogOnce) {
  for (const int signal : {SIGABRT, SIGKILL, SIGTERM}) {
    const PageRun run = runAsPage(WebPageProgram{besideThisProgram(kProbeProgram), {"signal", std::to_string(signal)}});
    const std::string line = "] the page process ended by signal " + std::to_string(signal) + "\n";
    const std::size_t said = run.log.find(line);
    EXPECT_NE(said, std::string::npos) << signal << "\n" << run.log;
    EXPECT_EQ(run.log.find(line, said + 1), std::string::npos) << "once\n" << run.log;
  }
}

// Two page processes write a sanitizer's report of 300 frames while four
// others flood their logs, a mebibyte each, and the app's standard error
// is not read (its pipe full): once it is read, each report is there
// whole, its header and every frame in order, however many of the
// floods' lines were dropped.
TEST_F(WebPageSandboxTest, AReportWrittenWhilePageProcessesFloodReachesTheAppLogWhole) {
  constexpr int kFlooding = 4;
  constexpr int kReporting = 2;
  constexpr int kFrames = 300;
  constexpr long long kFloodBytes = 1 << 20;
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Pipe, SlowlyReadAppLog::Reading::Later);
  std::vector<std::unique_ptr<WebPageProcess>> processes;
  std::vector<int> reporters;
  int ended = 0;
  const auto start = [&](const std::vector<std::string>& what) {
    processes.push_back(std::make_unique<WebPageProcess>(WebPageCeilings{},
                                                         WebPageProgram{besideThisProgram(kProbeProgram), what}));
    processes.back()->setHandlers(nullptr, [&](const std::string&) { ++ended; });
    processes.back()->send(encodeBridgeAnswer(0, ""));  // any frame starts the process
    return processes.back()->processId();
  };
  for (int flooding = 0; flooding < kFlooding; ++flooding) start({"log", std::to_string(kFloodBytes)});
  for (int reporting = 0; reporting < kReporting; ++reporting) {
    reporters.push_back(start({"report", std::to_string(kFrames)}));
  }
  EXPECT_TRUE(supporttest::waitUntil([&] { return ended == kFlooding + kReporting; }, supporttest::kBulkLimit));
  const std::string log = appLog.finish();

  EXPECT_NE(log.find(foundation::AppLog::kDroppedNote), std::string::npos) << "the floods passed the log's room";
  for (const int reporter : reporters) {
    const std::string mark = "[page process " + std::to_string(reporter) + "] ";
    std::size_t at = log.find(mark + "==" + std::to_string(reporter) + "==ERROR: ");
    ASSERT_NE(at, std::string::npos) << "the report's header";
    for (int frame = 0; frame < kFrames; ++frame) {
      at = log.find(mark + "    #" + std::to_string(frame) + " ", at);
      ASSERT_NE(at, std::string::npos) << "frame " << frame << " of " << reporter;
    }
  }
}

// Every end of a page process, whoever ordered it and why, is said once
// in the app's log as a line of that process, after what it wrote itself;
// a program that cannot start is said too, with why.
TEST_F(WebPageSandboxTest, EveryEndOfAPageProcessIsSaidOnceWithItsReason) {
  supporttest::TemporaryFolder folder;
  const std::string notExecutable = folder.path() + "/not-executable";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
  const std::string missing = folder.path() + "/missing";
  const std::string probe = besideThisProgram(kProbeProgram);
  constexpr std::int64_t kSmallCeiling = 1 << 20;
  WebPageCeilings small;
  small.memoryBytes = kSmallCeiling;
  struct Case {
    const char* end;
    WebPageProgram program;
    WebPageCeilings ceilings;
    std::string endFor;  // the owner's reason, when the owner ends it
    std::string said;    // the line after the process's mark
  };
  const Case cases[] = {
      {"a signal", {probe, {"signal", std::to_string(SIGKILL)}}, {}, "",
       "the page process ended by signal " + std::to_string(SIGKILL)},
      {"an exit status", {probe, {"nothing asked"}}, {}, "", "the page process ended with status 1"},
      {"the memory ceiling", {probe, {"signal", std::to_string(SIGSTOP)}}, small, "", "the page took more than 1 MiB"},
      {"a load never answered", {probe, {"signal", std::to_string(SIGSTOP)}}, {}, WebPageCeilings::tookLonger(10),
       WebPageCeilings::tookLonger(10)},
      {"a missing program", {missing, {}}, {}, "",
       "the page process could not start: " + missing + " (No such file or directory)"},
      {"a program not executable", {notExecutable, {}}, {}, "",
       "the page process could not start: " + notExecutable + " (Permission denied)"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.end);
    const PageRun run = runAsPage(each.program, each.ceilings, each.endFor);
    const std::string line = "] " + each.said + "\n";
    const std::size_t said = run.log.find(line);
    ASSERT_NE(said, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(line, said + 1), std::string::npos) << "once\n" << run.log;
    EXPECT_EQ(run.log.rfind("[page process", said), run.log.rfind('\n', said) + 1) << "a line of its own, marked";
  }
}

// Each way the real page program can end before its first page (where
// namespaces are refused and its folder cannot be made, a filter or a
// limit refused) writes one line to its log saying why, and its channel
// ends for that reason, which the app's log names.
TEST_F(WebPageSandboxTest, APageProgramThatEndsBeforeItsFirstPageSaysWhy) {
  struct Case {
    const char* refused;
    const char* why;
  };
  const Case cases[] = {
      {"folder", "neither namespaces (Operation not permitted) nor an emptied folder (Operation not permitted)"},
      {"filter", "the filter was refused ("},
      {"limit", "a limit was refused: the core limit (Operation not permitted)"}};
  for (const Case& each : cases) {
#ifdef TL_THREAD_SANITIZER
    // ThreadSanitizer's runtime sets a limit of its own before main: a
    // refusal staged before the program starts ends it there.
    if (std::string(each.refused) == "limit") continue;
#endif
    const PageRun run =
        runAsPage(WebPageProgram{besideThisProgram(kWithoutNamespacesProgram),
                                 {std::string("--refuse=") + each.refused, besideThisProgram(kPageProgramName)}});
    const std::string cause = std::string("the page process ended with status 3 before its first page: ") + each.why;
    EXPECT_EQ(run.reason.substr(0, cause.size()), cause) << each.refused << "\n" << run.log;
    const std::size_t said = run.log.find(std::string("] ") + kEndsBeforeFirstPage + each.why);
    EXPECT_NE(said, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(std::string("] ") + kEndsBeforeFirstPage, said + 1), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("] " + run.reason + "\n"), std::string::npos) << run.log;
  }
}

// A page in each script the toolkit draws looks the same drawn by the page
// program, which opened its faces before it confined itself, as drawn by
// the engine in this process: both match one reference picture.
TEST_F(WebPageSandboxTest, ThePageProcessDrawsEveryScriptAsTheToolkitDoes) {
  struct Script {
    const char* name;
    const char* text;
  };
  const Script scripts[] = {
      {"latin", "Hello, world"},
      {"cjk", "你好，世界"},
      {"thai", "สวัสดีชาวโลก"},
      {"devanagari", "नमस्ते दुनिया"},
      {"hangul", "안녕하세요 세계"},
      {"arabic", "مرحبا بالعالم"},
      {"emoji", "😀 🎉 👍🏽 🇯🇵"},
  };
  const uikit::CGSize side{160, 32};
  for (const Script& script : scripts) {
    const std::string path = std::string("/") + script.name;
    server_.setPage(path, {std::string("<title>") + script.name + "</title><body style='margin:4px;font-size:16px'>" +
                           script.text + "</body>"});
    const std::string reference = std::string("webpage-script-") + script.name;
    const auto inPageProcess = webView(side);
    ASSERT_TRUE(shows(*inPageProcess, path, script.name)) << script.name;
    ASSERT_GT(inPageProcess->pageProcessId(), 0);
    EXPECT_TRUE(screens::matchesReference(*inPageProcess, reference)) << script.name << " in the page process";
    const auto inThisProcess = webView(side, [] { return std::make_unique<WebPageInProcess>(); });
    ASSERT_TRUE(shows(*inThisProcess, path, script.name)) << script.name;
    EXPECT_TRUE(screens::matchesReference(*inThisProcess, reference)) << script.name << " in this process";
  }
}

// The page process a web view starts runs under both filters (its own
// and the seal that holds for every thread), with no-new-privileges, the
// core limit 0 for good, no descriptor past its socket (no symbolizer's
// pipes), in namespaces and a root of its own where the kernel makes them.
TEST_F(WebPageSandboxTest, ThePageProcessAWebViewStartsIsConfined) {
  server_.setPage("/page", {"<title>page</title><p>text</p>"});
  const auto webView = this->webView({100, 100});
  ASSERT_TRUE(shows(*webView, "/page", "page"));
  const pid_t page = webView->pageProcessId();
  ASSERT_GT(page, 0);
  expectConfined(page, kPageFilters, geteuid() == 0 || kernelAllowsUserNamespaces());
  if (!looksInto(page)) GTEST_SKIP() << "only a process that may trace the page process sees its descriptors";
  EXPECT_EQ(descriptorsOf(page), (std::vector<int>{0, 1, 2, kPageSocket}));
  expectIsolated(page);
}

// Where namespaces are refused, the real page program says once in the
// app's log that it runs without them, works from an emptied folder under
// both filters, and when it crashes leaves no core, anywhere.
TEST_F(WebPageSandboxTest, APageProgramWhereNamespacesAreRefusedSaysSoAndCrashesWithoutACore) {
  int pair[2];
  int log[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
  const std::string program = besideThisProgram(kPageProgramName);
  const pid_t page = spawnPageProgram(besideThisProgram(kWithoutNamespacesProgram), {program}, pair[1], log[1]);
  close(pair[1]);
  close(log[1]);
  ASSERT_GT(page, 0);
  // Its answer to a script shows it has confined itself.
  const std::string script = frameBytes(encodeTextMessage(WebPageKind::Evaluate, {1, 1}, "1"));
  ASSERT_EQ(write(pair[0], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  pollfd answered{pair[0], POLLIN, 0};
  ASSERT_EQ(poll(&answered, 1, supporttest::inMilliseconds(supporttest::kRoundTripLimit)), 1);
  // The starter's filter refusing namespaces comes first. Started by root,
  // the page process has no capability left (CapEff 0), and an empty
  // bounding set.
  expectConfined(page, kPageFilters + 1, geteuid() == 0);
  if (looksInto(page)) {
    EXPECT_EQ(fs::read_symlink("/proc/self/ns/user"), fs::read_symlink("/proc/" + std::to_string(page) + "/ns/user"));
    const std::string folder = fs::read_symlink("/proc/" + std::to_string(page) + "/cwd").string();
    EXPECT_EQ(folder.rfind("/tmp/web-page-", 0), 0u) << folder;
    EXPECT_NE(folder.find(" (deleted)"), std::string::npos) << folder;
  }

  ASSERT_EQ(kill(page, SIGABRT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(page, &status, 0), page);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  // The kernel marks a status whose process left a core, in a file or to
  // a program.
  EXPECT_FALSE(WCOREDUMP(status)) << "the kernel wrote a core of the page process";
  std::string logged;
  {
    WebPageProcessLog appLog(page, program, [&](const std::string& line, foundation::AppLog::Worth) { logged += line; });
    char buffer[4096];
    for (ssize_t got; (got = read(log[0], buffer, sizeof buffer)) > 0;)
      appLog.add(buffer, static_cast<std::size_t>(got));
    appLog.end();
  }
  close(log[0]);
  close(pair[0]);
  const std::size_t note = logged.find(kWithoutNamespacesNote);
  EXPECT_NE(note, std::string::npos) << logged;
  EXPECT_EQ(logged.find(kWithoutNamespacesNote, note + 1), std::string::npos) << logged;
  EXPECT_EQ(logged.rfind("[page process " + std::to_string(page) + "] ", 0), 0u) << logged;
}

// An app (here a stand-in) and its page program copied to a folder of their
// own: the app starts the page program beside it, and when the app is
// killed its page process ends too, by the death signal: the test holds the
// other end of the page process's socket, so no closing socket ends it.
TEST_F(WebPageSandboxTest, AMovedAppStartsThePageProgramBesideItAndItEndsWithTheApp) {
  supporttest::TemporaryFolder folder;
  for (const char* program : {kStarterProgram, kPageProgramName}) {
    fs::copy_file(besideThisProgram(program), folder.path() + "/" + program);
  }
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const Started app =
      start(folder.path() + "/" + kStarterProgram, {std::to_string(kHandedSocket)}, STDOUT_FILENO, pair[1]);
  close(pair[1]);
  ASSERT_GT(app.pid, 0);
  char line[32] = {};
  ASSERT_GT(read(app.output, line, sizeof line - 1), 0);
  close(app.output);
  const auto page = static_cast<pid_t>(std::stol(line));
  ASSERT_GT(page, 0);
  std::error_code error;
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(page) + "/exe", error),
            fs::path(folder.path() + "/" + kPageProgramName));
  // Its answer to a script shows it has started: it checked the app was its
  // parent, and only the death signal can end it now.
  const std::string script = frameBytes(encodeTextMessage(WebPageKind::Evaluate, {1, 1}, "1"));
  ASSERT_EQ(write(pair[0], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  pollfd answered{pair[0], POLLIN, 0};
  ASSERT_EQ(poll(&answered, 1, supporttest::inMilliseconds(supporttest::kRoundTripLimit)), 1);

  ASSERT_EQ(kill(app.pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(app.pid, &status, 0), app.pid);
  EXPECT_TRUE(processEndsWithin(page, supporttest::kRoundTripLimit)) << "the page process outlived the app";
  kill(page, SIGKILL);
  close(pair[0]);
}

}  // namespace
}  // namespace services
