// The wrappers over the real player and publishing session, against nginx on
// 127.0.0.1 with the throttling proxy between the publisher and the server.
// Real time: every wait is bounded and ends as soon as its condition holds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Src/live/streaming/PLCameraMyManager.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include <algorithm>
#include <optional>
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/live/streaming/LocalStreaming.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/peers/rtmp/ThrottleProxy.h"
#include "tests/support/Wait.h"

namespace {

using mediatest::rtmpServer;
using mediatest::StateRecorder;
using mediatest::streamJSON;
using testing::ElementsAre;

constexpr double kRestartDelaySeconds = 0.3;
constexpr double kRaiseHoldSeconds = 1.5;
// The camera's rate and the interval of the status reports the rule judges.
struct Pace {
  int cameraFramesPerSecond;
  double statusIntervalSeconds;
};
// Ten pictures a second: a camera a heavily loaded machine keeps at its rate
// (at 30 the sanitised encoder fell behind and reports short of the raise
// threshold held raises off). Reports every 3 s, as the product's, so 30
// frames each: one frame more or less cannot cross the raise threshold
// (28.5 of 30) nor the lowering one. A link that carries a little less than
// the rate shows only over a window this long, as the socket buffers fill.
constexpr Pace kProductPace{10, 3.0};
// Twice the pictures in half the interval, still 30 frames a report, where
// every report is plainly short (a link all but shut) or plainly clean (a
// link set free): the walk takes half as long and judges the same frames.
constexpr Pace kQuickPace{20, 1.5};
constexpr std::size_t kThrottledBytesPerSecond = 3000;
// A moderate cut, well above the audio's rate: it carries 250000 bit/s of
// video with the audio, not 350000.
constexpr std::size_t kModerateBytesPerSecond = 50000;
// Longest from a moderate cut to the first step down.
constexpr double kFirstStepSeconds = 10.0;
// Bound on the whole walk under a moderate cut: two steps down, each judged
// afresh for 2 s and lowered on a 3 s report, then a clean hold and a raise.
constexpr supporttest::Limit kWalkLimit{60000};

class LiveMediaTest : public testing::Test {
 protected:
  LiveMediaTest() {
    uikit::UIApplication::sharedApplication().reset();
    uikit::UIApplication::sharedApplication().becomeActive();
    EXPECT_TRUE(proxy.start());
  }
  ~LiveMediaTest() override {
    if (host) host->destory();
    uikit::UIApplication::sharedApplication().reset();
  }

  void startHost(const std::string& title, Pace pace = kProductPace) {
    PLCameraMyManager::Settings settings;
    settings.restartDelaySeconds = kRestartDelaySeconds;
    settings.raiseHoldSeconds = kRaiseHoldSeconds;
    settings.statusIntervalSeconds = pace.statusIntervalSeconds;
    settings.cameraFramesPerSecond = pace.cameraFramesPerSecond;
    host = PLCameraMyManager::initWithStreamDic(streamJSON(proxy.port(), title), parent, settings);
  }

  int bitrate() const {
    auto session = host->session();
    auto configuration = session ? session->videoStreamingConfiguration() : nullptr;
    return configuration ? configuration->averageVideoBitRate : 0;
  }

  std::shared_ptr<PLPlayerManager> watch(const std::string& title) {
    PLPlayerManager::Settings settings;
    settings.timeoutIntervalForMediaPackets = 3;
    return PLPlayerManager::initWithURL(rtmpServer().streamUrl(title), std::make_shared<uikit::UIView>(), settings);
  }

  peers::ThrottleProxy proxy{rtmpServer().port()};
  StateRecorder hostStates{PLCameraMyManager::kSessionStateNotification, PLCameraManagerSessionStateKey};
  StateRecorder viewerStates{PLPlayerManager::kPlayerStateNotification, PLPlayerManagerPlayerStateKey,
                             PLPlayerManagerPlayerStateErrorCode};
  std::shared_ptr<uikit::UIView> parent = std::make_shared<uikit::UIView>();
  std::shared_ptr<PLCameraMyManager> host;
};

TEST_F(LiveMediaTest, SlowLinkLowersStepByStepAndRecoveryRaisesAfterTheHold) {
  startHost("ladder", kQuickPace);
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 1; }, supporttest::kMediaLimit));
  std::vector<int> steps = {bitrate()};
  auto track = [&] {
    if (bitrate() != steps.back()) steps.push_back(bitrate());
  };
  proxy.setBytesPerSecond(kThrottledBytesPerSecond);
  ASSERT_TRUE(supporttest::waitUntil([&] {
    track();
    return steps.back() == 50000;
  }, supporttest::kMediaLimit));
  EXPECT_THAT(steps, ElementsAre(400000, 350000, 250000, 150000, 50000));
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);

  proxy.setBytesPerSecond(0);
  // Each raise's own decision time: the clock read here, after the raise,
  // would also count how long a busy machine kept this thread from running
  // and could make two raises look closer together than they were.
  std::vector<double> raisedAt;
  ASSERT_TRUE(supporttest::waitUntil([&] {
    int before = steps.back();
    track();
    if (steps.back() > before) raisedAt.push_back(host->keyTime().value_or(0));
    return raisedAt.size() == 2;
  }, supporttest::kMediaLimit));
  EXPECT_THAT(std::vector<int>(steps.end() - 2, steps.end()), ElementsAre(150000, 250000));
  EXPECT_GE(raisedAt[1] - raisedAt[0], kRaiseHoldSeconds);
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);
  EXPECT_EQ(hostStates.count(6), 0);
}

// Under a moderate cut the publisher steps down soon and walks down one
// step per report until it reaches a step the link carries, without a
// disconnection; the notice of a poor network comes once, with the lowering
// from 350000. The rule raises only after a hold carried cleanly, so the
// step before the first raise is one the link carries.
TEST_F(LiveMediaTest, ModerateCutStepsDownSoonAndSettlesOnAStepTheLinkCarries) {
  startHost("moderate");
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 1; }, supporttest::kMediaLimit));
  std::vector<int> steps = {bitrate()};
  std::optional<double> firstStepAt;
  auto raised = [&] {
    if (bitrate() != steps.back()) {
      steps.push_back(bitrate());
      if (!firstStepAt) firstStepAt = host->keyTime();
    }
    return steps.size() >= 2 && steps.back() > steps[steps.size() - 2];
  };
  double cutAt = foundation::Clock::current();
  proxy.setBytesPerSecond(kModerateBytesPerSecond);
  ASSERT_TRUE(supporttest::waitUntil(raised, kWalkLimit)) << testing::PrintToString(steps);
  // The rule's steps down in order, at least to 250000 (an encoder on a busy
  // machine may need one step more), then one raise to the step above.
  const std::vector<int> ladder = {400000, 350000, 250000, 150000, 50000};
  const std::vector<int> walk(steps.begin(), steps.end() - 1);
  ASSERT_GE(walk.size(), 3u) << testing::PrintToString(steps);
  ASSERT_LE(walk.size(), ladder.size()) << testing::PrintToString(steps);
  EXPECT_TRUE(std::equal(walk.begin(), walk.end(), ladder.begin())) << testing::PrintToString(steps);
  EXPECT_EQ(steps.back(), ladder[walk.size() - 2]) << testing::PrintToString(steps);
  ASSERT_TRUE(firstStepAt);
  EXPECT_LE(*firstStepAt - cutAt, kFirstStepSeconds);
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);
  EXPECT_EQ(hostStates.count(6), 0);
}

TEST_F(LiveMediaTest, CutLinkRestartsAfterTheDelayAndTheViewerPlaysAgain) {
  startHost("cut");
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 1; }, supporttest::kMediaLimit));
  auto viewer = watch("cut");
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->player()->isPlaying(); }, supporttest::kMediaLimit));

  proxy.cut();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(6) >= 1; }, supporttest::kMediaLimit));
  double cutSeen = foundation::Clock::current();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 2; }, supporttest::kMediaLimit));
  EXPECT_GE(foundation::Clock::current() - cutSeen, kRestartDelaySeconds);
  // The viewer lost the stream with the host; the room rebuilds its player.
  ASSERT_TRUE(supporttest::waitUntil([&] { return !viewer->player()->isPlaying(); }, supporttest::kMediaLimit));
  viewer->destory();
  viewer = watch("cut");
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->player()->isPlaying(); }, supporttest::kMediaLimit));
  viewer->destory();

  // A stop within the delay cancels the restart.
  proxy.cut();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(6) >= 2; }, supporttest::kMediaLimit));
  host->stop();
  int connectingBefore = hostStates.count(1);
  bool delayPassed = false;
  foundation::DispatchQueue::main()->asyncAfter(kRestartDelaySeconds * 3, [&] { delayPassed = true; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return delayPassed; }, supporttest::kMediaLimit));
  EXPECT_EQ(hostStates.count(1), connectingBefore);
  EXPECT_FALSE(host->session()->isRunning());
}

TEST_F(LiveMediaTest, EndingTheBroadcastReportsOnlyTheSessionsOwnStates) {
  startHost("end");
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 1; }, supporttest::kMediaLimit));
  host->stop();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(5) == 1; }, supporttest::kMediaLimit));
  host->destory();
  host.reset();
  // Never 10 (the host's stop-on-cellular number) nor any other number of
  // the wrapper's own from the session.
  EXPECT_THAT(hostStates.states(), ElementsAre(-3, 1, 2, 3, 5));
}

}  // namespace
