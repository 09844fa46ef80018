#include "platform/foundation/SingleInstances.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/OutsideInstances.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace {

using foundation::SingleInstances;
using Layer = SingleInstances::Layer;

// What the members this test adds did, while a test listens; the members
// stay in the process's list, so later resets of other tests go unheard.
std::vector<std::string>* heard = nullptr;

void joinRecording(Layer layer, const std::string& name) {
  SingleInstances::join(layer, [name] {
    if (heard) heard->push_back(name);
  });
}

TEST(SingleInstancesTest, ResetsRunTopLayerFirstAndTheLastMadeFirstWithinALayer) {
  supporttest::TestEnvironment environment;
  joinRecording(Layer::Foundation, "run loop");
  joinRecording(Layer::Toolkit, "alerts");
  joinRecording(Layer::App, "session");
  joinRecording(Layer::Services, "camera");
  joinRecording(Layer::App, "api client");
  joinRecording(Layer::Screens, "application");
  joinRecording(Layer::Engine, "tunables");
  std::vector<std::string> order;
  heard = &order;
  SingleInstances::resetAllForTesting();
  heard = nullptr;
  // This test's members are the only ones that record so far.
  EXPECT_EQ(order, (std::vector<std::string>{"application", "api client", "session", "tunables", "camera", "alerts",
                                             "run loop"}));
}

TEST(SingleInstancesTest, AnInstanceMadeDuringAResetIsResetByTheNextOne) {
  supporttest::TestEnvironment environment;
  SingleInstances::join(Layer::App, [] {
    static bool made = false;
    if (made) return;
    made = true;
    joinRecording(Layer::Foundation, "made while resetting");
  });
  std::vector<std::string> order;
  heard = &order;
  SingleInstances::resetAllForTesting();
  EXPECT_EQ(std::count(order.begin(), order.end(), "made while resetting"), 0);
  SingleInstances::resetAllForTesting();
  heard = nullptr;
  EXPECT_EQ(std::count(order.begin(), order.end(), "made while resetting"), 1);
}

// What one test leaves in the foundation's single instances, the next test's
// environment does not see.
TEST(SingleInstancesTest, ANewTestEnvironmentStartsWithEmptyFoundationInstances) {
  int delivered = 0;
  {
    supporttest::TestEnvironment first;
    foundation::NotificationCenter::defaultCenter().addObserverForName("left", nullptr, nullptr,
                                                                       [&](const foundation::Notification&) { ++delivered; });
    foundation::DispatchQueue::main()->asyncAfter(1, [&] { ++delivered; });
    foundation::UserDefaults::standardUserDefaults()->setObject("kept", "key");
  }
  supporttest::TestEnvironment second;
  foundation::NotificationCenter::defaultCenter().postNotificationName("left", foundation::Value());
  second.advance(2);
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(foundation::UserDefaults::standardUserDefaults()->objectForKey("key").isNull());
}

// A test on real time keeps the real clock and still starts as a new process.
TEST(SingleInstancesTest, ARealTimeTestEnvironmentKeepsTheRealClockAndStartsAsNew) {
  using Time = supporttest::TestEnvironment::Time;
  int delivered = 0;
  {
    supporttest::TestEnvironment first{Time::Real};
    foundation::NotificationCenter::defaultCenter().addObserverForName("left", nullptr, nullptr,
                                                                       [&](const foundation::Notification&) { ++delivered; });
    foundation::UserDefaults::standardUserDefaults()->setObject("kept", "key");
  }
  supporttest::TestEnvironment second{Time::Real};
  EXPECT_FALSE(foundation::Clock::shared()->isVirtual());
  foundation::NotificationCenter::defaultCenter().postNotificationName("left", foundation::Value());
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(foundation::UserDefaults::standardUserDefaults()->objectForKey("key").isNull());
}

// The rule on instances made outside an environment, on a listener of the
// test's own that hears this test start and end: instances joined before its
// environment starts and after it ends count, those joined inside do not. The
// test's real environment keeps the installed listener quiet.
TEST(SingleInstancesTest, ATestMakingInstancesOutsideAnEnvironmentFailsNamed) {
  supporttest::TestEnvironment environment;
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  supporttest::OutsideInstances listener;
  listener.OnTestStart(test);
  joinRecording(Layer::App, "made before");
  listener.environmentStarts();
  joinRecording(Layer::App, "made inside");
  listener.environmentEnded();
  joinRecording(Layer::App, "made after");
  EXPECT_NONFATAL_FAILURE(listener.OnTestEnd(test),
                          "SingleInstancesTest.ATestMakingInstancesOutsideAnEnvironmentFailsNamed reached 2 single");
}

TEST(SingleInstancesTest, ATestMakingInstancesOnlyInsideAnEnvironmentPasses) {
  supporttest::TestEnvironment environment;
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  supporttest::OutsideInstances listener;
  listener.OnTestStart(test);
  listener.environmentStarts();
  joinRecording(Layer::App, "made inside");
  listener.environmentEnded();
  listener.OnTestEnd(test);  // adds no failure, or this test fails
}

// The verdicts of the probe program's tests (OutsideInstancesProbe.*), in the
// order they ran, after a run with `arguments` in a home of its own: for each
// test, "OK" or "FAILED" per run.
std::map<std::string, std::vector<std::string>> probeVerdicts(const std::string& arguments) {
  const supporttest::TemporaryFolder home;
  const std::string command = "HOME='" + home.path() + "' '" + TL_OUTSIDE_INSTANCES_PROBE + "' " + arguments + " 2>&1";
  std::map<std::string, std::vector<std::string>> verdicts;
  FILE* output = popen(command.c_str(), "r");
  if (!output) return verdicts;
  const std::string prefix = "OutsideInstancesProbe.";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output)) {
    // A test's own verdict line ends in its time, "(N ms)"; the summary's does not.
    const std::string line = buffer;
    const auto name = line.find(prefix);
    if (name == std::string::npos || line.find(" ms)") == std::string::npos) continue;
    const std::string test = line.substr(name + prefix.size(), line.find(' ', name) - name - prefix.size());
    if (line.starts_with("[       OK ]")) verdicts[test].push_back("OK");
    if (line.starts_with("[  FAILED  ]")) verdicts[test].push_back("FAILED");
  }
  pclose(output);
  return verdicts;
}

using Verdicts = std::map<std::string, std::vector<std::string>>;

// A test reaching the user defaults outside any environment fails alone, after
// a test that made them inside one, and again after its own failure (the
// instances it reached are reset, so they are fresh for the next test).
TEST(SingleInstancesTest, ATestReachingAnInstanceOutsideAnEnvironmentFailsWhateverRanBefore) {
  const std::vector<std::pair<std::string, Verdicts>> cases = {
      {"--gtest_filter=OutsideInstancesProbe.Outside", {{"Outside", {"FAILED"}}}},
      {"--gtest_filter=OutsideInstancesProbe.Inside:OutsideInstancesProbe.Outside",
       {{"Inside", {"OK"}}, {"Outside", {"FAILED"}}}},
      {"--gtest_filter=OutsideInstancesProbe.Outside --gtest_repeat=2", {{"Outside", {"FAILED", "FAILED"}}}},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(probeVerdicts(arguments), expected) << arguments;
}

}  // namespace
