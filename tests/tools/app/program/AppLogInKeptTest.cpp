// The app logged in against the local world, as an operator runs it: in a
// home it cannot write, ended by SIGTERM right after the log-in, and logged
// out by a log-in on a second phone.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/EnvironmentTest.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/app/program/AppProcess.h"
#include "tests/tools/app/program/RunningConsole.h"
#include "tools/demo/road/RoadPeers.h"

namespace {

using apptest::RunningConsole;

// A traveller of the world (tests/peers/world/data), by the number she
// logs in with and the name her profile tab shows.
constexpr const char* kMobile = "13800000001";
constexpr const char* kTravellerId = "2001";
constexpr const char* kTravellerName = "Mia";
// The app's account table, in its home.
constexpr const char* kAccountStore = "Documents/com.travellive.app.sqlite";

class AppLogInKeptTest : public supporttest::RealTimeTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peers_.start(error)) << error;
    ASSERT_TRUE(std::filesystem::create_directory(home_));
  }

  // The app's console over the home, reaching the world; `setup` breaks
  // its environment.
  apptest::AppLaunch inTheWorld(apptest::Setup setup = nullptr) const {
    return {.home = home_, .setup = std::move(setup), .environment = peers_.environment()};
  }

  supporttest::TemporaryFolder folder_;
  road::RoadPeers peers_{folder_.path() + "/world"};
  const std::string home_ = folder_.path() + "/home";
};

// Runs `commands` in order; "" when each answered ok, else the first that
// did not, with its answer.
std::string run(RunningConsole& app, const std::vector<std::string>& commands) {
  for (const std::string& command : commands) {
    const std::string answer = app.ask(command);
    if (answer.rfind("ok ", 0) != 0) return command + ": " + answer;
  }
  return "";
}

// The traveller logs in by phone code from the profile tab, as a person
// does, and is back home.
std::string logIn(RunningConsole& app) {
  return run(app, {"tap 我的", "screen LoginCoverVC", std::string("login ") + kMobile, "screen HomeViewController"});
}

// The profile tab shows the traveller logged in (logged out, it opens the
// login screen).
std::string showsLoggedIn(RunningConsole& app) {
  return run(app, {"tap 我的", std::string("wait ") + kTravellerName});
}

// Whether the app ends with exit status 0; its log in `log`.
bool endsWithZero(RunningConsole& app, std::string& log) {
  const int status = app.end(log);
  EXPECT_NE(status, -1) << "the app never ended";
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first column of the first row `sql` answers in the SQLite file
// `path`, opened read-only; "" when none.
std::string firstAnswer(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string answer;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        database, sql.c_str(),
        [](void* into, int, char** values, char**) {
          if (values[0] != nullptr) *static_cast<std::string*>(into) = values[0];
          return 1;  // the first row is enough
        },
        &answer, nullptr);
  }
  sqlite3_close(database);
  return answer;
}

// The SQLite files below `home`: the account table and the messaging
// engine's store.
std::vector<std::string> sqliteFilesIn(const std::string& home) {
  constexpr std::string_view kHeader{"SQLite format 3\0", 16};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file()) continue;
    std::string start(kHeader.size(), '\0');
    std::ifstream(entry.path(), std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    if (start == kHeader) files.push_back(entry.path().string());
  }
  return files;
}

// A home the app cannot write is said in its log and to the person, and
// the log-in goes on in memory: a later screen shows the person logged in.
TEST_F(AppLogInKeptTest, AReadOnlyHomeIsSaidAndTheLogInIsKeptForTheSession) {
  if (!apptest::canMount()) GTEST_SKIP() << "this process may not mount";
  RunningConsole app(inTheWorld([home = home_] { return apptest::mountAt(home, MS_RDONLY, "size=64k"); }));
  ASSERT_GT(app.pid(), 0);
  EXPECT_EQ(run(app, {"wait ~手机存储无法写入，登录信息只保留到本次退出"}), "");
  ASSERT_EQ(logIn(app), "");
  EXPECT_EQ(showsLoggedIn(app), "");
  EXPECT_EQ(run(app, {"quit"}), "");
  std::string log;
  EXPECT_TRUE(endsWithZero(app, log)) << log;
  EXPECT_NE(log.find("[app] the account table could not be written: the account is kept in memory for this "
                     "session only"),
            std::string::npos)
      << log;
}

// SIGTERM as soon as the log-in has finished ends the app in order, with
// 0: every store it leaves is whole, the account table holds the log-in,
// and the next start on that home is logged in.
TEST_F(AppLogInKeptTest, SigtermRightAfterALogInKeepsItForTheNextStart) {
  {
    RunningConsole app(inTheWorld());
    ASSERT_GT(app.pid(), 0);
    ASSERT_EQ(logIn(app), "");
    kill(app.pid(), SIGTERM);
    std::string log;
    EXPECT_TRUE(endsWithZero(app, log)) << log;
    EXPECT_NE(log.find("the app ends on SIGTERM, as asked\n"), std::string::npos) << log;
  }
  const std::vector<std::string> stores = sqliteFilesIn(home_);
  EXPECT_FALSE(stores.empty());
  for (const std::string& store : stores) EXPECT_EQ(firstAnswer(store, "PRAGMA integrity_check"), "ok") << store;
  EXPECT_EQ(firstAnswer(home_ + "/" + kAccountStore, "select id from user where isLogin = 1"), kTravellerId);

  RunningConsole again(inTheWorld());
  ASSERT_GT(again.pid(), 0);
  EXPECT_EQ(showsLoggedIn(again), "");
  EXPECT_EQ(run(again, {"quit"}), "");
  std::string log;
  EXPECT_TRUE(endsWithZero(again, log)) << log;
}

// A second phone logs in as the same traveller: the first phone's session
// is over. On the screen it shows (the balance) it says so once, and either
// answer logs it out: 重新登录 opens the login screen, and logging in there
// ends the second phone's session in turn; 知道了 leaves the profile tab
// opening the login screen.
TEST_F(AppLogInKeptTest, ALogInOnAnotherPhoneLogsTheFirstOutOnce) {
  const std::string secondHome = folder_.path() + "/second-home";
  ASSERT_TRUE(std::filesystem::create_directory(secondHome));
  RunningConsole first(inTheWorld());
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(logIn(first), "");
  ASSERT_EQ(run(first, {"tap 我的", "tap 余额", "screen MyAccountVC"}), "");
  RunningConsole second({.home = secondHome, .environment = peers_.environment()});
  ASSERT_GT(second.pid(), 0);
  ASSERT_EQ(logIn(second), "");
  const std::string told = "你的账号已在其他地方登录";
  EXPECT_EQ(run(first, {"wait " + told, "tap 重新登录", "wait-gone " + told, "screen LoginCoverVC",
                        std::string("login ") + kMobile, "screen HomeViewController"}),
            "");
  EXPECT_EQ(run(second, {"wait " + told, "tap 知道了", "wait-gone " + told, "tap 我的", "screen LoginCoverVC"}), "");
  EXPECT_EQ(showsLoggedIn(first), "");
  for (RunningConsole* app : {&first, &second}) {
    EXPECT_EQ(run(*app, {"quit"}), "");
    std::string log;
    EXPECT_TRUE(endsWithZero(*app, log)) << log;
  }
}

}  // namespace
