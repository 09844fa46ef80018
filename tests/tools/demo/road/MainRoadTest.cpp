// The whole app's main road, as scripts/demo runs it: two app processes
// against every local peer, driven through their consoles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/demo/DriverRunTest.h"
#include "tools/demo/road/MainRoad.h"

namespace {

using road::MainRoad;

// Wall-clock seconds a step may look for its title: the apps answer as soon
// as it shows, so this bounds only a failing step, and leaves room for two
// sanitized app processes on a machine loaded by a parallel test run.
constexpr double kStepSeconds = 30.0;
// A step meant to fail looks this long.
constexpr double kFailingStepSeconds = 0.5;

class MainRoadTest : public demotest::DriverRunTest {
 protected:
  MainRoadTest() : DriverRunTest("road-test-") {}

  road::RoadOptions options(double stepSeconds) const { return optionsOf<road::RoadOptions>(stepSeconds); }

  static std::size_t pngsIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().extension() == ".png";
    return count;
  }
};

TEST_F(MainRoadTest, EveryStepPassesAndEachAppLeavesAPictureOfEveryScreen) {
  MainRoad road(options(kStepSeconds));
  const auto steps = road::mainRoadSteps();
  ASSERT_TRUE(road.run(steps)) << printed();
  EXPECT_EQ(road.passed().size(), steps.size());
  // Home, login, home again at least.
  EXPECT_GE(pngsIn(road.shotsOf(MainRoad::Actor::Viewer)), 3u);
  EXPECT_GE(pngsIn(road.shotsOf(MainRoad::Actor::Host)), 3u);
  EXPECT_NE(printed().find("the road passed"), std::string::npos);
}

TEST_F(MainRoadTest, AStepWhoseTitleNeverShowsStopsTheRoadThere) {
  MainRoad road(options(kFailingStepSeconds));
  const std::vector<MainRoad::Step> steps = {
      {MainRoad::Actor::Viewer, "opens the app", [](MainRoad&) { return std::string("screen HomeViewController"); }},
      {MainRoad::Actor::Viewer, "taps what is not there", [](MainRoad&) { return std::string("tap no such title"); }},
      {MainRoad::Actor::Host, "never gets here", [](MainRoad&) { return std::string("show"); }},
  };
  EXPECT_FALSE(road.run(steps));
  ASSERT_EQ(road.passed().size(), 1u);
  const std::string text = printed();
  EXPECT_NE(text.find("fail nothing showing \"no such title\" takes a tap"), std::string::npos) << text;
  EXPECT_NE(text.find("the road stopped at step 2 of 3"), std::string::npos) << text;
}

TEST_F(MainRoadTest, ATapAtAPointOffTheScreenFailsAndSaysWhy) {
  MainRoad road(options(kFailingStepSeconds));
  const std::vector<MainRoad::Step> steps = {
      {MainRoad::Actor::Viewer, "opens the app", [](MainRoad&) { return std::string("screen HomeViewController"); }},
      {MainRoad::Actor::Viewer, "taps right of the screen", [](MainRoad&) { return std::string("tap-at 5000 10"); }},
  };
  EXPECT_FALSE(road.run(steps));
  EXPECT_EQ(road.passed().size(), 1u);
  const std::string text = printed();
  EXPECT_NE(text.find("fail the point 5000 10 is off the screen"), std::string::npos) << text;
}

}  // namespace
