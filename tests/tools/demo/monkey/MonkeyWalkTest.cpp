// Short walks over fixed seeds, as CI runs them: one app process against
// the local world, driven through its console. Each seed is a suite of its
// own, so the walks run side by side.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/demo/DriverRunTest.h"
#include "tools/demo/monkey/Monkey.h"

namespace {

// Steps of a CI walk: a few minutes of a sanitized app on a loaded machine.
constexpr std::size_t kSteps = 100;
// Steps of the walk that is replayed.
constexpr std::size_t kReplayedSteps = 15;

class MonkeyTest : public demotest::DriverRunTest {
 protected:
  MonkeyTest() : DriverRunTest("monkey-test-") {}

  monkey::MonkeyOptions options(std::uint32_t seed, std::size_t steps, const std::string& below) const {
    auto options = optionsOf<monkey::MonkeyOptions>(monkey::MonkeyOptions::kDefaultStepSeconds);
    options.folder = (folder_ / below).string();
    options.seed = seed;
    options.steps = steps;
    return options;
  }

  // The commands of a command file, its comments left out.
  static std::vector<std::string> commandsIn(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> commands;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind('#', 0) != 0) commands.push_back(line);
    }
    return commands;
  }
};

class MonkeyWalkTest : public MonkeyTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(MonkeyWalkTest, TheWalkHolds) {
  monkey::Monkey walk(options(GetParam(), kSteps, "walk"));
  EXPECT_TRUE(walk.run()) << printed();
  EXPECT_EQ(walk.stepsTaken(), kSteps);
  EXPECT_EQ(commandsIn(walk.commandFile()).size(), kSteps);
  EXPECT_NE(printed().find("the walk of seed " + std::to_string(GetParam())), std::string::npos);
}

// Seeds whose walks hold on the tree as it stands.
INSTANTIATE_TEST_SUITE_P(Seed1, MonkeyWalkTest, ::testing::Values(1u));
INSTANTIATE_TEST_SUITE_P(Seed2, MonkeyWalkTest, ::testing::Values(2u));
INSTANTIATE_TEST_SUITE_P(Seed3, MonkeyWalkTest, ::testing::Values(3u));

TEST_F(MonkeyTest, AWalkReplaysFromItsCommandFile) {
  monkey::Monkey walk(options(4, kReplayedSteps, "walk"));
  ASSERT_TRUE(walk.run()) << printed();
  auto replayOptions = options(0, 0, "replay");
  replayOptions.replay = walk.commandFile();
  monkey::Monkey replay(replayOptions);
  EXPECT_TRUE(replay.run()) << printed();
  EXPECT_EQ(commandsIn(replay.commandFile()), commandsIn(walk.commandFile()));
  EXPECT_NE(printed().find("the walk of " + walk.commandFile()), std::string::npos);
}

TEST_F(MonkeyTest, ASanitizerReportFailsTheWalkWhichSaysHowToReplayIt) {
  auto failing = options(9, kSteps, "walk");
  failing.appProgram = TL_REPORTING_APP;
  monkey::Monkey walk(failing);
  EXPECT_FALSE(walk.run());
  EXPECT_EQ(walk.stepsTaken(), 3u);
  const std::string text = printed();
  for (const std::string& wanted :
       {std::string("the walk of seed 9"), std::string("the walk failed at step 3: a sanitizer report:"),
        std::string("ERROR: AddressSanitizer: heap-use-after-free"), std::string("LiveListVC.cpp:45"),
        "--replay " + walk.commandFile(), std::string("--seed 9 --steps 3")}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  }
}

}  // namespace
