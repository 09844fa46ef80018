// Touches on the viewer's room: a praise tap, a tap on a chat row's text
// and a tap while typing, a tap on each element the room shows, on the host's head and on her card; the swipe that
// sends the overlay aside and back, and a swipe while the gift panel is up.
#include <algorithm>

#include "Src/account/people/PersonCenterView.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/DestinationScreens.h"
#include "Src/live/lists/ListScreens.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/ViewDescription.h"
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

  // Shows the host's card when asked, with the host as the world knows her.
  std::shared_ptr<PersonCenterView> hostCard() {
    PersonCenterView::registerCard();
    appServer->server->setHandler("User", "hommePage", [](const peers::AppRequest& request) {
      const foundation::Value info = roomtest::dictionary({{"id", request.param("uid")}, {"username", "bo"}});
      return peers::AppReply::envelope(1, "", roomtest::dictionary({{"info", info}}));
    });
    return std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
  }

  // A tap at the centre of `element`, delivered as a finger on the room
  // would: through whatever the room's tree holds there.
  bool tapOn(const uikit::UIViewPtr& element, uikit::CGPoint point = {-1, -1}) {
    const uikit::CGRect b = element->bounds();
    if (point.x < 0) point = {b.midX(), b.midY()};
    return uikit::TouchDriver::tap(room->view(), element->convertPointToView(point, room->view().get()));
  }

  // Praise requests, once every request a tap started has its answer.
  size_t praisesSettled() {
    EXPECT_TRUE(supporttest::waitUntil(
        [] { return !uikit::UIApplication::sharedApplication().isNetworkActivityIndicatorVisible(); }));
    return requestsTo("praise");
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
  const auto card = hostCard();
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

// Regression: picking a gift on the gift panel, a tap on an empty spot of
// its grid and a tap on the host's name each sent a heart to the whole room.
// Each element of the room takes its own taps; the heart is the bare video's.
TEST_F(PlayLiveVCGestureTest, EachElementOfTheRoomTakesItsOwnTapAndOnlyTheBareVideoSendsAHeart) {
  const auto card = hostCard();
  ASSERT_NE(card, nullptr);
  travel::lists::registerScreens();
  appServer->server->setHandler("Live", "watchUser", [](const peers::AppRequest&) {
    return peers::AppReply::page(foundation::Value::makeArray(), "0", false);
  });
  travel::destination::registerDestination(travel::destination::kRichGuysDetailVC,
                                           [] { return std::make_shared<uikit::UIViewController>(); });
  const auto overlay = room->liveContainerView.lock();
  const auto nav = app()->rootNav;
  // One giver: the strip shows, with room to spare at its end.
  auto giver = std::make_shared<OtherUserObj>();
  giver->uid = "11";
  room->insideLiveObj->richGuysArray.push_back(giver);
  overlay->routerEventWithName(Router_RichGuysChange, {});
  const auto strip = overlay->giftPersonHeaderCV.lock();
  strip->layoutIfNeeded();
  const uikit::CGPoint stripEnd{strip->bounds().size.width - 5, strip->bounds().size.height / 2};
  enum class Opens { Nothing, Card, Screen, Keyboard };
  struct Case {
    const char* element;
    std::function<bool()> tap;
    size_t hearts;
    Opens opens;
  };
  const auto gifts = [&] { return room->liveSendGiftView; };
  const Case roomCases[] = {
      {"the bare video", [&] { return uikit::TouchDriver::tap(room->view(), kOpenSpace); }, 1, Opens::Nothing},
      {"the host's picture", [&] { return tapOn(overlay->liverUserHeaderView.lock()); }, 0, Opens::Card},
      {"the host's name", [&] { return tapOn(overlay->liverNameLabel.lock()); }, 0, Opens::Card},
      {"the host's country", [&] { return tapOn(overlay->liverCountryLabel.lock()); }, 0, Opens::Card},
      {"the viewers' count", [&] { return tapOn(overlay->watchNumsLabel.lock()); }, 0, Opens::Screen},
      {"the host's mileage", [&] { return tapOn(overlay->incomeNumsLabel.lock()); }, 0, Opens::Screen},
      {"the givers' strip past its givers", [&] { return tapOn(strip, stripEnd); }, 0, Opens::Nothing},
      {"the chat's empty area", [&] { return tapOn(overlay->liveChatRoomView.lock()->tableView.lock()); }, 1,
       Opens::Nothing},
      {"the talk button", [&] { return tapOn(room->talkBtn.lock()); }, 0, Opens::Keyboard},
  };
  for (const Case& c : roomCases) {
    SCOPED_TRACE(c.element);
    const size_t before = praisesSettled();
    ASSERT_TRUE(c.tap());
    environment_.advance(std::max(PersonCenterView::kOpenDuration, uikit::UIViewController::kTransitionDuration) + kStep);
    EXPECT_EQ(praisesSettled() - before, c.hearts);
    EXPECT_EQ(card->superview() == room->view(), c.opens == Opens::Card);
    EXPECT_EQ(nav->topViewController() != room, c.opens == Opens::Screen);
    EXPECT_EQ(room->keyboradIsInUping, c.opens == Opens::Keyboard);
    if (c.opens == Opens::Card) {
      EXPECT_EQ(card->uid, kHostUid);
      ASSERT_TRUE(uikit::TouchDriver::tap(card->backgroundView, {10, 10}));
      environment_.advance(PersonCenterView::kCloseDuration + kStep);
    }
    if (c.opens == Opens::Screen) nav->popViewControllerAnimated(false);
    if (c.opens == Opens::Keyboard) room->keyBoardHidden();
    environment_.advance(1);
  }

  // The gift panel: nothing on it is the room's, and nothing but its send
  // button sends.
  ASSERT_TRUE(tapOn(room->giftBtn.lock()));
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  ASSERT_NE(gifts()->superview(), nullptr);
  const auto grid = gifts()->myCollectionView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return gifts()->dataArray.size() == 1; }));
  grid->layoutIfNeeded();
  const auto rose = grid->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(0, 0));
  ASSERT_NE(rose, nullptr);
  const uikit::CGRect gridBounds = grid->bounds();
  struct PanelCase {
    const char* element;
    uikit::UIViewPtr view;
    uikit::CGPoint point;
  };
  const PanelCase panelCases[] = {
      {"玫瑰, picked", rose, {-1, -1}},
      {"玫瑰, picked again", rose, {-1, -1}},
      {"an empty spot of the grid", grid, {gridBounds.size.width - 5, gridBounds.size.height - 5}},
      {"the balance, a label on the panel", gifts()->moneyLabel.lock(), {-1, -1}},
  };
  for (const PanelCase& c : panelCases) {
    SCOPED_TRACE(c.element);
    const size_t before = praisesSettled();
    ASSERT_TRUE(tapOn(c.view, c.point));
    environment_.advance(1);
    EXPECT_EQ(praisesSettled() - before, 0u);
    EXPECT_NE(gifts()->superview(), nullptr) << "the panel stays up";
  }
  EXPECT_EQ(appServer->server->requestsTo("Live", "gifts").size(), 0u);
  // Outside the panel: it closes, and sends nothing either.
  ASSERT_TRUE(uikit::TouchDriver::tap(room->view(), kOpenSpace));
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  EXPECT_EQ(gifts()->superview(), nullptr);
  EXPECT_EQ(praisesSettled(), 2u);
}

// The praise tap as the room gives it: the chat shows through to the video,
// so a tap between its rows, past a row's text or below its last row sends a
// heart; a tap on a row's text is the row's, and closes the keyboard.
TEST_F(PlayLiveVCGestureTest, TheChatTakesOnlyTapsOnARowsText) {
  room->didSendText("看这里");
  const auto chat = room->liveContainerView.lock()->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 1; }));
  const auto table = chat->tableView.lock();
  table->layoutIfNeeded();
  const auto row = std::dynamic_pointer_cast<LiveChatTextCell>(
      table->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(row, nullptr);
  const auto text = row->myLabel.lock();
  ASSERT_NE(text, nullptr);
  const uikit::CGRect rowText = text->frame();
  const double rowMiddle = rowText.midY();
  struct Case {
    const char* where;
    uikit::UIViewPtr in;
    uikit::CGPoint point;
    size_t hearts;
  };
  const Case cases[] = {
      {"a row's text", row, {rowText.minX() + 2, rowMiddle}, 0},
      {"the end of a row's text", row, {rowText.maxX() - 1, rowMiddle}, 0},
      {"past a row's text", row, {rowText.maxX() + 2, rowMiddle}, 1},
      {"below the last row", table, {table->bounds().midX(), table->bounds().size.height - 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (const bool typing : {false, true}) {
      SCOPED_TRACE(typing ? "while typing" : "not typing");
      if (typing) room->starTalk();
      environment_.advance(1);
      const size_t before = praisesSettled();
      ASSERT_TRUE(tapOn(c.in, c.point));
      environment_.advance(1);
      EXPECT_EQ(praisesSettled() - before, typing ? 0 : c.hearts);
      EXPECT_FALSE(room->keyboradIsInUping) << "every tap closes the keyboard";
    }
  }
}

// Regression: a tap on the share panel's strip above its icons, or between
// its icons and 取消, sent a heart ("我点亮了") and left the panel up. A tap
// anywhere in what the room lays over its video is that view's: the share
// panel, the contributors' strip, the host's card and its sheet, the gift
// panel. Every point of each is tried.
TEST_F(PlayLiveVCGestureTest, EveryPointOfWhatTheRoomLaysOverItsVideoIsThatViews) {
  // Points of a view a point apart: every point a finger can land on.
  constexpr double kPointStep = 1;
  const auto card = hostCard();
  ASSERT_NE(card, nullptr);
  const auto overlay = room->liveContainerView.lock();
  auto giver = std::make_shared<OtherUserObj>();
  giver->uid = "11";
  room->insideLiveObj->richGuysArray.push_back(giver);
  overlay->routerEventWithName(Router_RichGuysChange, {});
  // What the room lays over its video: the part of the screen it covers,
  // and the view a tap there belongs to (none for an alert, which takes
  // every touch on the screen).
  struct Laid {
    uikit::UIViewPtr area;
    uikit::UIViewPtr owner;
  };
  // A tap on each point of the area is the owner's, or the alert's on top.
  const auto expectEveryPointTaken = [&](const Laid& laid) {
    const uikit::CGRect b = laid.area->bounds();
    int strays = 0;
    for (double y = b.minY(); y < b.maxY(); y += kPointStep) {
      for (double x = b.minX(); x < b.maxX(); x += kPointStep) {
        const uikit::CGPoint at = laid.area->convertPointToView({x, y}, room->view().get());
        const uikit::UIViewPtr taker = uikit::TouchDriver::tapTakerAt(room->view(), at);
        const bool owners = laid.owner ? taker && taker->isDescendantOfView(laid.owner.get())
                                       : !taker && !uikit::ButtonAlert::visibleAlerts().empty();
        if (!owners && strays++ == 0) {
          ADD_FAILURE() << "a tap at (" << x << ", " << y << ") is taken by "
                        << (taker ? uikit::className(*taker) : std::string("nothing"));
        }
      }
    }
    EXPECT_EQ(strays, 0);
  };
  struct Over {
    const char* name;
    std::function<Laid()> open;
    std::function<void()> close;
  };
  // The card, loaded, its wait view gone.
  const auto openCard = [&] {
    tapOn(overlay->liverUserHeaderView.lock());
    ASSERT_TRUE(supporttest::waitUntil([&] { return !card->containerView->isHidden(); }));
    environment_.advance(PersonCenterView::kOpenDuration + PopManager::kFadeDuration + kStep);
  };
  const auto shareView = [&]() -> std::shared_ptr<ShareView> {
    for (const auto& view : room->view()->subviews()) {
      if (auto panel = std::dynamic_pointer_cast<ShareView>(view)) return panel;
    }
    return nullptr;
  };
  const Over overs[] = {
      {"the share panel",
       [&]() -> Laid {
         tapOn(room->shareBtn.lock());
         environment_.advance(ShareView::kAnimationDuration + kStep);
         const auto panel = shareView();
         return {panel ? panel->customView : nullptr, panel};
       },
       [&] {
         shareView()->hideView();
         environment_.advance(ShareView::kAnimationDuration + kStep);
       }},
      {"the contributors' strip",
       [&]() -> Laid {
         const auto strip = overlay->giftPersonBgView.lock();
         return {strip, strip};
       },
       [] {}},
      {"the host's card",
       [&]() -> Laid {
         openCard();
         return {card->containerView, card};
       },
       [&] {
         uikit::TouchDriver::tap(card->backgroundView, {10, 10});
         environment_.advance(PersonCenterView::kCloseDuration + kStep);
       }},
      {"the card's sheet",
       [&]() -> Laid {
         openCard();
         card->goToSet();
         return {room->view(), nullptr};
       },
       [&] {
         uikit::ButtonAlert::answer(PersonCenterView::kCancelTitle);
         uikit::TouchDriver::tap(card->backgroundView, {10, 10});
         environment_.advance(PersonCenterView::kCloseDuration + kStep);
       }},
      {"the gift panel",
       [&]() -> Laid {
         tapOn(room->giftBtn.lock());
         environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
         return {room->liveSendGiftView, room->liveSendGiftView};
       },
       [&] {
         uikit::TouchDriver::tap(room->view(), kOpenSpace);
         environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
       }},
  };
  for (const Over& over : overs) {
    SCOPED_TRACE(over.name);
    const Laid laid = over.open();
    ASSERT_NE(laid.area, nullptr);
    ASSERT_NE(laid.area->window(), nullptr);
    expectEveryPointTaken(laid);
    over.close();
  }
  EXPECT_EQ(praisesSettled(), 0u);

  // The taps that sent a heart before: the strip above the share panel's
  // icons, the gap between them and 取消.
  const auto panel = overs[0].open().area;
  ASSERT_NE(panel, nullptr);
  const auto icons = shareView()->collectionView;
  for (const double y : {icons->frame().minY() / 2, icons->frame().maxY() + 2}) {
    ASSERT_TRUE(tapOn(panel, {panel->bounds().midX(), y}));
    environment_.advance(1);
  }
  EXPECT_EQ(praisesSettled(), 0u);
  EXPECT_NE(shareView(), nullptr) << "the panel stays up";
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
