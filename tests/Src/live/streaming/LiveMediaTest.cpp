// The wrappers over the real player and publishing session, against nginx on
// 127.0.0.1 with the throttling proxy between the publisher and the server.
// Real time: every wait is bounded and ends as soon as its condition holds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Src/live/streaming/PLCameraMyManager.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/live/streaming/LocalStreaming.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/peers/rtmp/ThrottleProxy.h"

namespace {

using mediatest::rtmpServer;
using mediatest::StateRecorder;
using mediatest::streamJSON;
using testing::ElementsAre;

constexpr double kWaitSeconds = 30.0;
constexpr double kRestartDelaySeconds = 0.3;
constexpr double kRaiseHoldSeconds = 1.5;
// One report per second: at 30 frames a second one frame more or less
// cannot cross the raise threshold (28.5).
constexpr double kStatusIntervalSeconds = 1.0;
constexpr std::size_t kThrottledBytesPerSecond = 3000;
// A moderate cut, well above the audio's rate: it carries 250000 bit/s of
// video with the audio, not 350000. (The benchmark measures 50 kB/s with the
// product's timing.)
constexpr std::size_t kModerateBytesPerSecond = 45000;

bool waitFor(const std::function<bool()>& done, double seconds = kWaitSeconds) {
  return foundation::RunLoop::main().runUntil(done, seconds);
}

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

  void startHost(const std::string& title) {
    PLCameraMyManager::Settings settings;
    settings.restartDelaySeconds = kRestartDelaySeconds;
    settings.raiseHoldSeconds = kRaiseHoldSeconds;
    settings.statusIntervalSeconds = kStatusIntervalSeconds;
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
  startHost("ladder");
  ASSERT_TRUE(waitFor([&] { return hostStates.count(2) == 1; }));
  std::vector<int> steps = {bitrate()};
  auto track = [&] {
    if (bitrate() != steps.back()) steps.push_back(bitrate());
  };
  proxy.setBytesPerSecond(kThrottledBytesPerSecond);
  ASSERT_TRUE(waitFor([&] {
    track();
    return steps.back() == 50000;
  }));
  EXPECT_THAT(steps, ElementsAre(400000, 350000, 250000, 150000, 50000));
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);

  proxy.setBytesPerSecond(0);
  // Each raise's own decision time: the clock read here, after the raise,
  // would also count how long a busy machine kept this thread from running
  // and could make two raises look closer together than they were.
  std::vector<double> raisedAt;
  ASSERT_TRUE(waitFor([&] {
    int before = steps.back();
    track();
    if (steps.back() > before) raisedAt.push_back(host->keyTime().value_or(0));
    return raisedAt.size() == 2;
  }));
  EXPECT_THAT(std::vector<int>(steps.end() - 2, steps.end()), ElementsAre(150000, 250000));
  EXPECT_GE(raisedAt[1] - raisedAt[0], kRaiseHoldSeconds);
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);
  EXPECT_EQ(hostStates.count(6), 0);
}

// The publisher walks down one step per report until it reaches a step the
// link carries, without a disconnection; the notice of a poor network
// comes once, with the lowering from 350000.
TEST_F(LiveMediaTest, ModerateCutStepsDownToAStepTheLinkCarries) {
  startHost("moderate");
  ASSERT_TRUE(waitFor([&] { return hostStates.count(2) == 1; }));
  std::vector<int> steps = {bitrate()};
  auto track = [&] {
    if (bitrate() != steps.back()) steps.push_back(bitrate());
  };
  proxy.setBytesPerSecond(kModerateBytesPerSecond);
  ASSERT_TRUE(waitFor([&] {
    track();
    return steps.back() <= 250000;
  })) << testing::PrintToString(steps);
  EXPECT_THAT(steps, ElementsAre(400000, 350000, 250000));
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);
  EXPECT_EQ(hostStates.count(6), 0);
}

TEST_F(LiveMediaTest, CutLinkRestartsAfterTheDelayAndTheViewerPlaysAgain) {
  startHost("cut");
  ASSERT_TRUE(waitFor([&] { return hostStates.count(2) == 1; }));
  auto viewer = watch("cut");
  ASSERT_TRUE(waitFor([&] { return viewer->player()->isPlaying(); }));

  proxy.cut();
  ASSERT_TRUE(waitFor([&] { return hostStates.count(6) >= 1; }));
  double cutSeen = foundation::Clock::current();
  ASSERT_TRUE(waitFor([&] { return hostStates.count(2) == 2; }));
  EXPECT_GE(foundation::Clock::current() - cutSeen, kRestartDelaySeconds);
  // The viewer lost the stream with the host; the room rebuilds its player.
  ASSERT_TRUE(waitFor([&] { return !viewer->player()->isPlaying(); }));
  viewer->destory();
  viewer = watch("cut");
  ASSERT_TRUE(waitFor([&] { return viewer->player()->isPlaying(); }));
  viewer->destory();

  // A stop within the delay cancels the restart.
  proxy.cut();
  ASSERT_TRUE(waitFor([&] { return hostStates.count(6) >= 2; }));
  host->stop();
  int connectingBefore = hostStates.count(1);
  bool delayPassed = false;
  foundation::DispatchQueue::main()->asyncAfter(kRestartDelaySeconds * 3, [&] { delayPassed = true; });
  ASSERT_TRUE(waitFor([&] { return delayPassed; }));
  EXPECT_EQ(hostStates.count(1), connectingBefore);
  EXPECT_FALSE(host->session()->isRunning());
}

TEST_F(LiveMediaTest, EndingTheBroadcastReportsOnlyTheSessionsOwnStates) {
  startHost("end");
  ASSERT_TRUE(waitFor([&] { return hostStates.count(2) == 1; }));
  host->stop();
  ASSERT_TRUE(waitFor([&] { return hostStates.count(5) == 1; }));
  host->destory();
  host.reset();
  // Never 10 (the host's stop-on-cellular number) nor any other number of
  // the wrapper's own from the session.
  EXPECT_THAT(hostStates.states(), ElementsAre(-3, 1, 2, 3, 5));
}

}  // namespace
