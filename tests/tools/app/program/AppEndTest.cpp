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

#include "tests/support/TemporaryFolder.h"
#include "tests/support/Timeouts.h"
#include "tests/tools/app/program/AppProcess.h"
#include "tests/tools/app/program/RunningConsole.h"

namespace {

using apptest::RunningConsole;

// SIGTERM or SIGHUP ends the app as the phone ends it: its console ends as
// after its last command, it says why in its log, and it exits with 0.
TEST(AppEndTest, ASignalToEndEndsTheAppInOrder) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    supporttest::TemporaryFolder home;
    RunningConsole app({.home = home.path()});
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
  RunningConsole app({.home = home.path()}, RunningConsole::Log::Full);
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
  RunningConsole app({.home = home.path()});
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
      {"a read-only home", true, [](const std::string& home) { return apptest::mountAt(home, MS_RDONLY, "size=64k"); }, kNotKept,
       kNotKeptWords},
      {"a full home", true, [](const std::string& home) { return apptest::mountAt(home, 0, "size=64k") && fill(home); }, kNotKept,
       kNotKeptWords},
      {"a home that is a file", false, nullptr, kNotKept, kNotKeptWords},
      {"no fonts", true, [](const std::string&) { return apptest::mountAt(kFontFolder, MS_RDONLY, "size=4k"); },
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
    RunningConsole app({.home = home, .setup = setup});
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
