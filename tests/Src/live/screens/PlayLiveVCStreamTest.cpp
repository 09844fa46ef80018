// The viewer's room with the real player against the local nginx: a host
// publishing through the publisher wrapper, the viewer playing decoded
// frames, chatting both ways and sending a gift; and a room whose host is
// not on air yet, retried until the host starts, with the one diagnosis
// report on the way; and a viewer who joins just after a key frame, with the
// room's timers on the stream's own time. Media runs in real time; the
// room's timers on the virtual clock.
#include "tests/Src/live/screens/ViewerRoomEnvironment.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Src/live/streaming/PLCameraMyManager.h"
#include "platform/av/FlvTags.h"
#include "platform/av/FrameStamp.h"
#include "platform/av/RtmpLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/platform/av/CameraPictures.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace viewertest {
namespace {

using mediatest::StateRecorder;

// A capture slot whose picture shows a cloud over the lake in warm light.
constexpr std::int64_t kPictureSlot = 1234;
using testing::HasSubstr;

// Watches a stream as another viewer would, on a thread of its own: the
// newest timestamp received (the stream's own time) and whether a key frame
// has come. Every packet wakes the main run loop.
class StreamProbe {
 public:
  explicit StreamProbe(const std::string& url) : thread_([this, url] { watch(url); }) {}
  ~StreamProbe() {
    link_.abort();
    thread_.join();
  }
  StreamProbe(const StreamProbe&) = delete;
  StreamProbe& operator=(const StreamProbe&) = delete;

  bool keyFrameSeen() const { return keyFrameSeen_.load(); }
  std::uint32_t newestMs() const { return newestMs_.load(); }

 private:
  void watch(const std::string& url) {
    if (link_.open(url, av::RtmpLink::Mode::Play, supporttest::inSeconds(supporttest::kMediaLimit)) !=
        av::RtmpLink::Result::Ok)
      return;
    av::RtmpLink::Packet packet;
    while (link_.read(packet, supporttest::inSeconds(supporttest::kMediaLimit)) == av::RtmpLink::Result::Ok) {
      newestMs_.store(std::max(newestMs_.load(), packet.timestamp));
      if (packet.type == av::RtmpLink::kVideo) {
        auto tag = av::flv::readVideo(packet.body);
        if (tag && tag->isKeyFrame && !tag->isSequenceHeader) keyFrameSeen_.store(true);
      }
      foundation::RunLoop::main().wake();
    }
  }

  av::RtmpLink link_;
  std::atomic<bool> keyFrameSeen_{false};
  std::atomic<std::uint32_t> newestMs_{0};
  std::thread thread_;
};

class PlayLiveVCStreamTest : public ViewerRoomEnvironment {
 protected:
  void TearDown() override {
    if (host) host->destory();
    host = nullptr;
    ViewerRoomEnvironment::TearDown();
  }

  // The host's publisher wrapper on the stream `title` of the local nginx.
  void startPublisher(const std::string& title) {
    PLCameraMyManager::Settings publisher;
    publisher.presentAlert = alert.presenter();
    publisher.restartDelaySeconds = 0;
    // The tests tell the pictures the room shows by their frame numbers.
    publisher.stampFrameNumbers = true;
    host = PLCameraMyManager::initWithStreamDic(mediatest::streamJSON(mediatest::rtmpServer().port(), title),
                                                std::make_shared<uikit::UIView>(), publisher);
    ASSERT_TRUE(supporttest::waitUntil([&] { return hostStates.count(2) >= 1; }, supporttest::kMediaLimit));
  }

  static bool isPlaying(const PlayLiveVC& room) {
    const auto container = room.playerContainerView.lock();
    return container && !container->isHidden();
  }

  static std::string tips(const PlayLiveVC& room) { return room.tipsLabel.lock()->text(); }

  int notOnlineErrors() const {
    int count = 0;
    for (const auto& entry : viewerStates.entries()) count += entry.errorCode == PlayLiveVC::kErrorStreamNotOnline;
    return count;
  }

  StateRecorder hostStates{PLCameraMyManager::kSessionStateNotification, PLCameraManagerSessionStateKey};
  StateRecorder viewerStates{PLPlayerManager::kPlayerStateNotification, PLPlayerManagerPlayerStateKey,
                             PLPlayerManagerPlayerStateErrorCode};
  std::shared_ptr<PLCameraMyManager> host;
};

TEST_F(PlayLiveVCStreamTest, PlaysThePublishedStreamChatsBothWaysAndSendsAGift) {
  startPublisher("room9");
  lives[kHostUid].url = mediatest::rtmpServer().streamUrl("room9");
  TestClient& bob = loggedIn("bob");
  auto hostRoom = viewerRoom();
  hostRoom->isLiver = true;
  std::shared_ptr<roomtest::EventLog> hostLog;
  auto hostChat = chatView(hostRoom, bob.client, hostLog);
  ASSERT_TRUE(waitForMember("bob"));
  announceSales(*shop);

  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(requestsTo("addViewer"), 1u);
  EXPECT_EQ(appServer->server->requestsTo("Live", "addViewer")[0].param("live_uid"), kHostUid);
  EXPECT_EQ(room->insideLiveObj->roomId, kRoom);
  ASSERT_TRUE(supporttest::waitUntil([&] { return isPlaying(*room); }, supporttest::kMediaLimit));
  EXPECT_EQ(tips(*room), PlayLiveVC::kPlayingText);
  // The picture in the view was decoded from the published stream.
  const auto pictureView = room->plPlayerManager->player()->playerView();
  ASSERT_NE(pictureView->image(), nullptr);
  EXPECT_GT(pictureView->image()->pixelWidth(), 0);
  ASSERT_TRUE(waitForMember("alice"));

  hostChat->sendTextMessageWithText(foundation::Value("欢迎"), chatExt(kHostUid, "bo"));
  auto chat = room->liveContainerView.lock()->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !chat->dataArray.empty(); }));
  EXPECT_EQ(rows(*chat), std::vector<std::string>{"bo:欢迎"});

  room->starTalk();
  EXPECT_TRUE(room->keyboradIsInUping);
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  ASSERT_TRUE(keyboard.type("你好"));
  ASSERT_TRUE(keyboard.pressReturn());
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 2; }));
  EXPECT_EQ(rows(*hostChat)[1], "amy:你好");
  EXPECT_EQ(room->chatToolBar->inputTextView.lock()->text(), "");
  room->keyBoardHidden();
  environment_.advance(1);
  EXPECT_FALSE(room->keyboradIsInUping);

  room->giftBtnClick();
  auto panel = room->liveSendGiftView;
  ASSERT_TRUE(supporttest::waitUntil([&] { return !panel->dataArray.empty(); }));
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  EXPECT_EQ(panel->superview(), room->view());
  panel->collectionViewDidSelectItemAtIndexPath(*panel->myCollectionView.lock(),
                                                uikit::NSIndexPath::indexPathForRow(0, 0));
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 3; }));
  EXPECT_EQ(rows(*hostChat)[2], "amy:送给你一个玫瑰");
  EXPECT_EQ(shop->charges(), 1);
  auto lanes = room->liveContainerView.lock()->liveSmallGiftView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return lanes->bottomAnimationView->currentNum == 1; }));
  // The room's own row for the gift comes back through the server.
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 3; }));
  panel->hide();
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  app()->window()->layoutIfNeeded();
  // The video and the sending spinners change from run to run; the black
  // player area stays, over the status tip as on the phone.
  std::vector<uikit::UIViewPtr> changing = screens::spinnersIn(app()->window());
  changing.push_back(room->plPlayerManager->player()->playerView());
  EXPECT_TRUE(screens::matchesReferenceWithout(*app()->window(), "screens-viewer-room-live", changing));
  hostChat->destory();
}

// The room shows what the host's camera films, filling the screen: the
// picture it decoded is the camera's own picture of the slot its stamp
// names, and the player's view covers the whole screen, cutting the picture
// at its edges rather than leaving bands.
TEST_F(PlayLiveVCStreamTest, TheHostsFilmedSceneFillsTheScreen) {
  startPublisher("scene");
  lives[kHostUid].url = mediatest::rtmpServer().streamUrl("scene");
  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return isPlaying(*room); }, supporttest::kMediaLimit));
  const auto video = room->plPlayerManager->player()->playerView();
  std::optional<std::uint32_t> stamp;
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        stamp = video->image() ? av::FrameStamp::read(*video->image()) : std::nullopt;
        return stamp.has_value();
      },
      supporttest::kMediaLimit));
  const auto shown = video->image();
  const std::int64_t slot = av::slotOfStamp(*stamp, std::chrono::steady_clock::now(),
                                            PLCameraMyManager::Settings{}.cameraFramesPerSecond);
  const auto filmed = avtest::cameraPicture(av::CaptureDevicePosition::Back, slot);
  ASSERT_EQ(shown->pixelWidth(), filmed->pixelWidth());
  ASSERT_EQ(shown->pixelHeight(), filmed->pixelHeight());
  // Above the water's glitter, the codec's loss aside.
  const int waterTop = filmed->pixelHeight() * 5 / 6;
  EXPECT_LT(avtest::differingShare(*shown, *filmed, av::FrameStamp::stampRows(filmed->pixelWidth()), waterTop, 40),
            0.05);

  const auto window = app()->window();
  EXPECT_EQ(video->frame(), window->bounds());
  EXPECT_EQ(video->contentMode(), uikit::UIViewContentMode::ScaleAspectFill);
  EXPECT_TRUE(video->clipsToBounds());
  EXPECT_FALSE(video->isHidden());

  // The picture of one slot in the afternoon light, for a person to look at:
  // set on the main thread, so no decoded picture comes between.
  video->setImage(avtest::cameraPicture(av::CaptureDevicePosition::Back, kPictureSlot));
  EXPECT_TRUE(screens::matchesReferenceWithout(*window, "screens-viewer-room-scene", screens::spinnersIn(window)));
}

// The worst moment to join: just after a key frame, so the first picture
// waits for the next one. The room rebuilds a player that shows nothing 3 s
// after the server started its stream; the host's key frames come sooner
// than that, so the viewer's first player plays and is never rebuilt.
TEST_F(PlayLiveVCStreamTest, ViewerJoiningJustAfterAKeyFrameIsNotRebuilt) {
  startPublisher("worst");
  lives[kHostUid].url = mediatest::rtmpServer().streamUrl("worst");
  StreamProbe probe(lives[kHostUid].url);
  ASSERT_TRUE(supporttest::waitUntil([&] { return probe.keyFrameSeen(); }, supporttest::kMediaLimit));
  auto room = open();
  ASSERT_NE(room, nullptr);
  const auto player = room->plPlayerManager;
  // From here the room's clock follows the stream's time as it arrives.
  std::uint32_t streamMs = probe.newestMs();
  while (!isPlaying(*room)) {
    ASSERT_TRUE(supporttest::waitUntil([&] { return isPlaying(*room) || probe.newestMs() != streamMs; },
                                       supporttest::kMediaLimit));
    const std::uint32_t now = probe.newestMs();
    environment_.advance((now - streamMs) / 1000.0);
    streamMs = now;
    ASSERT_EQ(room->errorRetryTimes, 0) << testing::PrintToString(viewerStates.states());
  }
  environment_.advance(PlayLiveVC::kFirstPlayRetrySeconds + kStep);
  EXPECT_EQ(room->errorRetryTimes, 0);
  EXPECT_EQ(room->plPlayerManager, player);
  EXPECT_EQ(tips(*room), PlayLiveVC::kPlayingText);
}

TEST_F(PlayLiveVCStreamTest, WaitsForTheHostRetryingWithOneDiagnosisThenPlays) {
  peers::ObjectStore store;
  ASSERT_TRUE(store.start());
  store.setStoredObserver([] { foundation::RunLoop::main().wake(); });
  settings.playHost = "127.0.0.1";
  settings.networkQuality.uploadTokenURL = store.origin() + "/uptoken";
  settings.networkQuality.uploadURL = store.origin() + "/";
  settings.networkQuality.diagnosis.deadlineSeconds = 3;
  settings.networkQuality.diagnosis.stepTimeoutSeconds = 0.5;
  settings.networkQuality.diagnosis.tcpPort = mediatest::rtmpServer().port();
  settings.networkQuality.diagnosis.connectCount = 1;
  settings.networkQuality.diagnosis.pingCount = 1;
  settings.networkQuality.diagnosis.maxHops = 1;
  lives[kHostUid].url = mediatest::rtmpServer().streamUrl("late");

  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return notOnlineErrors() == 1; }, supporttest::kMediaLimit));
  EXPECT_EQ(tips(*room), PlayLiveVC::kNotOnlineText);
  for (int retry = 1; retry <= 8; ++retry) {
    environment_.advance(PlayLiveVC::kFirstPlayRetrySeconds + kStep);
    EXPECT_EQ(room->errorRetryTimes, retry);
    EXPECT_EQ(room->hasSendNetWorkQuality, retry == 8);
    ASSERT_TRUE(supporttest::waitUntil([&] { return notOnlineErrors() == retry + 1; }, supporttest::kMediaLimit))
        << "retry " << retry;
  }
  ASSERT_TRUE(supporttest::waitUntil([&] { return requestsTo("qiniuReport") == 1; }, supporttest::kMediaLimit));
  const auto report = appServer->server->requestsTo("Live", "qiniuReport")[0];
  EXPECT_EQ(report.param("country"), PlayLiveVC::kDiagnosisCountry);
  EXPECT_EQ(report.param("rtmp_url"), lives[kHostUid].url);
  EXPECT_THAT(report.param("description"), HasSubstr("Domain: 127.0.0.1\n"));
  EXPECT_THAT(report.param("description"), HasSubstr("七牛云上传:"));

  // Later retries start no diagnosis of their own.
  const auto diagnosis = room->networkQualityManager;
  environment_.advance(PlayLiveVC::kFirstPlayRetrySeconds + kStep);
  ASSERT_TRUE(supporttest::waitUntil([&] { return notOnlineErrors() == 10; }, supporttest::kMediaLimit));
  EXPECT_EQ(room->errorRetryTimes, 9);
  EXPECT_EQ(room->networkQualityManager, diagnosis);
  EXPECT_EQ(requestsTo("qiniuReport"), 1u);

  // The room retries while the server lists the host's stream; should the
  // host's link drop meanwhile, its wrapper reconnects at once.
  startPublisher("late");
  constexpr int kRetriesAfterTheStart = 5;
  for (int retry = 0; retry < kRetriesAfterTheStart && !isPlaying(*room); ++retry) {
    ASSERT_TRUE(supporttest::waitUntil(
        [] { return mediatest::rtmpServer().statistics().find("<name>late</name>") != std::string::npos; },
        supporttest::kMediaLimit));
    const int errors = notOnlineErrors();
    environment_.advance(PlayLiveVC::kFirstPlayRetrySeconds + kStep);
    ASSERT_TRUE(supporttest::waitUntil([&] { return isPlaying(*room) || notOnlineErrors() > errors; },
                                       supporttest::kMediaLimit));
  }
  ASSERT_TRUE(isPlaying(*room)) << testing::PrintToString(viewerStates.states())
                                << testing::PrintToString(hostStates.states()) << mediatest::rtmpServer().statistics();
  EXPECT_EQ(tips(*room), PlayLiveVC::kPlayingText);
  EXPECT_EQ(requestsTo("qiniuReport"), 1u);
}

}  // namespace
}  // namespace viewertest
