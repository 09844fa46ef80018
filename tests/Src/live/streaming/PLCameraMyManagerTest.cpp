// The publisher wrapper's rules on the virtual clock with a fake session.

#include "Src/live/streaming/PLCameraMyManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "Src/core/AFNetGetData.h"
#include "platform/av/AVAudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/support/Wait.h"

namespace {

using mediatest::FakeSession;
using mediatest::ScriptedAlert;
using mediatest::StateRecorder;
using testing::ElementsAre;

// Each test begins with a wrapper whose fake session has already been made and started once. Tests
// then play the link's part by calling `reportStatus` or `disconnect` on the fake, move the
// virtual clock through `env`, and read the outcome from `reloadedBitrates`, `starts`, `stops` and
// the recorded state notifications. Two kinds of time are in play: timers follow the virtual
// clock, while work on the session queue has to be awaited in real time.
class PLCameraMyManagerTest : public testing::Test {
 protected:
  PLCameraMyManagerTest() {
    // One test below ends in the background, where low frame rates change nothing, so the shared
    // application is made active before the wrapper exists.
    uikit::UIApplication::sharedApplication().becomeActive();
    PLCameraMyManager::Settings settings;
    settings.makeSession = [this](const av::VideoCaptureConfiguration&, const av::AudioCaptureConfiguration&,
                                  av::VideoStreamingConfigurationPtr video, const av::AudioStreamingConfiguration&,
                                  const av::LiveStream& stream, av::VideoOrientation) {
      // Written before the lock is taken, so the constructor's locked look at `session` also makes
      // this value visible to the main thread.
      streamJSON = stream.json();
      auto made = std::make_shared<FakeSession>(video);
      // Made on the session queue while the main thread waits for it.
      std::lock_guard lock(sessionMutex);
      session = made;
      return made;
    };
    settings.presentAlert = alert.presenter();
    foundation::Value stream;
    stream.setObject("z1.live.host", "id");
    manager = PLCameraMyManager::initWithStreamDic(stream, parent, settings);
    // Runs what the setup queued on the main loop. The wait after it covers the session queue,
    // which the virtual clock does not drive, and the second run picks up whatever that queue
    // posted back meanwhile.
    env.runUntilIdle();
    // The session queue made the session; the main queue started it.
    supporttest::waitUntil(
        [&] {
          // The pointer may still be empty or be in the middle of being set by the session queue,
          // so it is looked at under the mutex. Once this wait has seen the session, the tests
          // read `session` without locking.
          std::lock_guard lock(sessionMutex);
          return session && session->starts == 1;
        });
    env.runUntilIdle();
  }

  ~PLCameraMyManagerTest() override {
    // The destruction test calls `destory` itself, so the wrapper gets a second call from here and
    // has to bear it.
    if (manager) manager->destory();
  }

  // Reads the configuration the fake session currently holds, so it shows the step that reached
  // the session and not just the one the wrapper has in mind.
  int bitrate() const { return session->video->averageVideoBitRate; }
  // Starts and stops reach the session on the wrapper's session queue.
  bool waitForStarts(int starts) {
    return supporttest::waitUntil([&] { return session->starts == starts; });
  }

  // Members go in reverse order of declaration. The wrapper is released first, while the session,
  // the mutex, the alert and the recorder that its callbacks use still exist, and the environment
  // with its clock goes last. Keep `env` at the top and `manager` at the bottom.
  supporttest::TestEnvironment env;
  StateRecorder states{PLCameraMyManager::kSessionStateNotification, PLCameraManagerSessionStateKey};
  ScriptedAlert alert;
  std::shared_ptr<uikit::UIView> parent = std::make_shared<uikit::UIView>();
  std::mutex sessionMutex;
  std::shared_ptr<FakeSession> session;
  foundation::Value streamJSON;
  std::shared_ptr<PLCameraMyManager> manager;
};

TEST_F(PLCameraMyManagerTest, SetsUpTheSessionAtTheStartingStep) {
  ASSERT_TRUE(session);
  EXPECT_EQ(states.states(), std::vector<int>{PLCameraMyManager::kStateInitialising});
  EXPECT_EQ(bitrate(), 400000);
  // Index 4 is the 400000 step: 50000, 150000, 250000, 350000, 400000. The pointers are compared,
  // so the session works with the very object that stands in the array.
  EXPECT_EQ(session->video, manager->videoQualityArray()[4]);
  EXPECT_EQ(streamJSON["id"].stringValue(), "z1.live.host");
  EXPECT_TRUE(session->beautifyOn);
  EXPECT_DOUBLE_EQ(session->beautify, 0.9);
  EXPECT_DOUBLE_EQ(session->whiten, 0.4);
  EXPECT_DOUBLE_EQ(session->redden, 0.5);
  EXPECT_EQ(parent->subviews().size(), 1u);
  std::vector<int> ladder;
  for (const auto& step : manager->videoQualityArray()) {
    ladder.push_back(step->averageVideoBitRate);
    EXPECT_EQ(step->width, 540);
    EXPECT_EQ(step->height, 960);
    EXPECT_EQ(step->expectedSourceVideoFrameRate, 30);
    EXPECT_EQ(step->videoMaxKeyframeInterval, 90);
  }
  // The steps are 100000 apart up to 350000 and 50000 apart from there on. The bitrates expected
  // in the other tests are neighbours in this list.
  EXPECT_THAT(ladder, ElementsAre(50000, 150000, 250000, 350000, 400000, 450000, 500000, 550000, 600000, 650000,
                                  700000, 750000));
}

TEST_F(PLCameraMyManagerTest, LowFrameRateWalksDownAndWarnsOnceAtTheSecondStep) {
  // Six low reports give only four lowerings, from index 4 down to 0; the last two find no lower
  // step and reload nothing. The clock stands still throughout, so lowering needs no hold, not
  // even on the first report.
  for (int report = 0; report < 6; ++report) session->reportStatus(3);
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(350000, 250000, 150000, 50000));
  EXPECT_EQ(states.count(PLCameraMyManager::kStatePoorNetwork), 1);
  // Posted by the second lowering, the first that starts from index 3.
  session->reloadedBitrates.clear();
  // One raise from the bottom lands on index 1, which shows that the surplus reports did not push
  // the index below 0. A direct call also raises at once, without waiting for the hold.
  manager->higherQuality();
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(150000));
}

TEST_F(PLCameraMyManagerTest, PoorNetworkNoticeComesWithTheSecondLowering) {
  // This report goes from index 4 to 3 and stays silent; the next goes from 3 to 2 and posts the
  // notice.
  session->reportStatus(3);
  EXPECT_EQ(states.count(PLCameraMyManager::kStatePoorNetwork), 0);
  session->reportStatus(3);
  EXPECT_EQ(states.count(PLCameraMyManager::kStatePoorNetwork), 1);
}

TEST_F(PLCameraMyManagerTest, RaisesAtMostOnceEveryHoldAndStopsAtTheTop) {
  session->reportStatus(29);  // first report: sets the key time only
  EXPECT_TRUE(session->reloadedBitrates.empty());
  // The loop sends 67 reports over 201 virtual seconds. Seven raises at 12 s each take 84 s, so
  // the remaining reports check that nothing is reloaded at the top step.
  for (int second = 0; second < 200; second += 3) {
    env.advance(3);
    session->reportStatus(29);
  }
  EXPECT_EQ(bitrate(), 750000);
  // One raise per 12 s (the first report after the 10 s hold), seven in all.
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000, 500000, 550000, 600000, 650000, 700000, 750000));
}

TEST_F(PLCameraMyManagerTest, RaiseWaitsForTheHoldAfterTheFirstReport) {
  session->reportStatus(29);
  // 9 s lies inside the 10 s hold; the further 1.5 s below makes 10.5 s and lets the raise
  // through.
  env.advance(9);
  session->reportStatus(29);
  EXPECT_TRUE(session->reloadedBitrates.empty());
  env.advance(1.5);
  session->reportStatus(29);
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000));
}

// A link that struggled during the hold has not carried the rate cleanly:
// the hold starts again from the last report short of the raise threshold.
TEST_F(PLCameraMyManagerTest, RaiseWaitsUntilTheHoldWasCarriedCleanly) {
  session->reportStatus(29);
  env.advance(9);
  // 20 frames a second is too many to lower the step and too few to count as clean, so its only
  // effect is to start the hold again.
  session->reportStatus(20);
  env.advance(3);
  session->reportStatus(29);  // 12 s after the first report, 3 s after trouble
  EXPECT_TRUE(session->reloadedBitrates.empty());
  // Now 18 s after the first report but only 9 s after the trouble, so a hold counted from the
  // first report would wrongly raise here.
  env.advance(6);
  session->reportStatus(29);
  EXPECT_TRUE(session->reloadedBitrates.empty());
  env.advance(1.5);
  session->reportStatus(29);  // 10.5 s after the trouble
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000));
}

// A link that lately showed, while full, that it carries less than the next
// step takes no raise, however clean the reports; once it carries the next
// step, or the limit is forgotten, the raise comes.
TEST_F(PLCameraMyManagerTest, RaiseNeverPassesTheLimitTheLinkLatelyShowed) {
  // The second argument is the rate the link was seen to carry. The next step needs 450000, so
  // 420000 holds the raise back through 30 s of clean reports, three times the hold.
  session->reportStatus(29, 420000);
  for (int second = 0; second < 30; second += 3) {
    env.advance(3);
    session->reportStatus(29, 420000);
  }
  EXPECT_TRUE(session->reloadedBitrates.empty());
  env.advance(3);
  // 460000 covers the 450000 step. The hold ran out long ago, so the raise comes with this very
  // report.
  session->reportStatus(29, 460000);
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000));
  // 12 s is enough for another raise by time alone, but the next step is 500000 and the link has
  // shown only 460000.
  for (int second = 0; second < 12; second += 3) {
    env.advance(3);
    session->reportStatus(29, 460000);
  }
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000));
  env.advance(3);
  // This report names no rate, and the raise to 500000 that the earlier figure held back now goes
  // through.
  session->reportStatus(29);
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(450000, 500000));
}

TEST_F(PLCameraMyManagerTest, MiddleFrameRateChangesNothing) {
  for (double fps : {10.0, 6.0, 28.4}) {
    // Twenty seconds pass before each report, twice the hold, so it is the frame rates themselves
    // that keep the step. 6 lies just above the low range and 28.4 just below the raise threshold.
    env.advance(20);
    session->reportStatus(fps);
  }
  EXPECT_TRUE(session->reloadedBitrates.empty());
}

TEST_F(PLCameraMyManagerTest, LowFrameRateInTheBackgroundChangesNoStepNorKeyTime) {
  session->reportStatus(3);  // sets the key time and lowers
  // The report above has set the key time, so the optional holds a value here.
  double keyTime = *manager->keyTime();
  uikit::UIApplication::sharedApplication().enterBackground();
  // Moves the clock on, so that a key time written by the background report would differ from the
  // saved one.
  env.advance(5);
  session->reportStatus(3);
  EXPECT_THAT(session->reloadedBitrates, ElementsAre(350000));
  EXPECT_DOUBLE_EQ(*manager->keyTime(), keyTime);
}

TEST_F(PLCameraMyManagerTest, DisconnectionRestartsAfterTheDelayUnlessStopped) {
  session->disconnect();
  EXPECT_EQ(states.states().back(), static_cast<int>(av::StreamState::Error));
  // The restart is due about 2 s after the disconnection: 1.9 s is too early, and another 0.2 s
  // passes it.
  env.advance(1.9);
  EXPECT_EQ(session->starts, 1);
  env.advance(0.2);
  EXPECT_TRUE(waitForStarts(2));
  // Every disconnection schedules one restart.
  session->disconnect();
  env.advance(2.1);
  EXPECT_TRUE(waitForStarts(3));
  // A stop within the delay prevents it.
  session->disconnect();
  env.advance(1);
  manager->stop();
  // The stop came 1 s into the delay; 5 s more goes well past the moment when the restart would
  // have run.
  env.advance(5);
  supporttest::waitUntil([&] { return session->stops == 1; });
  EXPECT_EQ(session->starts, 3);
}

TEST_F(PLCameraMyManagerTest, DisconnectionReportedAfterStopRestartsNothing) {
  manager->stop();
  // The disconnection is sent only after the stop has reached the session. No restart is pending
  // at the stop, so cancelling a timer there would not be enough: the wrapper has to know that it
  // was stopped when the report arrives.
  supporttest::waitUntil([&] { return session->stops == 1; });
  session->disconnect();
  env.advance(5);
  EXPECT_EQ(session->starts, 1);
}

TEST_F(PLCameraMyManagerTest, StartAndStopClearTheKeyTime) {
  session->reportStatus(29);
  EXPECT_TRUE(manager->keyTime().has_value());
  manager->stop();
  EXPECT_FALSE(manager->keyTime().has_value());
  // Sets the key time again, since the stop has cleared it; without this the check after the start
  // would pass whatever the start did.
  session->reportStatus(29);
  manager->startSessionAndIsSecondTry(true);
  EXPECT_FALSE(manager->keyTime().has_value());
}

TEST_F(PLCameraMyManagerTest, CellularAlertOnlyWhilePublishingAndItsStop) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Types 2 and 0 ask nothing, whereas type 1 is the one that brings the question below.
  center.postNotificationName(AFNetGetData::kNetworkTypeChangeNotification, 2);
  center.postNotificationName(AFNetGetData::kNetworkTypeChangeNotification, 0);
  env.runUntilIdle();
  EXPECT_TRUE(alert.questions->empty());
  // Type 1 alone is not enough: while the session is not running it asks nothing either.
  session->running = false;
  center.postNotificationName(AFNetGetData::kNetworkTypeChangeNotification, 1);
  env.runUntilIdle();
  EXPECT_TRUE(alert.questions->empty());
  session->running = true;
  center.postNotificationName(AFNetGetData::kNetworkTypeChangeNotification, 1);
  env.runUntilIdle();
  ASSERT_EQ(alert.questions->size(), 1u);
  EXPECT_EQ(alert.questions->at(0).title, "您当前正在使用移动网络，继续直播将消耗流量");
  EXPECT_EQ(alert.questions->at(0).cancel, "停止直播");
  EXPECT_EQ(alert.questions->at(0).other, "继续直播");
  // Button 1 is the other button, which goes on with the broadcast; button 0 is the cancel button,
  // which stops it. The scripted question can be answered twice, so both are tried on the same
  // one.
  alert.questions->at(0).tapped(1);
  EXPECT_EQ(states.count(PLCameraMyManager::kStateStoppedOnCellular), 0);
  alert.questions->at(0).tapped(0);
  supporttest::waitUntil([&] { return session->stops == 1; });
  EXPECT_EQ(states.states().back(), PLCameraMyManager::kStateStoppedOnCellular);
}

TEST_F(PLCameraMyManagerTest, BackgroundAndBackPostElevenThenTwelve) {
  auto& app = uikit::UIApplication::sharedApplication();
  // The fixture has already made the application active, so this repeated call must not post a
  // foreground state.
  app.becomeActive();
  EXPECT_EQ(states.count(PLCameraMyManager::kStateForeground), 0);
  app.enterBackground();
  app.becomeActive();
  auto all = states.states();
  // Only the last two entries are compared, because the initialising state from the setup stands
  // before them.
  EXPECT_THAT(std::vector<int>(all.end() - 2, all.end()), ElementsAre(11, 12));
}

TEST_F(PLCameraMyManagerTest, AudioInterruptionBeginningPostsFourAndItsEndReactivatesTheSession) {
  auto& audio = av::AVAudioSession::sharedInstance();
  foundation::Value began;
  began.setObject(1, AVAudioSessionInterruptionTypeKey);
  foundation::Value ended;
  ended.setObject(0, AVAudioSessionInterruptionTypeKey);
  foundation::NotificationCenter::defaultCenter().postNotificationName(AVAudioSessionInterruptionNotification, {}, began);
  // Without an inactive session at this point, the check after the interruption's end would prove
  // nothing.
  EXPECT_FALSE(audio.isActive());
  foundation::NotificationCenter::defaultCenter().postNotificationName(AVAudioSessionInterruptionNotification, {}, ended);
  // Counted after both notifications, so the end must not post the interrupted state a second
  // time.
  EXPECT_EQ(states.count(PLCameraMyManager::kStateAudioInterrupted), 1);
  EXPECT_TRUE(audio.isActive());
}

TEST_F(PLCameraMyManagerTest, DestroyStopsDestroysAndSilencesEverything) {
  // Switched on by hand so that its being off after `destory` is a visible effect.
  uikit::UIApplication::sharedApplication().setIdleTimerDisabled(true);
  // Leaves a restart pending, which `destory` has to cancel.
  session->disconnect();
  manager->destory();
  EXPECT_TRUE(session->destroyed);
  EXPECT_EQ(session->delegate.lock(), nullptr);
  EXPECT_EQ(manager->session(), nullptr);
  EXPECT_FALSE(uikit::UIApplication::sharedApplication().isIdleTimerDisabled());
  // The count is taken after `destory`, whose own notifications are therefore allowed. The 5 s
  // that follow outlast the restart delay, and the cellular notification would bring a question if
  // the wrapper still listened.
  std::size_t seen = states.entries().size();
  env.advance(5);
  foundation::NotificationCenter::defaultCenter().postNotificationName(AFNetGetData::kNetworkTypeChangeNotification, 1);
  env.runUntilIdle();
  EXPECT_EQ(session->starts, 1);
  EXPECT_EQ(states.entries().size(), seen);
  EXPECT_TRUE(alert.questions->empty());
}

}  // namespace
