// The player wrapper on the virtual clock with a fake player.

#include "Src/live/streaming/PLPlayerManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Src/core/AFNetGetData.h"
#include "platform/av/AVAudioSession.h"
#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/live/streaming/MediaFakes.h"

namespace {

using mediatest::FakePlayer;
using mediatest::ScriptedAlert;
using mediatest::StateRecorder;

// The fake player stands in for the real one and is made during `initWithURL`, on the calling
// thread, so unlike the publisher's fixture nothing has to be awaited. The constructor
// deliberately leaves the loop unrun: the first play is still queued when a test begins, and tests
// that count plays run the loop first.
class PLPlayerManagerTest : public testing::Test {
 protected:
  PLPlayerManagerTest() {
    PLPlayerManager::Settings settings;
    settings.makePlayer = [this](const std::string& url, const av::PlayerOptions& options) {
      player = std::make_shared<FakePlayer>();
      // The address and options are kept as the wrapper passed them, for the setup test to
      // compare.
      player->address = url;
      player->options = options;
      return player;
    };
    settings.presentAlert = alert.presenter();
    manager = PLPlayerManager::initWithURL("rtmp://live.example/hub/room", parent, settings);
  }
  ~PLPlayerManagerTest() override {
    if (manager) manager->destory();
  }

  // Posts the change and runs the loop so that a question can appear. Running the loop also
  // carries out the first play if it is still queued.
  void switchNetwork(int type) {
    foundation::NotificationCenter::defaultCenter().postNotificationName(AFNetGetData::kNetworkTypeChangeNotification,
                                                                         type);
    env.runUntilIdle();
  }

  supporttest::TestEnvironment env;
  // The third key makes the recorder keep the error code as well, which stays empty when a
  // notification carries none.
  StateRecorder states{PLPlayerManager::kPlayerStateNotification, PLPlayerManagerPlayerStateKey,
                       PLPlayerManagerPlayerStateErrorCode};
  ScriptedAlert alert;
  std::shared_ptr<uikit::UIView> parent = std::make_shared<uikit::UIView>();
  std::shared_ptr<FakePlayer> player;
  std::shared_ptr<PLPlayerManager> manager;
};

TEST_F(PLPlayerManagerTest, SetsUpThePlayerAndPlaysOnTheNextTurn) {
  ASSERT_TRUE(player);
  EXPECT_EQ(player->address, "rtmp://live.example/hub/room");
  EXPECT_DOUBLE_EQ(player->options.timeoutIntervalForMediaPackets, 10);
  EXPECT_DOUBLE_EQ(player->options.maxL1BufferDuration, 2000);
  EXPECT_DOUBLE_EQ(player->options.maxL2BufferDuration, 2000);
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().isIdleTimerDisabled());
  // The room's sound plays with the silent switch on.
  EXPECT_EQ(av::AVAudioSession::sharedInstance().category(), av::AVAudioSessionCategory::Playback);
  ASSERT_EQ(parent->subviews().size(), 1u);
  EXPECT_EQ(parent->subviews()[0], player->view);
  // Setup only queues the play; it reaches the player when the loop runs.
  EXPECT_EQ(player->plays, 0);
  env.runUntilIdle();
  EXPECT_EQ(player->plays, 1);
}

TEST_F(PLPlayerManagerTest, StatusChangesCarryOnlyTheState) {
  player->report(av::PlayerStatus::Preparing);
  player->report(av::PlayerStatus::Caching);
  player->report(av::PlayerStatus::Playing);
  auto entries = states.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(states.states(), (std::vector<int>{1, 3, 4}));
  for (const auto& entry : entries) {
    EXPECT_FALSE(entry.errorCode.has_value());
    // The notification's sender is the player itself, not the wrapper.
    EXPECT_EQ(entry.sender, player.get());
  }
}

TEST_F(PLPlayerManagerTest, StopWithAnErrorCarriesStateAndCode) {
  // A failure gives a single notification that holds both the state and the code, not one for
  // each.
  player->fail(av::LivePlayer::kErrorStreamNotOnline);
  auto entries = states.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].state, 7);
  EXPECT_EQ(entries[0].errorCode, -1014);
}

TEST_F(PLPlayerManagerTest, CellularWhilePlayingAsksEveryTime) {
  // Cellular, but the player has not reported playing, so no question comes. The same type asks
  // once it has.
  switchNetwork(1);  // not playing yet
  player->report(av::PlayerStatus::Playing);
  switchNetwork(2);
  switchNetwork(0);
  EXPECT_TRUE(alert.questions->empty());
  switchNetwork(1);
  // The first question is still unanswered when the second change arrives, and it asks again all
  // the same.
  switchNetwork(1);
  ASSERT_EQ(alert.questions->size(), 2u);
  EXPECT_EQ(alert.questions->at(0).title, "您当前正在使用移动网络，继续播放将消耗流量");
  EXPECT_EQ(alert.questions->at(0).cancel, "停止播放");
  EXPECT_EQ(alert.questions->at(0).other, "继续播放");
  // Button 1 goes on playing, so the player must not be stopped; button 0 is tried in the next
  // test.
  alert.questions->at(0).tapped(1);
  EXPECT_EQ(player->stops, 0);
}

TEST_F(PLPlayerManagerTest, StopPlayingPostsOneMinusOneWithoutCode) {
  player->report(av::PlayerStatus::Playing);
  switchNetwork(1);
  ASSERT_EQ(alert.questions->size(), 1u);
  // The playing report has already been recorded, so the tap is judged by what it adds: exactly
  // one entry.
  std::size_t before = states.entries().size();
  alert.questions->at(0).tapped(0);
  EXPECT_EQ(player->stops, 1);
  auto entries = states.entries();
  ASSERT_EQ(entries.size(), before + 1);
  EXPECT_EQ(entries.back().state, -1);
  EXPECT_FALSE(entries.back().errorCode.has_value());
}

TEST_F(PLPlayerManagerTest, DestroyEndsEverything) {
  // Lets the first play happen, which makes the later count of 1 mean that the delayed play never
  // came.
  env.runUntilIdle();
  // Leaves a play pending for `destory` to cancel; the 2 s below go past its 1 s delay.
  manager->playAfterDelay(1.0);
  manager->destory();
  EXPECT_EQ(player->stops, 1);
  EXPECT_EQ(player->delegate.lock(), nullptr);
  EXPECT_EQ(manager->player(), nullptr);
  EXPECT_FALSE(uikit::UIApplication::sharedApplication().isIdleTimerDisabled());
  env.advance(2);
  EXPECT_EQ(player->plays, 1);
  // Sets the fake's status directly, without a report, so that a wrapper still listening to the
  // network would find it playing and ask.
  player->current = av::PlayerStatus::Playing;
  switchNetwork(1);
  // With the delegate cleared, this report has nobody to reach and records no state.
  player->report(av::PlayerStatus::Playing);
  EXPECT_TRUE(alert.questions->empty());
  EXPECT_TRUE(states.entries().empty());
}

TEST_F(PLPlayerManagerTest, PlayAfterDelayPlaysAgain) {
  env.runUntilIdle();
  manager->stop();
  manager->playAfterDelay(1.0);
  // 0.9 s falls short of the 1 s delay, and the next 0.2 s passes it. The count starts at 1 from
  // the play at setup.
  env.advance(0.9);
  EXPECT_EQ(player->plays, 1);
  env.advance(0.2);
  EXPECT_EQ(player->plays, 2);
}

}  // namespace
