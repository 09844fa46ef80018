// A page process's log reaches the app's bounded, marked, without control
// characters and line by line whole, on a thread that never holds the
// watch of its memory (a sanitizer's report whole, its functions named by
// the app's one symbolizer); every end of a page process is said once with
// why; and the page program is found beside the program that starts it
// wherever that program is moved, and ends with it.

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
#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/WebPageReportSymbolizer.h"
#include "platform/services/webview/wire/WebPageProcessProgram.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace services {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbeProgram = "webpage_log_probe";
constexpr const char* kStarterProgram = "webpage_page_starter";
// Where a socket handed to a started program lies in it.
constexpr int kHandedSocket = 5;
constexpr long long kLogFloodBytes = 1LL << 30;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// Page processes and the app's log, in real time.
class WebPageLogTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment env_{supporttest::TestEnvironment::Time::Real};
};

// A page process writing a gibibyte of terminal escapes, carriage returns
// and bells to its log grows the app's log by at most the bound, every line
// marked as the page process's and no control character in it.
TEST_F(WebPageLogTest, APageProcessLogReachesTheAppBoundedMarkedAndStripped) {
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
TEST_F(WebPageLogTest, APageLoggingToAnAppWhoseStandardErrorHasNoReaderEndsNothing) {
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
      EXPECT_NE(last.find("WebPageProcessLogTest.cpp:"), std::string::npos) << last;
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
TEST_F(WebPageLogTest, PageProcessLogsReachTheAppLineByLineEachUnderItsOwnMarker) {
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
TEST_F(WebPageLogTest, PageProcessSanitizerReportsAreNamedByOneSymbolizer) {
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
TEST_F(WebPageLogTest, APageProcessNamingFramesIsStillEndedAtItsMemoryCeiling) {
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
TEST_F(WebPageLogTest, APageProcessThatDiesSaysHowInTheAppLogOnce) {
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
TEST_F(WebPageLogTest, AReportWrittenWhilePageProcessesFloodReachesTheAppLogWhole) {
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
TEST_F(WebPageLogTest, EveryEndOfAPageProcessIsSaidOnceWithItsReason) {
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





// An app (here a stand-in) and its page program copied to a folder of their
// own: the app starts the page program beside it, and when the app is
// killed its page process ends too, by the death signal: the test holds the
// other end of the page process's socket, so no closing socket ends it.
TEST_F(WebPageLogTest, AMovedAppStartsThePageProgramBesideItAndItEndsWithTheApp) {
  supporttest::TemporaryFolder folder;
  for (const char* file : {kStarterProgram, kPageProgramName, WebPageDisplay::kFontsFile}) {
    fs::copy_file(besideThisProgram(file), folder.path() + "/" + file);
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
