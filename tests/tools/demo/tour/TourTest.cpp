// The tour of every screen, as scripts/demo runs it: one app process
// against the local world, driven through its console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/demo/DriverRunTest.h"
#include "tools/demo/tour/Tour.h"
#include "tools/demo/tour/TourAccountSteps.h"

namespace {

// Wall-clock seconds a step may look for its title: the app answers as soon
// as it shows, so this bounds only a failing step, and leaves room for a
// sanitized app process on a machine loaded by a parallel test run.
constexpr double kStepSeconds = 30.0;
// A step meant to fail looks this long.
constexpr double kFailingStepSeconds = 0.5;

class TourTest : public demotest::DriverRunTest {
 protected:
  TourTest() : DriverRunTest("tour-test-") {}

  tour::TourOptions options(double stepSeconds) const { return optionsOf<tour::TourOptions>(stepSeconds); }

  // The app numbers its pictures in order: "NN-<name>.png".
  static bool hasPicture(const std::string& folder, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string stem = entry.path().stem().string();
      if (entry.path().extension() == ".png" && stem.size() > name.size() &&
          stem.compare(stem.size() - name.size() - 1, std::string::npos, "-" + name) == 0) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(TourTest, EveryStepPassesAndLeavesAPictureOfItsScreen) {
  tour::Tour tour(options(kStepSeconds));
  const auto steps = tour::tourSteps();
  ASSERT_TRUE(tour.run(steps)) << printed();
  EXPECT_EQ(tour.passed(), steps.size());
  for (std::size_t i = 1; i <= steps.size(); ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "step-%03zu", i);
    EXPECT_TRUE(hasPicture(tour.shots(), stem)) << stem;
  }
  for (const char* picture : {"picture-viewer-landscape", "picture-viewer-closed"}) {
    EXPECT_TRUE(hasPicture(tour.shots(), picture)) << picture;
  }
  EXPECT_NE(printed().find("the tour passed"), std::string::npos);
}

// The account, money and outside-world steps after a log-in: the books
// and the screen agree at every money move.
TEST_F(TourTest, TheAccountAndMoneyStepsPass) {
  tour::Tour tour(options(kStepSeconds));
  std::vector<tour::Tour::Step> steps = {
      {"opens the login screen from the profile tab", "tap 我的", nullptr},
      {"logs in with the code from the text message", "login 13800000001", nullptr},
      {"is back home", "screen HomeViewController", nullptr},
  };
  tour::addAccountSteps(steps);
  ASSERT_TRUE(tour.run(steps)) << printed();
  EXPECT_EQ(tour.passed(), steps.size());
}

// A live of the world's data, opened by its push: the giver of a gift
// sees it as every member of the room does.
TEST_F(TourTest, TheGiverOfAGiftSeesItsRowAndBanner) {
  tour::Tour tour(options(kStepSeconds));
  std::vector<tour::Tour::Step> steps = {
      {"opens the login screen from the profile tab", "tap 我的", nullptr},
      {"logs in with the code from the text message", "login 13800000001", nullptr},
      {"is back home", "screen HomeViewController", nullptr},
      {"leaves the app", "background", nullptr},
      {"opens a push about a live from outside the app", std::string("push ") + tour::Tour::kPushMark, nullptr},
      {"watches the host's video", "wait 播放中...", nullptr},
  };
  tour::addOwnGift(steps, "Mia");
  ASSERT_TRUE(tour.run(steps)) << printed();
}

// The world vouches for a WeChat log-in and a binding only on WeChat's word.
TEST_F(TourTest, TheWeChatTravellerLogsInByWeChatAndBindsIt) {
  tour::Tour tour(options(kStepSeconds));
  std::vector<tour::Tour::Step> steps = {{"opens the app", "screen HomeViewController", nullptr}};
  tour::addWeChatLoginAndBinding(steps);
  ASSERT_TRUE(tour.run(steps)) << printed();
}

// The first run fetches the launch advert and keeps it; opened again on the
// same home, the app shows it, and a tap on it opens its page.
TEST_F(TourTest, TheLaunchAdvertOfTheFirstRunShowsWhenTheAppIsOpenedAgain) {
  tour::Tour tour(options(kStepSeconds));
  const auto advertServed = [](tour::Tour& tour) {
    for (const auto& request : tour.peers().appServer().requests()) {
      if (request.path == peers::LocalWorld::kAdvertPath) return std::string();
    }
    return std::string("the world was not asked for the launch advert");
  };
  const std::vector<tour::Tour::Step> steps = {
      {"opens the app, which fetches the launch advert", "screen HomeViewController", advertServed},
      {"looks at the lives", "wait ~威尼斯的清晨", nullptr},
      {"quits and opens the app again", tour::Tour::kRelaunch, nullptr},
      {"sees the launch advert", "screen LaunchADView", nullptr},
      {"taps it", "tap-at 187 333", nullptr},
      {"sees its page", "screen ActivityViewController", nullptr},
  };
  ASSERT_TRUE(tour.run(steps)) << printed();
}

TEST_F(TourTest, TheFirstFailingStepEndsTheTourAndSaysWhy) {
  tour::Tour tour(options(kFailingStepSeconds));
  const std::vector<tour::Tour::Step> steps = {
      {"opens the app", "screen HomeViewController", nullptr},
      {"finds the books wrong", "", [](tour::Tour&) { return std::string("no such order"); }},
      {"never gets here", "show", nullptr},
  };
  EXPECT_FALSE(tour.run(steps));
  EXPECT_EQ(tour.passed(), 1u);
  const std::string text = printed();
  EXPECT_NE(text.find("the books disagree: no such order"), std::string::npos) << text;
  EXPECT_NE(text.find("the tour stopped at step 2 of 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("never gets here"), std::string::npos) << text;
}

}  // namespace
