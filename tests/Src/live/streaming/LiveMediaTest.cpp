// The wrappers over the real player and publishing session, against nginx on
// 127.0.0.1 with the throttling proxy between the publisher and the server.
// Real time: every wait is bounded and ends as soon as its condition holds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Src/live/streaming/PLCameraMyManager.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include <algorithm>
#include <mutex>
#include <optional>
#include "platform/av/MediaTunables.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/live/streaming/LocalStreaming.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/peers/rtmp/StreamWatcher.h"
#include "tests/peers/rtmp/ThrottleProxy.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace {

using mediatest::rtmpServer;
using mediatest::StateRecorder;
using mediatest::streamJSON;
using testing::ElementsAre;

constexpr double kRestartDelaySeconds = 0.3;
constexpr double kRaiseHoldSeconds = 1.5;
// How long the session remembers the limit a full link showed, where a test
// walks back up after the link is set free.
constexpr double kShortLinkMemorySeconds = 2.0;
// The camera's rate and the interval of the status reports the rule judges,
// the rule's raise hold and the session's memory of a link's limit.
struct Pace {
  int cameraFramesPerSecond;
  double statusIntervalSeconds;
  double raiseHoldSeconds = kRaiseHoldSeconds;
  double linkMemorySeconds = kShortLinkMemorySeconds;
};
// Ten pictures a second: a camera a heavily loaded machine keeps at its rate
// (at 30 the sanitised encoder fell behind and reports short of the raise
// threshold held raises off). Reports every 3 s, as the product's, so 30
// frames each: one frame more or less cannot cross the raise threshold
// (28.5 of 30) nor the lowering one. A link that carries a little less than
// the rate shows only over a window this long, as the socket buffers fill.
constexpr Pace kProductPace{10, 3.0};
// The product's reports, raise hold and memory, with a camera fast enough
// that its thinned frames lie under half a second apart (one in eight
// slots): without the product's hold the rule would raise on the reports
// that come before the path's buffers fill.
constexpr Pace kCutPace{20, 3.0, 10.0, av::kLinkMemorySeconds};
constexpr std::size_t kThrottledBytesPerSecond = 3000;
// A moderate cut, well above the audio's rate: it carries 150000 bit/s of
// video with the audio, not 250000. Far enough below the starting step's
// stream that the path's buffers fill within seconds.
constexpr std::size_t kModerateBytesPerSecond = 40000;
constexpr int kAudioBitrate = 64000;
// How long the moderate cut lasts: the path's buffers fill, the walk down
// and a whole raise hold at the step reached.
constexpr double kCutSeconds = 26.0;
// Longest from a moderate cut to the first step down.
constexpr double kFirstStepSeconds = 10.0;
// Longest jump in stream time a viewer may see.
constexpr double kLongestHoleSeconds = 0.5;

// The capture slots a busy machine kept the host's camera from, as its
// session tells them on the capture thread.
class MissedSlots {
 public:
  av::MissedSlotsObserver observer() {
    return [this](std::int64_t first, std::int64_t count) {
      std::lock_guard lock(mutex_);
      missed_.emplace_back(first, first + count);
    };
  }

  // The stream time they cover, stamped as the encoder stamps a slot.
  std::vector<peers::StreamWatcher::Span> streamTime(int framesPerSecond) const {
    auto milliseconds = [&](std::int64_t slot) { return static_cast<std::uint32_t>(slot * 1000 / framesPerSecond); };
    std::lock_guard lock(mutex_);
    std::vector<peers::StreamWatcher::Span> spans;
    for (auto [first, end] : missed_) spans.push_back({milliseconds(first), milliseconds(end)});
    return spans;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::int64_t, std::int64_t>> missed_;
};

class LiveMediaTest : public testing::Test {
 protected:
  LiveMediaTest() {
    uikit::UIApplication::sharedApplication().becomeActive();
    EXPECT_TRUE(proxy.start());
  }
  ~LiveMediaTest() override {
    if (host) host->destory();
  }

  void startHost(const std::string& title, Pace pace = kProductPace) {
    PLCameraMyManager::Settings settings;
    settings.restartDelaySeconds = kRestartDelaySeconds;
    settings.raiseHoldSeconds = pace.raiseHoldSeconds;
    settings.linkMemorySeconds = pace.linkMemorySeconds;
    settings.statusIntervalSeconds = pace.statusIntervalSeconds;
    settings.cameraFramesPerSecond = pace.cameraFramesPerSecond;
    settings.cameraSlotsMissed = cameraMissed.observer();
    host = PLCameraMyManager::initWithStreamDic(streamJSON(proxy.port(), title), parent, settings);
  }

  int bitrate() const {
    auto session = host->session();
    auto configuration = session ? session->videoStreamingConfiguration() : nullptr;
    return configuration ? configuration->averageVideoBitRate : 0;
  }

  std::shared_ptr<PLPlayerManager> watch(const std::string& title) {
    PLPlayerManager::Settings settings;
    settings.timeoutIntervalForMediaPackets = supporttest::kMediaTimeoutSeconds;
    return PLPlayerManager::initWithURL(rtmpServer().streamUrl(title), std::make_shared<uikit::UIView>(), settings);
  }

  // First, so the recorders below listen on the environment's center.
  supporttest::TestEnvironment env{supporttest::TestEnvironment::Time::Real};
  peers::ThrottleProxy proxy{rtmpServer().port()};
  StateRecorder hostStates{PLCameraMyManager::kSessionStateNotification, PLCameraManagerSessionStateKey};
  StateRecorder viewerStates{PLPlayerManager::kPlayerStateNotification, PLPlayerManagerPlayerStateKey,
                             PLPlayerManagerPlayerStateErrorCode};
  std::shared_ptr<uikit::UIView> parent = std::make_shared<uikit::UIView>();
  MissedSlots cameraMissed;
  std::shared_ptr<PLCameraMyManager> host;
};

// At the product's pace, which every build keeps on a loaded machine: at 20
// pictures a second the sanitised builds fell short of the raise threshold
// and never raised again.
TEST_F(LiveMediaTest, SlowLinkLowersStepByStepAndRecoveryRaisesAfterTheHold) {
  startHost("ladder");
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
  // and could make two raises look closer together than they were. A raise
  // needs the link's full rate, which the camera and encoder reach only
  // once a busy machine (two cores, a web page's processes beside) lets
  // them: a bulk wait.
  std::vector<double> raisedAt;
  ASSERT_TRUE(supporttest::waitUntil([&] {
    int before = steps.back();
    track();
    if (steps.back() > before) raisedAt.push_back(host->keyTime().value_or(0));
    return raisedAt.size() == 2;
  }, supporttest::kBulkLimit)) << "steps " << testing::PrintToString(steps);
  EXPECT_THAT(std::vector<int>(steps.end() - 2, steps.end()), ElementsAre(150000, 250000));
  EXPECT_GE(raisedAt[1] - raisedAt[0], kRaiseHoldSeconds);
  EXPECT_EQ(hostStates.count(PLCameraMyManager::kStatePoorNetwork), 1);
  EXPECT_EQ(hostStates.count(6), 0);
}

// Under a moderate cut, behind a path that buffers as a real one does, the
// publisher steps down soon after the path's buffers fill, walks down one
// step per report to a step whose video and audio the link carries and
// holds it: no raise while the cut lasts, though the hold passes. A viewer
// sees a lower frame rate for a while, never a jump in stream time (but
// across slots a loaded machine kept the camera from: it took nothing there
// for the publisher to leave out), and a key frame as soon as the stream has
// gone on kMaxKeyFrameSpacingSeconds without one (the room's 3 s wait for
// one allows for delivering it), counted in the stream's own time: a loaded
// machine that keeps the camera from a few pictures delays the key frame
// with the pictures, not in the stream. The link is never lost, and the
// notice of a poor network comes once, with the lowering from 350000.
TEST_F(LiveMediaTest, ModerateCutStepsDownSoonHoldsAStepTheLinkCarriesAndLeavesNoHoles) {
  startHost("moderate", kCutPace);
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 1; }, supporttest::kMediaLimit));
  peers::StreamWatcher viewer(rtmpServer().streamUrl("moderate"), supporttest::inSeconds(supporttest::kMediaLimit));
  ASSERT_TRUE(viewer.nextKeyFrame());
  std::vector<int> steps = {bitrate()};
  std::optional<double> firstStepAt;
  auto track = [&] {
    if (bitrate() == steps.back()) return;
    steps.push_back(bitrate());
    if (!firstStepAt) firstStepAt = host->keyTime();
  };
  double cutAt = foundation::Clock::monotonic();
  auto cut = std::chrono::steady_clock::now();
  proxy.setBytesPerSecond(kModerateBytesPerSecond);
  bool over = false;
  foundation::DispatchQueue::main()->asyncAfter(kCutSeconds, [&] { over = true; });
  ASSERT_TRUE(supporttest::waitUntil([&] {
    track();
    return over;
  }, supporttest::kMediaLimit));
  auto end = std::chrono::steady_clock::now();
  const std::vector<int> ladder = {400000, 350000, 250000, 150000, 50000};
  ASSERT_GE(steps.size(), 3u) << testing::PrintToString(steps);
  ASSERT_LE(steps.size(), ladder.size()) << testing::PrintToString(steps);
  EXPECT_TRUE(std::equal(steps.begin(), steps.end(), ladder.begin())) << testing::PrintToString(steps);
  EXPECT_LE(steps.back() + kAudioBitrate, kModerateBytesPerSecond * 8);
  ASSERT_TRUE(firstStepAt);
  EXPECT_LE(*firstStepAt - cutAt, kFirstStepSeconds);
  auto frames = viewer.frames();
  EXPECT_LE(peers::StreamWatcher::longestStreamHole(frames, cut, end,
                                                    cameraMissed.streamTime(kCutPace.cameraFramesPerSecond)),
            kLongestHoleSeconds);
  EXPECT_LT(peers::StreamWatcher::longestRunWithoutKeyFrame(frames, cut, end), av::kMaxKeyFrameSpacingSeconds);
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
  double cutSeen = foundation::Clock::monotonic();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) == 2; }, supporttest::kMediaLimit));
  EXPECT_GE(foundation::Clock::monotonic() - cutSeen, kRestartDelaySeconds);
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
