// The app as an operator runs it: ended by a signal, and started in a
// broken environment (a home it cannot write, a full disk, no fonts).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/Timeouts.h"
#include "tests/tools/app/program/AppProcess.h"

namespace {

// A console running with its commands on a pipe the test writes, its
// answers and log on pipes the test reads (the log's full from the start
// when asked: a standard error never read).
class RunningConsole {
 public:
  enum class Log { Read, Full };

  explicit RunningConsole(const std::string& home, apptest::Setup setup = nullptr, Log logged = Log::Read) {
    int input[2];
    int output[2];
    int error[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) return;
    if (logged == Log::Full) {
      fcntl(error[1], F_SETFL, O_NONBLOCK);
      const std::string filler(4096, 'x');
      while (write(error[1], filler.data(), filler.size()) > 0) {
      }
      fcntl(error[1], F_SETFL, 0);
    }
    apptest::AppLaunch launch;
    launch.home = home;
    launch.arguments = {"--console", "--shots", home + "/shots"};
    launch.input = input[0];
    launch.output = output[1];
    launch.error = error[1];
    launch.setup = std::move(setup);
    pid_ = apptest::startApp(launch);
    close(input[0]);
    close(output[1]);
    close(error[1]);
    commands_ = input[1];
    answers_ = output[0];
    log_ = error[0];
  }
  ~RunningConsole() {
    if (pid_ > 0) apptest::endingWithin(pid_, supporttest::Limit{0});
    for (const int end : {commands_, answers_, log_}) {
      if (end >= 0) close(end);
    }
  }
  RunningConsole(const RunningConsole&) = delete;
  RunningConsole& operator=(const RunningConsole&) = delete;

  pid_t pid() const { return pid_; }

  // The answer to `command`, or "" when none came.
  std::string ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return apptest::readAnswer(answers_, supporttest::kBulkLimit);
  }

  // How the app ended (a wait status, -1 when it did not within the
  // limit) and its log.
  int end(std::string& log) {
    const int status = apptest::endingWithin(pid_, supporttest::kBulkLimit);
    pid_ = -1;
    log = apptest::readToEnd(std::exchange(log_, -1), supporttest::kRoundTripLimit);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int commands_ = -1;
  int answers_ = -1;
  int log_ = -1;
};

// SIGTERM or SIGHUP ends the app as the phone ends it: its console ends as
// after its last command, it says why in its log, and it exits with 0.
TEST(AppEndTest, ASignalToEndEndsTheAppInOrder) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    supporttest::TemporaryFolder home;
    RunningConsole app(home.path());
    ASSERT_GT(app.pid(), 0);
    ASSERT_EQ(app.ask("show").rfind("ok ", 0), 0u);
    kill(app.pid(), signal);
    std::string log;
    const int status = app.end(log);
    ASSERT_NE(status, -1) << "the app never ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = std::string("the app ends on ") + (signal == SIGTERM ? "SIGTERM" : "SIGHUP") + ", as asked\n";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_NE(log.find("screens written to "), std::string::npos) << log;
  }
}

// A second signal while the app ends in order (its standard error full and
// never read, so its log's end would wait) ends it at once, by the signal:
// two signals of two numbers, sent together, both reach it (one of a
// number would merge with the first).
TEST(AppEndTest, ASecondSignalEndsTheAppAtOnce) {
  supporttest::TemporaryFolder home;
  RunningConsole app(home.path(), nullptr, RunningConsole::Log::Full);
  ASSERT_GT(app.pid(), 0);
  ASSERT_EQ(app.ask("show").rfind("ok ", 0), 0u);
  kill(app.pid(), SIGHUP);
  kill(app.pid(), SIGTERM);
  std::string log;
  const int status = app.end(log);
  ASSERT_NE(status, -1) << "the app never ended";
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP)) << status;
}

// The app ignores SIGPIPE from its start: a write of any of its threads (a
// library's own socket, a pipe) to a reader that has gone fails rather
// than ending it.
TEST(AppEndTest, TheAppIgnoresABrokenPipe) {
  supporttest::TemporaryFolder home;
  RunningConsole app(home.path());
  ASSERT_GT(app.pid(), 0);
  ASSERT_EQ(app.ask("show").rfind("ok ", 0), 0u);
  std::ifstream status("/proc/" + std::to_string(app.pid()) + "/status");
  std::string line;
  unsigned long long ignored = 0;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(std::string("SigIgn:").size()), nullptr, 16);
  }
  EXPECT_NE(ignored & (1ULL << (SIGPIPE - 1)), 0u);
}

// A mount of its own, for the app's namespace: `options` ("size=64k").
bool mountAt(const std::string& where, unsigned long flags, const char* options) {
  return mount("tmpfs", where.c_str(), "tmpfs", flags, options) == 0;
}

// Fills the file system holding `folder` to the last byte.
bool fill(const std::string& folder) {
  const int file = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return false;
  const std::string block(4096, 'x');
  while (write(file, block.data(), block.size()) > 0) {
  }
  close(file);
  return errno == ENOSPC;
}

// A home the app cannot write (read-only, full, a file) or fonts it cannot
// open are said at once in its log and to the person in its words, and the
// app goes on: every command answers and it ends with 0.
TEST(AppEndTest, ABrokenEnvironmentIsSaidInTheLogAndToThePerson) {
  constexpr const char* kFontFolder = "/usr/share/fonts";
  struct Case {
    const char* environment;
    bool needsMount;
    std::function<bool(const std::string& home)> breakIt;  // run in the app's namespace
    const char* logged;
    const char* told;
  };
  const char* kNotKept = "[app] the account table could not be written";
  const char* kNotKeptWords = "~手机存储无法写入，登录信息只保留到本次退出";
  const Case cases[] = {
      {"a read-only home", true, [](const std::string& home) { return mountAt(home, MS_RDONLY, "size=64k"); }, kNotKept,
       kNotKeptWords},
      {"a full home", true, [](const std::string& home) { return mountAt(home, 0, "size=64k") && fill(home); }, kNotKept,
       kNotKeptWords},
      {"a home that is a file", false, nullptr, kNotKept, kNotKeptWords},
      {"no fonts", true, [](const std::string&) { return mountAt(kFontFolder, MS_RDONLY, "size=4k"); },
       "[app] fonts could not be opened", "~缺少字体，文字无法显示"},
  };
  const bool mounts = apptest::canMount();
  for (const Case& each : cases) {
    SCOPED_TRACE(each.environment);
    if (each.needsMount && !mounts) {
      std::cout << "skipped " << each.environment << ": this process may not mount\n";
      continue;
    }
    supporttest::TemporaryFolder folder;
    std::string home = folder.path() + "/home";
    if (each.breakIt) {
      std::filesystem::create_directory(home);
    } else {
      std::ofstream(home) << "not a folder";
    }
    apptest::Setup setup;
    if (each.breakIt) setup = [breakIt = each.breakIt, home] { return breakIt(home); };
    RunningConsole app(home, setup);
    ASSERT_GT(app.pid(), 0);
    EXPECT_EQ(app.ask(std::string("wait ") + each.told).rfind("ok ", 0), 0u);
    EXPECT_EQ(app.ask("quit").rfind("ok ", 0), 0u);
    std::string log;
    const int status = app.end(log);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(log.find(each.logged), std::string::npos) << log;
  }
}

}  // namespace
