// Rules every source keeps that the compiler cannot hold: the app and the
// engine read time only from the one clock and never sleep, and no test
// fixture resets a single instance by hand (the test environment resets them
// all, at the start and end of every test).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layout/SourceTree.h"

namespace layouttest {
namespace {

// The places a source would read time or block the thread on its own.
const std::regex kClockReadOrSleep(
    R"(\b(system_clock|steady_clock|high_resolution_clock|gettimeofday|clock_gettime|sleep_for|sleep_until|usleep|nanosleep)\b)"
    R"(|\b(std::)?time\s*\(\s*(nullptr|NULL|0)\s*\)|(^|[^\w.>:])sleep\s*\()");

// The resets single instances have, as a fixture would call them by hand.
const std::regex kSingleInstanceReset(
    R"(\bSingleInstances::resetAllForTesting\w*\s*\(|\bresetStandardUserDefaults\s*\(|\bresetDefaultQueue\w*\s*\()"
    R"(|\b\w*Tunables::reset\s*\(|\bButtonAlert::reset\s*\(|\bSharedInstance<[^;]*>::set\s*\(\s*nullptr\s*\))"
    R"(|\bRunLoop::main\(\)\s*\.\s*reset\s*\(|\bdefaultCenter\(\)\s*\.\s*removeAllObservers\s*\()");

// Where a fixture's own set-up and tear-down code starts: GoogleTest's hooks
// and the constructors and destructors of the test file's classes (whose
// body follows, perhaps after an initialiser list on the next lines).
const std::regex kFixtureHook(
    R"(^\s*(void\s+(SetUp|TearDown|SetUpTestSuite|TearDownTestSuite)\s*\(\s*\)|(\w+::)?~?(\w+)\s*\(\s*\)))");

// Each line of `text` with the offset it starts at (std::regex is far too
// slow over whole files, so every pattern is matched a line at a time).
std::vector<std::pair<std::size_t, std::string>> linesOf(const std::string& text) {
  std::vector<std::pair<std::size_t, std::string>> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(start, text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines of `text` that read time or sleep, comments left out.
std::vector<std::string> clockReadsOrSleeps(const std::string& text) {
  std::vector<std::string> found;
  for (const auto& [offset, line] : linesOf(text)) {
    const std::string code = line.substr(0, line.find("//"));
    const bool mayRead = code.find("clock") != std::string::npos || code.find("sleep") != std::string::npos ||
                         code.find("time") != std::string::npos;
    if (mayRead && std::regex_search(code, kClockReadOrSleep)) found.push_back(line);
  }
  return found;
}

// The names of the classes and structs `text` defines.
std::vector<std::string> classNames(const std::string& text) {
  static const std::regex definition(R"(\b(class|struct)\s+(\w+)\s*(final\s*)?[:{])");
  std::vector<std::string> names;
  for (const auto& [offset, line] : linesOf(text)) {
    std::smatch match;
    const bool mayDefine = line.find("class") != std::string::npos || line.find("struct") != std::string::npos;
    if (mayDefine && std::regex_search(line, match, definition)) names.push_back(match[2].str());
  }
  return names;
}

// The code of `text` without its line comments.
std::string withoutComments(const std::string& text) {
  std::string code;
  for (const auto& [offset, line] : linesOf(text)) code += line.substr(0, line.find("//")) + "\n";
  return code;
}

// The set-up and tear-down code of the test file that calls a single
// instance's reset.
std::vector<std::string> fixtureResets(const std::string& text) {
  const auto classes = classNames(text);
  std::vector<std::string> found;
  for (const auto& [offset, line] : linesOf(text)) {
    std::smatch match;
    if (line.find("()") == std::string::npos || !std::regex_search(line, match, kFixtureHook)) continue;
    const std::string name = match[4].str();
    const bool hook = name.empty() || std::find(classes.begin(), classes.end(), name) != classes.end();
    const auto from = offset + static_cast<std::size_t>(match.position(0) + match.length(0));
    const bool defined = text.find('{', from) < text.find(';', from);
    if (hook && defined && std::regex_search(withoutComments(bracedBody(text, from)), kSingleInstanceReset)) {
      found.push_back(match.str(0));
    }
  }
  return found;
}

TEST(SourceRules, TheAppAndTheEngineReadTimeOnlyFromTheClockAndNeverSleep) {
  for (const std::string area : {"Src", "engine"}) {
    const auto files = sourceFiles(area);
    ASSERT_FALSE(files.empty()) << area;
    for (const auto& file : files) {
      for (const auto& line : clockReadsOrSleeps(readFile(sourceRoot() / file))) {
        ADD_FAILURE() << file << " reads the time or sleeps itself: " << line;
      }
    }
  }
}

// The test environment and the reset list's own tests are where resets
// belong; these rules' own tests spell out the breaks they catch.
bool mayResetSingleInstances(const std::string& file) {
  return file.rfind("tests/support/", 0) == 0 || file.rfind("tests/layout/", 0) == 0 ||
         file == "tests/platform/foundation/SingleInstancesTest.cpp";
}

TEST(SourceRules, NoFixtureResetsASingleInstanceByHand) {
  const auto files = sourceFiles("tests");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    if (mayResetSingleInstances(file)) continue;
    for (const auto& hook : fixtureResets(readFile(sourceRoot() / file))) {
      ADD_FAILURE() << file << ": " << hook << "... resets a single instance by hand";
    }
  }
}

TEST(SourceRules, CatchesAClockReadOrASleep) {
  const std::vector<std::string> breaks = {
      "auto now = std::chrono::system_clock::now();",
      "const auto t0 = std::chrono::steady_clock::now();",
      "std::this_thread::sleep_for(std::chrono::milliseconds(5));",
      "usleep(1000);",
      "sleep(1);",
      "const time_t now = time(nullptr);",
      "gettimeofday(&tv, nullptr);",
  };
  for (const auto& line : breaks) EXPECT_EQ(clockReadsOrSleeps(line).size(), 1u) << line;
  const std::vector<std::string> allowed = {
      "const double now = foundation::Clock::now();",
      "// never sleep_for here: the clock moves",
      "session.sleepTimer(5);",
      "player->sleep();",
  };
  for (const auto& line : allowed) EXPECT_TRUE(clockReadsOrSleeps(line).empty()) << line;
}

TEST(SourceRules, CatchesAHandResetInAFixture) {
  const std::string fixture = R"(
class RoomTest : public ::testing::Test {
 protected:
  RoomTest()
      : room(std::make_shared<Room>()) {
    SharedInstance<InAppPurchase>::set(nullptr);
  }
  void SetUp() override {
    if (ready) { foundation::UserDefaults::resetStandardUserDefaults(); }
  }
  void TearDown() override { SKPaymentQueue::resetDefaultQueueForTesting(); }
  void TearDownTestSuite() { foundation::SingleInstances::resetAllForTesting(); }
  void relaunch() { SKPaymentQueue::resetDefaultQueueForTesting(); }
};
RoomTest::~RoomTest() { ButtonAlert::reset(); })";
  EXPECT_EQ(fixtureResets(fixture).size(), 5u);

  const std::string clean = R"(
class RoomTest : public ::testing::Test {
  RoomTest();
  void SetUp() override { harness.start(); }  // SKPaymentQueue::resetDefaultQueueForTesting() is the environment's
  void relaunch() { SKPaymentQueue::resetDefaultQueueForTesting(); }
};
RoomTest::RoomTest() { harness.start(); }
TEST_F(RoomTest, Relaunch) { SharedInstance<InAppPurchase>::set(nullptr); })";
  EXPECT_TRUE(fixtureResets(clean).empty());
}

}  // namespace
}  // namespace layouttest
