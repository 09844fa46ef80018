// Touches on the viewer's room: a praise tap, a tap on a chat row's text
// and a tap while typing, a tap on the host's head and on her card; the swipe that sends the overlay aside and back,
// and a swipe while the gift panel is up.
#include "Src/account/people/PersonCenterView.h"
#include "Src/core/DestinationScreens.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/live/screens/ViewerRoomEnvironment.h"
#include "tests/support/Wait.h"

namespace viewertest {
namespace {

// A point of the room's view over no control, chat row or list.
constexpr uikit::CGPoint kOpenSpace{100, 300};
constexpr double kSwipeSeconds = 0.3;

class PlayLiveVCGestureTest : public ViewerRoomEnvironment {
 protected:
  void SetUp() override {
    ViewerRoomEnvironment::SetUp();
    useFakePlayers();
    room = open();
    ASSERT_NE(room, nullptr);
  }

  void swipe(double dx) {
    uikit::TouchDriver::pan(room->view(), kOpenSpace, {kOpenSpace.x + dx, kOpenSpace.y}, kSwipeSeconds);
    environment_.advance(PlayLiveVC::kSwipeLayoutSeconds + kStep);
  }

  double holderLeft() const { return room->bgView.lock()->frame().origin.x; }

  std::shared_ptr<PlayLiveVC> room;
};

TEST_F(PlayLiveVCGestureTest, ATapSendsPraiseButNotOnARowsTextNorWhileTyping) {
  ASSERT_TRUE(uikit::TouchDriver::tap(room->view(), kOpenSpace));
  ASSERT_TRUE(supporttest::waitUntil([&] { return requestsTo("praise") == 1; }));
  EXPECT_EQ(appServer->server->requestsTo("Live", "praise")[0].param("live_uid"), kHostUid);

  room->didSendText("看这里");
  auto chat = room->liveContainerView.lock()->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 1; }));
  auto table = chat->tableView.lock();
  table->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<LiveChatTextCell>(
      table->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(uikit::TouchDriver::tap(row, {10, row->bounds().size.height / 2}));

  room->starTalk();
  environment_.advance(1);
  EXPECT_TRUE(room->keyboradIsInUping);
  uikit::TouchDriver::tap(room->view(), kOpenSpace);
  environment_.advance(1);
  EXPECT_FALSE(room->keyboradIsInUping);
  EXPECT_FALSE(uikit::SimulatedKeyboard::shared().isVisible());
  // Once every request has its answer: the row and the typing tap praised
  // nothing, a tap after typing does.
  ASSERT_TRUE(uikit::TouchDriver::tap(room->view(), kOpenSpace));
  ASSERT_TRUE(supporttest::waitUntil([&] {
    return requestsTo("praise") >= 2 && !uikit::UIApplication::sharedApplication().isNetworkActivityIndicatorVisible();
  }));
  EXPECT_EQ(requestsTo("praise"), 2u);
}

// Regression: a tap on the host's head picture opened her card and also
// sent a heart to everyone, as did the tap on the dimmed room that closed
// the card. Each tap reaches only what it lands on.
TEST_F(PlayLiveVCGestureTest, ATapOnTheHostsHeadOpensHerCardAndTheTapThatClosesItPraisesNothing) {
  PersonCenterView::registerCard();
  appServer->server->setHandler("User", "hommePage", [](const peers::AppRequest& request) {
    const foundation::Value info = roomtest::dictionary({{"id", request.param("uid")}, {"username", "bo"}});
    return peers::AppReply::envelope(1, "", roomtest::dictionary({{"info", info}}));
  });
  const auto card = std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(room->liveContainerView.lock()->liverUserHeaderView.lock()));
  ASSERT_TRUE(supporttest::waitUntil([&] { return !card->containerView->isHidden(); }));
  environment_.advance(PersonCenterView::kOpenDuration + kStep);
  EXPECT_EQ(card->superview(), room->view());
  EXPECT_EQ(card->uid, kHostUid);

  ASSERT_TRUE(uikit::TouchDriver::tap(card->backgroundView, {10, 10}));
  environment_.advance(PersonCenterView::kCloseDuration + kStep);
  EXPECT_EQ(card->superview(), nullptr);
  EXPECT_EQ(requestsTo("praise"), 0u);
  // Once a tap on the room itself has praised, its request is the only one.
  ASSERT_TRUE(uikit::TouchDriver::tap(room->view(), kOpenSpace));
  ASSERT_TRUE(supporttest::waitUntil([&] {
    return requestsTo("praise") >= 1 && !uikit::UIApplication::sharedApplication().isNetworkActivityIndicatorVisible();
  }));
  EXPECT_EQ(requestsTo("praise"), 1u);
}

TEST_F(PlayLiveVCGestureTest, TheOverlayGoesAsideAfterThirtyPointsAndComesBackTheSameWay) {
  const double width = room->view()->bounds().size.width;
  auto watermark = room->waterMarkingLabel.lock();
  struct Case {
    const char* name;
    double dx;
    double left;
    bool watermarkShown;
  };
  // The first points of a drag only start it (the recogniser's hysteresis).
  const Case cases[] = {{"short drag right springs back", 20, 0, false},
                        {"long drag right sends it aside", 60, width, true},
                        {"short drag left leaves it aside", -20, width, true},
                        {"long drag left brings it back", -60, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swipe(c.dx);
    EXPECT_DOUBLE_EQ(room->bgViewLeftSpace, c.left);
    EXPECT_DOUBLE_EQ(holderLeft(), c.left);
    EXPECT_EQ(!watermark->isHidden(), c.watermarkShown);
    EXPECT_EQ(room->liveContainerView.lock()->liveSmallGiftView.lock()->isHidden(), c.left != 0);
  }
}

TEST_F(PlayLiveVCGestureTest, NothingMovesWhileTheGiftPanelIsUp) {
  room->giftBtnClick();
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  ASSERT_NE(room->liveSendGiftView->superview(), nullptr);
  swipe(60);
  EXPECT_DOUBLE_EQ(room->bgViewLeftSpace, 0);
  EXPECT_DOUBLE_EQ(holderLeft(), 0);
}

}  // namespace
}  // namespace viewertest
