// The voice player over chat rows of real engine messages: alice sends bob
// AMR voice clips through the local messaging server, bob's rows play them
// into the null audio sink on the virtual clock.
#include "Src/media/VQReadManager.h"

#include <gtest/gtest.h>

#include "Src/live/session/MessageModelVoiceRow.h"
#include "Src/ui/PopNewView.h"
#include "engine/client/VQConversation.h"
#include "engine/client/VQMessageBody.h"
#include "platform/av/AudioDeviceManager.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/media/BareAppDelegate.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/platform/av/AmrFile.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

// Fifty frames to the second make each frame 20 ms, so a clip of 2 seconds is written as 100
// frames.
constexpr int kFramesPerSecond = 50;

// An empty table's data, counting the redraws that read it.
class CountingRows : public uikit::UITableViewDataSource {
 public:
  // The count goes up whenever the table asks for its rows. Answering 0 means there are no cells
  // to build, so the tests need none.
  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override {
    ++reloads;
    return 0;
  }
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override {
    return nullptr;
  }
  int reloads = 0;
};

// Sets up alice as sender and bob as receiver, with the player on bob's client. received() gives a
// downloaded clip as a row, tap() plays or stops it, and the tests then move the virtual clock and
// look at the row's mark, the audio device and the redraw count.
class VoicePlayerTest : public ClientEnvironment {
 protected:
  void SetUp() override {
    ClientEnvironment::SetUp();
    uikit::UIApplication::sharedApplication().start([] { return std::make_shared<mediatest::BareAppDelegate>(); });
    alice_ = &loggedIn("alice");
    bob_ = &loggedIn("bob");
    recorder_ = std::make_shared<Recorder>();
    bob_->client->chatManager()->addDelegate(recorder_);
    player_ = std::make_shared<VQReadManager>(bob_->client);
    table_ = std::make_shared<uikit::UITableView>(uikit::CGRectMake(0, 0, 320, 480));
    table_->setDataSource(rows_);
  }
  void TearDown() override {
    // The player was built on bob's client, so it is released before the environment takes the
    // clients down.
    player_.reset();
    ClientEnvironment::TearDown();
  }
  static av::AudioDeviceManager& device() { return av::AudioDeviceManager::sharedInstance(); }

  // A clip of `seconds` sent by alice; the message as alice keeps it.
  VQMessagePtr send(int seconds) {
    // The counter gives each clip its own file, so a second clip in a test does not overwrite the
    // first.
    const std::string path = environment_.home() + "/clip" + std::to_string(++clips_) + ".amr";
    amrtest::writeToneFile(path, seconds * kFramesPerSecond);
    auto body = std::make_shared<VQVoiceMessageBody>(path, "clip.amr");
    // The duration is set by hand to match the frames written, since the body is given only a path
    // and a name.
    body->setDuration(seconds);
    auto message = std::make_shared<VQMessage>("bob", "alice", "bob", body, Value());
    auto sent = std::make_shared<Outcome>();  // outlives a late second report
    alice_->client->chatManager()->asyncSendMessage(message, nullptr, sent->completionBlock());
    // EXPECT and not ASSERT, because a fatal check can't be used in a function that returns a
    // value.
    EXPECT_TRUE(supporttest::waitUntil([&] { return sent->isDone(); }));
    return message;
  }
  // A clip of `seconds` that bob received and downloaded, as his row.
  std::shared_ptr<MessageModelVoiceRow> received(int seconds) {
    // Counted before the send, so that with a clip already received the wait ends only when a
    // further one arrives.
    const std::size_t before = recorder_->received().size();
    send(seconds);
    EXPECT_TRUE(supporttest::waitUntil([&] { return recorder_->received().size() > before; }));
    auto message = recorder_->received().back();
    // The engine fetches a received clip by itself.
    auto body = std::dynamic_pointer_cast<VQFileMessageBody>(message->body());
    // Status 1 is the downloaded state. Without this wait a tap could meet the download check and
    // show the toast instead of playing.
    EXPECT_TRUE(supporttest::waitUntil([&] { return body->downloadStatus() == 1; }));
    return std::make_shared<MessageModelVoiceRow>(std::make_shared<MessageModel>(message));
  }
  static std::shared_ptr<VQFileMessageBody> bodyOf(const VoiceMessageRow& row) {
    return std::dynamic_pointer_cast<VQFileMessageBody>(row.message()->body());
  }
  // Runs the work the tap has queued, so the tests can check the outcome straight after.
  void tap(const std::shared_ptr<MessageModelVoiceRow>& row) {
    player_->playVoiceMessageWithMessageModel(row, table_);
    environment_.runUntilIdle();
  }
  static std::string toast() {
    auto view = PopNewView::sharedInstance();
    // The text counts only while the view is on screen, so a dismissed toast reads as empty.
    return view->superview() ? view->message : "";
  }

  // Both pointers refer to clients that loggedIn returned by reference; the fixture does not own
  // them.
  TestClient* alice_ = nullptr;
  TestClient* bob_ = nullptr;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<VQReadManager> player_;
  std::shared_ptr<CountingRows> rows_ = std::make_shared<CountingRows>();
  std::shared_ptr<uikit::UITableView> table_;
  int clips_ = 0;
};

TEST_F(VoicePlayerTest, ClipPlaysForItsDurationThenItsMarkClearsAndTheWatchStops) {
  auto row = received(1);
  ASSERT_EQ(bodyOf(*row)->downloadStatus(), 1);
  tap(row);
  EXPECT_TRUE(row->model()->isMediaPlaying);
  EXPECT_TRUE(device().isPlaying());
  EXPECT_TRUE(device().isProximitySensorEnabled());
  // The count already covers the whole clip right after the tap, 50 frames for one second. How far
  // playback has come therefore shows in isPlaying and the row's mark, not in this number.
  EXPECT_EQ(device().samplesPlayed(), kFramesPerSecond * av::AudioDeviceManager::kAmrSamplesPerFrame);
  EXPECT_EQ(rows_->reloads, 1);
  EXPECT_EQ(player_->currentPlayMessageModel, row);

  // The two steps, 0.99 and 0.02, put the checks just before and just after the end at 1 second.
  // The second redraw comes with that end.
  environment_.advance(0.99);
  EXPECT_TRUE(row->model()->isMediaPlaying);
  environment_.advance(0.02);
  EXPECT_FALSE(row->model()->isMediaPlaying);
  EXPECT_FALSE(device().isProximitySensorEnabled());
  EXPECT_EQ(rows_->reloads, 2);
  // The watch is not stopped by the end of the clip itself, so the test gives it one more interval
  // to find nothing playing.
  environment_.advance(VQReadManager::kWatchIntervalSeconds);
  EXPECT_FALSE(player_->myTimer.isRunning());  // nothing plays: the watch stopped
}

TEST_F(VoicePlayerTest, FirstPlayStoresIsPlayedInTheEngineDatabase) {
  auto row = received(1);
  EXPECT_FALSE(row->model()->isMediaPlayed);
  tap(row);
  EXPECT_TRUE(row->model()->isMediaPlayed);
  EXPECT_TRUE(row->message()->ext()[VQReadManager::kIsPlayedKey].boolValue());
  // Copied while bob is still logged in, as the new session has to find the message by its ids.
  const std::string id = row->message()->messageId();
  const std::string conversationId = row->message()->conversationId();

  // A new session of bob's reads the mark back from the store.
  auto options = bob_->options;
  bob_->client->logout(false);
  // The same options are passed on, so the new client opens the store the first one wrote to.
  TestClient& again = startClient("bob-again", options);
  ASSERT_EQ(again.client->loginWithUsername("bob", kPassword), nullptr);
  auto stored = again.client->chatManager()->getConversation(conversationId, VQConversationTypeChat, true);
  ASSERT_NE(stored, nullptr);
  auto message = stored->loadMessageWithId(id);
  ASSERT_NE(message, nullptr);
  const Value isPlayed = message->ext()[VQReadManager::kIsPlayedKey];
  // The mark must come back from the store as a flag, not as the number 1.
  EXPECT_TRUE(isPlayed.isBool());
  EXPECT_TRUE(isPlayed.boolValue());
  EXPECT_TRUE(MessageModel(message).isMediaPlayed);
}

// Clip a lasts 2 seconds and is cut off at 0.5. The last check falls at about 1.51, before a would
// have ended by itself, so a's cleared mark can only come from being stopped.
TEST_F(VoicePlayerTest, StartingBWhileAPlaysStopsAAndClearsItsMark) {
  auto a = received(2);
  auto b = received(1);
  tap(a);
  environment_.advance(0.5);
  tap(b);
  EXPECT_FALSE(a->model()->isMediaPlaying);
  EXPECT_TRUE(b->model()->isMediaPlaying);
  EXPECT_EQ(player_->currentPlayMessageModel, b);
  environment_.runUntilIdle();  // a's stopped report leaves b alone
  EXPECT_TRUE(b->model()->isMediaPlaying);
  EXPECT_TRUE(device().isProximitySensorEnabled());
  environment_.advance(1.01);
  EXPECT_FALSE(b->model()->isMediaPlaying);
  EXPECT_FALSE(a->model()->isMediaPlaying);
}

TEST_F(VoicePlayerTest, SecondTapStopsAndAThirdPlaysFromTheStart) {
  auto row = received(1);
  tap(row);
  environment_.advance(0.6);
  // A new wrapper around the same model must still count as the row that is playing, so the player
  // can't compare wrappers by address.
  tap(std::make_shared<MessageModelVoiceRow>(row->model()));  // the same row, wrapped anew
  EXPECT_FALSE(row->model()->isMediaPlaying);
  EXPECT_FALSE(device().isPlaying());
  EXPECT_FALSE(device().isProximitySensorEnabled());
  tap(row);
  EXPECT_TRUE(row->model()->isMediaPlaying);
  environment_.advance(0.6);
  EXPECT_TRUE(row->model()->isMediaPlaying);  // a whole second again
  // The steps since the third tap add up to 1.01 seconds. Had playback resumed at 0.6, the clip
  // would have ended 0.4 after the tap and the check before this would fail.
  environment_.advance(0.41);
  EXPECT_FALSE(row->model()->isMediaPlaying);
}

TEST_F(VoicePlayerTest, FailedDownloadShowsTheToastAndDownloadsAgainWithoutPlaying) {
  auto row = received(1);
  const std::string path = bodyOf(*row)->localPath();
  // With the file gone, its presence later proves that a new download took place and not just that
  // the status changed.
  std::remove(path.c_str());
  bodyOf(*row)->setDownloadStatus(VQReadManager::kDownloadFailed);
  tap(row);
  EXPECT_EQ(toast(), VQReadManager::kDownloadingToast);
  EXPECT_FALSE(row->model()->isMediaPlaying);
  EXPECT_FALSE(device().isPlaying());
  ASSERT_TRUE(supporttest::waitUntil([&] { return bodyOf(*row)->downloadStatus() == 1 && foundation::FileManager::fileExistsAtPath(path); }));

  // A download under way gives the same toast as a failed one. The old toast is dismissed first,
  // so the text seen next must come from this tap.
  bodyOf(*row)->setDownloadStatus(VQReadManager::kDownloading);
  PopNewView::sharedInstance()->dismissFromSuperView();
  tap(row);
  EXPECT_EQ(toast(), VQReadManager::kDownloadingToast);
  EXPECT_FALSE(device().isPlaying());

  // Back in the downloaded state it takes another tap to play; the end of the download starts
  // nothing.
  bodyOf(*row)->setDownloadStatus(1);
  tap(row);
  EXPECT_TRUE(device().isPlaying());
}

TEST_F(VoicePlayerTest, OwnClipPlaysWithoutTheDownloadCheck) {
  auto message = send(1);
  // The failed status would bring up the toast on a received clip. Here the row is the sender's
  // own, so the status is passed over and the clip plays.
  std::dynamic_pointer_cast<VQFileMessageBody>(message->body())->setDownloadStatus(VQReadManager::kDownloadFailed);
  auto row = std::make_shared<MessageModelVoiceRow>(std::make_shared<MessageModel>(message));
  ASSERT_TRUE(row->isSender());
  tap(row);
  EXPECT_TRUE(device().isPlaying());
  EXPECT_EQ(toast(), "");
}

TEST_F(VoicePlayerTest, WatchCatchesAClipThatStoppedWithoutItsEnd) {
  auto row = received(2);
  tap(row);
  // The reset means no end report will clear the mark, so only the watch can notice that the
  // device has gone silent.
  device().reset();  // silent, and no end report
  environment_.advance(VQReadManager::kWatchIntervalSeconds);
  EXPECT_FALSE(row->model()->isMediaPlaying);
  EXPECT_FALSE(player_->myTimer.isRunning());
}

// A text row has to leave no trace: no watch started, no redraw and no sound.
TEST_F(VoicePlayerTest, RowsOtherThanVoiceAreIgnored) {
  auto text = std::make_shared<VQMessage>("alice", "bob", "alice", std::make_shared<VQTextMessageBody>("hi"), Value());
  auto row = std::make_shared<MessageModelVoiceRow>(std::make_shared<MessageModel>(text));
  tap(row);
  EXPECT_FALSE(player_->myTimer.isRunning());
  EXPECT_EQ(rows_->reloads, 0);
  EXPECT_FALSE(device().isPlaying());
}

}  // namespace
}  // namespace vqsdk::clienttest
