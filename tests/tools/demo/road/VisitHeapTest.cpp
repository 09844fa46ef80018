// A visit leaves nothing behind: the built app against the local world,
// driven through its console as a person drives it (each step drawn as the
// console draws every step), visits one place over and over; where the heap
// is counted, what it holds after the last visits is what it held after the
// first ones. Each place is a suite of its own, so the places run side by
// side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ProcessMemory.h"
#include "tests/tools/demo/DriverRunTest.h"
#include "tools/app/HeapInUse.h"
#include "tools/demo/road/AppInstance.h"
#include "tools/demo/road/RoadPeers.h"

namespace visittest {
namespace {

// Wall-clock seconds a step may look for what it waits for: the app answers
// as soon as it shows, so this bounds only a failing step on a loaded machine.
constexpr double kStepSeconds = 30.0;
constexpr double kReplySeconds = 2 * kStepSeconds;
// The traveller who visits (the world's Mia).
constexpr const char* kMobile = "13800000001";
// The first visits fill what the app keeps once (pictures, lists, the card).
constexpr std::size_t kWarmUpVisits = 4;
// The heap's reading of a window is the least of this many visits, and the
// count compares this many windows.
constexpr std::size_t kVisitsPerWindow = 5;
constexpr std::size_t kWindows = 4;
constexpr std::size_t kVisits = kWarmUpVisits + kWindows * kVisitsPerWindow;
// Less than the name of one picture the console draws (some 90 bytes): a
// live room's replies and frames on their way move the least reading of a
// window by a few hundred bytes.
constexpr std::int64_t kMostBytesPerVisit = 64;
// A room from the home list: over its first forty visits its readings step
// up by some 2,200 bytes a few times (caches filling to their bounds, then
// flat for good), a step a window of five visits spreads to 440 bytes; a
// room kept, or a picture's name kept at each step (700 bytes a visit), is
// more.
constexpr std::int64_t kMostBytesPerRoomVisit = 512;

struct Place {
  const char* name;
  // From the home, logged in: to where the visits start.
  std::vector<std::string> way;
  // One visit, back where it started.
  std::vector<std::string> visit;
  std::int64_t mostBytesPerVisit = kMostBytesPerVisit;
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class VisitHeapTest : public demotest::DriverRunTest, public ::testing::WithParamInterface<Place> {
 protected:
  VisitHeapTest() : DriverRunTest("visit-heap-test-") {}

  void SetUp() override {
    DriverRunTest::SetUp();
    peers_ = std::make_unique<road::RoadPeers>(folder_.string());
    std::string error;
    ASSERT_TRUE(peers_->start(error)) << error;
    app_ = std::make_unique<road::AppInstance>("visitor", TL_APP_PROGRAM, (folder_ / "home").string(),
                                               (folder_ / "screens").string(), kStepSeconds, kReplySeconds);
    ASSERT_TRUE(app_->start(peers_->environment()));
    ASSERT_NO_FATAL_FAILURE(run({"tap 我的", "login " + std::string(kMobile)}));
  }
  void TearDown() override {
    if (app_) EXPECT_EQ(app_->stop(), "exit status 0");
    if (peers_) peers_->stop();
    DriverRunTest::TearDown();
  }

  // Sends each command; each must be done.
  void run(const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
      const std::string answer = app_->send(command);
      ASSERT_EQ(answer.rfind("ok", 0), 0u) << command << " answered: " << answer << " (see " << app_->logPath() << ")";
    }
  }

  // The heap in use the app reports now.
  std::int64_t heapInUse() {
    const std::string answer = app_->send("memory");
    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    return answer.rfind("ok ", 0) == 0 ? std::stoll(answer.substr(3)) : 0;
  }

  std::unique_ptr<road::RoadPeers> peers_;
  std::unique_ptr<road::AppInstance> app_;
};

TEST_P(VisitHeapTest, AVisitLeavesNothingBehind) {
  // Under ThreadSanitizer the reading is the resident size, which the
  // sanitizer's own memory grows: no measure of what a visit leaves.
  if (!console::heapIsCounted()) GTEST_SKIP() << "the heap is not counted in this build";
  const Place& place = GetParam();
  ASSERT_NO_FATAL_FAILURE(run(place.way));
  std::vector<std::int64_t> heap;
  for (std::size_t visit = 0; visit < kVisits; ++visit) {
    ASSERT_NO_FATAL_FAILURE(run(place.visit)) << "visit " << visit;
    heap.push_back(heapInUse());
  }
  const std::int64_t perVisit = supporttest::heapPerVisit(heap, kWarmUpVisits, kVisitsPerWindow);
  RecordProperty("heap_bytes_per_visit", std::to_string(perVisit));
  std::string readings;
  for (const std::int64_t bytes : heap) readings += " " + std::to_string(bytes);
  std::printf("heap per visit of %s: %lld bytes (after each visit:%s)\n", place.name, static_cast<long long>(perVisit),
              readings.c_str());
  EXPECT_LE(perVisit, place.mostBytesPerVisit);
}

// Settings, opened from 我的 and left by the back swipe.
INSTANTIATE_TEST_SUITE_P(Settings, VisitHeapTest,
                         ::testing::Values(Place{"settings",
                                                 {"tap 我的", "scroll-to 设置"},
                                                 {"tap 设置", "screen SettingVC", "back", "screen HomeViewController"}}));
// The host's card, opened in her room and closed.
INSTANTIATE_TEST_SUITE_P(Card, VisitHeapTest,
                         ::testing::Values(Place{"the host's card",
                                                 {"tap 直播", "tap 威尼斯的清晨", "screen PlayLiveVC", "wait 播放中..."},
                                                 {"tap Sofia", "wait 直播时长", "tap ×", "wait-gone 直播时长"}}));
// A room, opened from the home list and left by ✕.
INSTANTIATE_TEST_SUITE_P(Room, VisitHeapTest,
                         ::testing::Values(Place{"a room from the home list",
                                                 {"tap 直播", "wait 威尼斯的清晨"},
                                                 {"tap 威尼斯的清晨", "screen PlayLiveVC", "wait 播放中...", "tap ✕",
                                                  "screen HomeViewController", "wait 威尼斯的清晨"},
                                                 kMostBytesPerRoomVisit}));
// Hearts, sent by taps on the room's bare video, four a visit: the reading
// waits for the hearts to land, so a visit counts four for one wait.
INSTANTIATE_TEST_SUITE_P(Heart, VisitHeapTest,
                         ::testing::Values(Place{"four hearts",
                                                 {"tap 直播", "tap 威尼斯的清晨", "screen PlayLiveVC", "wait 播放中..."},
                                                 {"tap-at 250 250", "tap-at 250 250", "tap-at 250 250", "tap-at 250 250"}}));

}  // namespace
}  // namespace visittest
