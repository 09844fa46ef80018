// The host's live screen and a viewer's room together: the host publishes to
// the local nginx from its live screen, the viewer's room plays it, each
// sees the other's messages, and both see the viewer's gift. The host's
// screen runs on its own engine client (bob), as on a second phone; this
// app's user is the viewer.
#include "tests/Src/live/screens/ViewerRoomEnvironment.h"

#include "Src/live/screens/LiveVideoVC.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace viewertest {
namespace {

bool holds(const std::vector<std::string>& rows, const std::string& text) {
  return std::find(rows.begin(), rows.end(), text) != rows.end();
}

class HostAndViewerTest : public ViewerRoomEnvironment {
 protected:
  void TearDown() override {
    host.reset();
    ViewerRoomEnvironment::TearDown();
  }

  // The host's live screen on the stream `title`, its view loaded.
  void goLive(const std::string& title) {
    TestClient& bob = loggedIn("bob");
    LiveVideoSettings live;
    live.client = bob.client;
    live.publisher.presentAlert = alert.presenter();
    host = std::make_shared<LiveVideoVC>(live);
    foundation::Value reply = roomtest::dictionary({{"room_id", kRoom}, {"live_uid", kHostUid}, {"now", 0}});
    reply.setObject(mediatest::streamJSON(mediatest::rtmpServer().port(), title), "stream");
    reply.setObject(roomtest::dictionary({{"id", kHostUid}, {"username", "bo"}}), "user");
    host->liveObj = LiveObj::convertToLiveObjWithDict(reply, true);
    host->view();
    // The broadcasting mark belongs to the host's phone, not to this viewer.
    appUser()->isMyselfInLiving = false;
    ASSERT_TRUE(waitForMember("bob"));
    ASSERT_TRUE(supporttest::waitUntil([&] { return host->tipsLabel->text() == "已连接,开始直播..."; },
                                       supporttest::kMediaLimit));
  }

  std::shared_ptr<LiveChatRoomView> hostChat() const { return host->liveContainerView->liveChatRoomView.lock(); }

  std::shared_ptr<LiveVideoVC> host;
};

TEST_F(HostAndViewerTest, EachSeesTheOthersMessagesAndBothSeeTheGift) {
  lives[kHostUid].url = mediatest::rtmpServer().streamUrl("together");
  goLive("together");
  announceSales(*shop);

  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return room->plPlayerManager->player()->isPlaying(); }, supporttest::kMediaLimit));
  ASSERT_TRUE(waitForMember("alice"));

  hostChat()->sendTextMessageWithText(foundation::Value("欢迎"), chatExt(kHostUid, "bo"));
  auto viewerChat = room->liveContainerView.lock()->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return holds(rows(*viewerChat), "bo:欢迎"); }));

  room->starTalk();
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  ASSERT_TRUE(keyboard.type("你好"));
  ASSERT_TRUE(keyboard.pressReturn());
  ASSERT_TRUE(supporttest::waitUntil([&] { return holds(rows(*hostChat()), "amy:你好"); }));
  room->keyBoardHidden();
  environment_.advance(1);

  room->giftBtnClick();
  auto panel = room->liveSendGiftView;
  ASSERT_TRUE(supporttest::waitUntil([&] { return !panel->dataArray.empty(); }));
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  panel->collectionViewDidSelectItemAtIndexPath(*panel->myCollectionView.lock(),
                                                uikit::NSIndexPath::indexPathForRow(0, 0));
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return holds(rows(*hostChat()), "amy:送给你一个玫瑰"); }));
  EXPECT_EQ(shop->charges(), 1);
  auto hostLanes = host->liveContainerView->liveSmallGiftView.lock();
  auto viewerLanes = room->liveContainerView.lock()->liveSmallGiftView.lock();
  EXPECT_TRUE(supporttest::waitUntil([&] { return hostLanes->bottomAnimationView->currentNum == 1; })) << "the host sees the gift";
  EXPECT_TRUE(supporttest::waitUntil([&] { return viewerLanes->bottomAnimationView->currentNum == 1; })) << "the viewer sees it";
  host->view()->layoutIfNeeded();
  EXPECT_TRUE(screens::matchesReferenceWithout(*host->view(), "screens-host-with-gift", {host->liveShowView}));
}

}  // namespace
}  // namespace viewertest
