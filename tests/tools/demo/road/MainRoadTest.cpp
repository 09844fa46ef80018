// The whole app's main road, as scripts/demo runs it: two app processes
// against every local peer, driven through their consoles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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
// What the system calls a thread nobody named: the program's name, cut to
// the length it keeps.
constexpr const char* kAppThreadName = "travel_live_app";
// ThreadSanitizer's runtime starts one thread of its own in each process,
// which keeps the program's name.
#if defined(__SANITIZE_THREAD__)
constexpr long kRuntimeThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kRuntimeThreads = 1;
#else
constexpr long kRuntimeThreads = 0;
#endif
#else
constexpr long kRuntimeThreads = 0;
#endif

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

// A road step checking that every thread of the app of `actor` carries a
// name of its own (a thread left unnamed shows the program's name) and that
// the threads `expected` are among them.
MainRoad::Step threadsAreNamed(MainRoad::Actor actor, std::vector<std::string> expected) {
  return {MainRoad::Actor::Road, "every thread of the app has a name of its own", [actor, expected](MainRoad& road) {
            const auto names = road.threadNamesOf(actor);
            if (std::count(names.begin(), names.end(), kAppThreadName) > kRuntimeThreads) {
              std::string all;
              for (const auto& name : names) all += " " + name;
              return std::string("fail a thread is called ") + kAppThreadName + ":" + all;
            }
            for (const auto& name : expected) {
              if (std::find(names.begin(), names.end(), name) == names.end()) return "fail no thread " + name;
            }
            return std::string("ok ") + std::to_string(names.size()) + " named threads";
          }};
}

TEST_F(MainRoadTest, EveryStepPassesAndEachAppLeavesAPictureOfEveryScreen) {
  MainRoad road(options(kStepSeconds));
  auto steps = road::mainRoadSteps();
  // While the host publishes and the viewer plays, each app's threads are named.
  const auto watching = std::find_if(steps.begin(), steps.end(), [](const MainRoad::Step& step) {
    return step.doing == "sees that one person watches";
  });
  ASSERT_NE(watching, steps.end());
  steps.insert(std::next(watching),
               {threadsAreNamed(MainRoad::Actor::Viewer, {"play-network", "play-decode", "net-http", "vq-receive"}),
                threadsAreNamed(MainRoad::Actor::Host, {"publish-send", "publish-capture", "net-http"})});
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
