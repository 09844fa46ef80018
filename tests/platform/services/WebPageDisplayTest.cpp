// The page programs' display, with a real X server: a client holding its
// cookie connects and one without is refused, the fonts file it names
// resolves every family to the pages' faces, its folder is private, a
// server that cannot start says why and leaves nothing running, one that
// ended is started again, its end leaves nothing behind and its server ends
// with the app.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Timeouts.h"

namespace services {
namespace {

namespace fs = std::filesystem;

// A client of the display from Debian's x11-utils: it exits 0 once it has
// connected and read the display's description.
constexpr const char* kDisplayClient = "/usr/bin/xdpyinfo";
constexpr const char* kFontMatch = "/usr/bin/fc-match";
// An app stand-in that starts a display, says its server's process id and
// its folder, closes its output and waits to be killed.
constexpr const char* kAppWithADisplay = "webpage_display_starter";
// The most output kept of a program the tests run (the rest is read and
// dropped, so the program never meets a closed pipe).
constexpr std::size_t kMostOutputBytes = 1 << 16;

// The value of `name` in `environment` ("NAME=value" entries); empty when
// it is missing.
std::string environmentValue(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& entry : environment) {
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  }
  return "";
}

std::vector<std::string> withEntry(std::vector<std::string> environment, const std::string& entry) {
  environment.push_back(entry);
  return environment;
}

// What a program the test ran wrote and how it ended.
struct ProgramRun {
  bool exitedZero = false;
  std::string output;
};

// What `descriptor` gives until it is closed, within the limit; the first
// kMostOutputBytes kept. Closes it.
std::string readToEnd(int descriptor) {
  std::string output;
  char buffer[4096];
  pollfd readable{descriptor, POLLIN, 0};
  while (poll(&readable, 1, supporttest::inMilliseconds(supporttest::kRoundTripLimit)) == 1) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, std::min(static_cast<std::size_t>(got), kMostOutputBytes - output.size()));
  }
  close(descriptor);
  return output;
}

// Starts `line` with `environment` as a page program's environment is
// given, its standard output a pipe: its process id (-1 when it could not
// start) and the pipe's read end.
std::pair<pid_t, int> startWithOutput(const std::vector<std::string>& line,
                                      const std::vector<std::string>& environment) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {-1, -1};
  const pid_t pid = spawnInSession({line, environment, -1, {{output[1], STDOUT_FILENO}}});
  close(output[1]);
  return {pid, output[0]};
}

// Runs `line` with `environment`, its output read until it closes it;
// killed past the limit.
ProgramRun runWithDisplay(const std::vector<std::string>& line, const std::vector<std::string>& environment) {
  const auto [pid, output] = startWithOutput(line, environment);
  ProgramRun ran;
  ran.output = readToEnd(output);
  if (pid < 0) return ran;
  const ReapedPageProgram reaped = reapPageProgram(pid, supporttest::inSeconds(supporttest::kRoundTripLimit));
  ran.exitedZero = reaped.exited && WIFEXITED(reaped.status) && WEXITSTATUS(reaped.status) == 0;
  return ran;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

mode_t permissionsOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Whether process `pid` (not this one's child) has gone within the limit.
bool processGoneWithin(pid_t pid, supporttest::Limit limit) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return errno == ESRCH;
  pollfd gone{handle, POLLIN, 0};
  const bool ended = poll(&gone, 1, supporttest::inMilliseconds(limit)) == 1;
  close(handle);
  return ended;
}

// The private folder: where the authority file lies.
std::string privateFolderOf(const std::vector<std::string>& environment) {
  return fs::path(environmentValue(environment, "XAUTHORITY")).parent_path().string();
}

TEST(WebPageDisplayTest, OnlyAClientWithItsCookieConnects) {
  WebPageDisplay display;
  ASSERT_TRUE(display.start()) << display.error();
  const std::vector<std::string> environment = display.environment();
  const std::string name = environmentValue(environment, "DISPLAY");
  ASSERT_EQ(name.rfind(':', 0), 0u) << name;
  // The socket WebKit's sandbox shows its web processes.
  EXPECT_TRUE(fs::exists("/tmp/.X11-unix/X" + name.substr(1)));

  EXPECT_TRUE(runWithDisplay({kDisplayClient}, environment).exitedZero);
  // The same entry with another cookie: its last byte changed.
  std::string entry = fileBytes(environmentValue(environment, "XAUTHORITY"));
  ASSERT_FALSE(entry.empty());
  entry.back() = static_cast<char>(entry.back() ^ 1);
  supporttest::TemporaryFolder other;
  const std::string strange = other.path() + "/Xauthority";
  std::ofstream(strange, std::ios::binary) << entry;
  for (const std::string& authority : {std::string("/dev/null"), strange}) {
    EXPECT_FALSE(runWithDisplay({kDisplayClient}, withEntry({"DISPLAY=" + name}, "XAUTHORITY=" + authority)).exitedZero)
        << authority;
  }
}

TEST(WebPageDisplayTest, GivesEveryPageProgramItsFontsAndAPrivateFolder) {
  WebPageDisplay display;
  ASSERT_TRUE(display.start()) << display.error();
  const std::vector<std::string> environment = display.environment();
  const std::string folder = privateFolderOf(environment);
  EXPECT_EQ(permissionsOf(folder), 0700u);
  EXPECT_EQ(permissionsOf(environmentValue(environment, "XAUTHORITY")), 0600u);
  for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string path = environmentValue(environment, name);
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << name << "=" << path;
    EXPECT_EQ(permissionsOf(path), 0700u) << name;
  }
  EXPECT_EQ(environmentValue(environment, "NO_AT_BRIDGE"), "1");
  const std::string fonts = environmentValue(environment, "FONTCONFIG_FILE");
  EXPECT_TRUE(fs::is_regular_file(fonts)) << fonts;

  struct Case {
    const char* family;
    const char* face;
  };
  for (const Case& match :
       {Case{"serif", "DejaVu Sans"}, Case{"sans-serif", "DejaVu Sans"}, Case{"system-ui", "DejaVu Sans"},
        Case{"Arial", "DejaVu Sans"}, Case{"Times New Roman", "DejaVu Sans"}, Case{"monospace", "DejaVu Sans Mono"},
        Case{"emoji", "Noto Color Emoji"}}) {
    const ProgramRun ran = runWithDisplay({kFontMatch, "--format=%{family}", match.family}, environment);
    EXPECT_TRUE(ran.exitedZero) << match.family;
    EXPECT_EQ(ran.output, match.face) << match.family;
  }
  // Sans-serif falls back to the CJK face, then the emoji one.
  const ProgramRun order = runWithDisplay({kFontMatch, "--sort", "--format=%{family}\n", "sans-serif"}, environment);
  std::vector<std::string> families;
  for (std::size_t at = 0; at < order.output.size();) {
    const std::size_t end = order.output.find('\n', at);
    const std::string family = order.output.substr(at, end - at);
    if (families.empty() || families.back() != family) families.push_back(family);
    at = end == std::string::npos ? order.output.size() : end + 1;
  }
  families.resize(std::min<std::size_t>(families.size(), 3));
  EXPECT_EQ(families, (std::vector<std::string>{"DejaVu Sans", "Droid Sans Fallback", "Noto Color Emoji"}));
}

TEST(WebPageDisplayTest, ItsEndLeavesNothingBehind) {
  WebPageDisplay display;
  ASSERT_TRUE(display.start()) << display.error();
  const std::vector<std::string> environment = display.environment();
  const pid_t server = display.serverProcess();
  ASSERT_GT(server, 0);
  const std::string socket = "/tmp/.X11-unix/X" + environmentValue(environment, "DISPLAY").substr(1);

  display.end();
  EXPECT_EQ(display.serverProcess(), -1);
  EXPECT_TRUE(display.environment().empty());
  // Reaped: no such process, not even one waiting to be reaped.
  EXPECT_EQ(kill(server, 0), -1);
  EXPECT_FALSE(fs::exists(privateFolderOf(environment)));
  EXPECT_FALSE(fs::exists(socket));
}

TEST(WebPageDisplayTest, ItsServerEndsWithTheApp) {
  const auto [app, output] = startWithOutput({besideThisProgram(kAppWithADisplay)}, {});
  ASSERT_GT(app, 0);
  std::istringstream said(readToEnd(output));
  pid_t server = -1;
  std::string folder;
  said >> server >> folder;
  ASSERT_GT(server, 0) << said.str();

  ASSERT_EQ(kill(app, SIGKILL), 0);
  reapPageProgram(app, 0);
  EXPECT_TRUE(processGoneWithin(server, supporttest::kRoundTripLimit)) << "the display outlived the app";
  // A killed app leaves its folder; the test removes it.
  fs::remove_all(folder);
}

TEST(WebPageDisplayTest, AServerThatEndedIsStartedAgain) {
  WebPageDisplay display;
  ASSERT_TRUE(display.start()) << display.error();
  const pid_t first = display.serverProcess();
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_TRUE(processGoneWithin(first, supporttest::kRoundTripLimit));

  ASSERT_TRUE(display.start()) << display.error();
  EXPECT_NE(display.serverProcess(), first);
  EXPECT_TRUE(runWithDisplay({kDisplayClient}, display.environment()).exitedZero);
}

TEST(WebPageDisplayTest, AServerThatCannotStartSaysWhyAndLeavesNothingRunning) {
  struct Case {
    const char* server;
    const char* why;
  };
  for (const Case& failing : {Case{"/nonexistent/Xvfb", "no X server at /nonexistent/Xvfb"},
                              Case{"/bin/false", "it ended before naming its display (with status 1)"}}) {
    const int before = supporttest::unreapedChildren();
    WebPageDisplay display(failing.server);
    EXPECT_FALSE(display.start());
    EXPECT_NE(display.error().find(failing.why), std::string::npos) << display.error();
    EXPECT_TRUE(display.environment().empty());
    EXPECT_EQ(display.serverProcess(), -1);
    EXPECT_EQ(supporttest::unreapedChildren(), before) << failing.server;
  }
}

}  // namespace
}  // namespace services
