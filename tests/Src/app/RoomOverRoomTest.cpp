// A room opened over a covered room: every route that replaces the room
// closes it with whatever lies over it, so the next back reaches the screen
// under the old room; a tap on its way into a list a push closed reaches
// nothing; what the old room put up or asked for (an alert, the host's card
// and its requests) goes with it.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "Src/account/me/MeVC.h"
#include "Src/account/me/UserInfoEditVC.h"
#include "Src/account/people/PersonCenterView.h"
#include "Src/account/people/RichGuysDetailVC.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/PushManager.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/live/session/BadWordsManager.h"
#include "Src/media/CameraAndPhoto.h"
#include "Src/media/PicViewController.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/Src/app/ViewerRoomSupport.h"
#include "tests/Src/live/room/GiftShop.h"
#include "tests/support/Gate.h"
#include "tests/support/ProcessMemory.h"
#include "tools/app/HeapInUse.h"

namespace apptest {
namespace {

constexpr const char* kHostUid = "1004";
constexpr const char* kOtherHostUid = "1003";
constexpr int kContributors = 10;

peers::AppReply contributors() {
  Value list = Value::makeArray();
  for (int i = 0; i < kContributors; ++i) {
    Value giver = Value::makeDictionary();
    giver.setObject(std::to_string(200 + i), "id");
    giver.setObject("giver" + std::to_string(i), "username");
    giver.setObject(std::to_string(5000 - i), "contribution");
    list.addObject(giver);
  }
  Value payload = Value::makeDictionary();
  payload.setObject(list, "list");
  payload.setObject("x", "last_id");
  payload.setObject(0, "have_next");
  return peers::AppReply::envelope(1, "", payload);
}

class RoomOverRoomTest : public HomeTest {
 protected:
  // The app on its home, logged in, with the real rooms; pages stand in.
  void launchLoggedIn(const Value& user = userDic("1001", "Lin")) {
    ASSERT_TRUE(phoneLogin(loginReply(user)));
    launchHome();
    registerViewerRoom(server);
    travel::destination::registerDestination(travel::destination::kActivityViewController,
                                             [] { return std::make_shared<appservices::StandInActivityPage>(); });
    harness.advance(AppDelegate::kDeferredStartDelay);
  }

  // The host's room, entered once the server has answered.
  void openRoom(const std::string& hostUid) {
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(hostUid, nullptr);
    settle();
  }

  // The host's room, entered and shown with what the server answered; null
  // if no room opened.
  std::shared_ptr<PlayLiveVC> enterRoom(const std::string& hostUid) {
    openRoom(hostUid);
    const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
    if (!room) return nullptr;
    servertest::waitFor([&] { return room->insideLiveObj != nullptr; });
    settle();
    return room;
  }

  // The host's contributors, opened from the host's room.
  std::shared_ptr<RichGuysDetailVC> openContributorsOverRoom() {
    openRoom(kHostUid);
    server.script("Live", "incomeList", contributors());
    goToVC::sharedInstance()->goToRichGuysVCWithUid(kHostUid);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto list = std::dynamic_pointer_cast<RichGuysDetailVC>(delegate->rootNav->topViewController());
    if (list) servertest::waitFor([&] { return !list->dataArray.empty(); });
    settle();
    return list;
  }

  // Transitions and routing delays end. Answers from the server come when
  // they come; the tests wait for the requests they look at.
  void settle() {
    harness.advance(1);
    harness.runUntilIdle();
  }

  // The user opens a push from the background.
  static void openPush(int goToType, const Value& goToIdOrURL) {
    Value payload = Value::makeDictionary();
    payload.setObject(goToType, "goToType");
    payload.setObject(goToIdOrURL, "goToIdOrURL");
    auto& app = uikit::UIApplication::sharedApplication();
    app.enterBackground();
    app.receiveRemoteNotification(payload);
    app.enterForeground();
  }

  // Another app opens the app's link.
  static void openLink(const std::string& query) {
    Value options = Value::makeDictionary();
    options.setObject("com.apple.mobilesafari", uikit::UIApplicationOpenURLOptionsSourceApplicationKey);
    auto& app = uikit::UIApplication::sharedApplication();
    app.enterForeground();
    app.openURL(std::string(AppDelegate::kURLScheme) + query, options);
  }

  std::vector<uikit::UIViewControllerPtr> stack() const { return delegate->rootNav->viewControllers(); }

  // The host's room, entered, with her card loaded over it.
  std::pair<std::shared_ptr<PlayLiveVC>, std::shared_ptr<PersonCenterView>> openCardInRoom() {
    const auto room = enterRoom(kHostUid);
    const auto card = std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
    if (!room || !card) return {room, card};
    uikit::TouchDriver::tap(room->liveContainerView.lock()->liverUserHeaderView.lock());
    servertest::waitFor([&] { return !card->containerView->isHidden(); });
    settle();
    return {room, card};
  }

  // Every answer the server gave has reached the app, and what it set off ran.
  void settleAnswers() {
    servertest::waitUntilTransportIdle(*transport);
    settle();
  }

  bool toastShows(const std::string& text) {
    const auto view = harness.findViewWithText(text);
    return view && view->window();
  }

  // Whether the server is told the viewer left the host's room (the
  // request goes out on the transport's own thread).
  bool toldLeft(const std::string& hostUid) const {
    return supporttest::waitUntil([&] {
      for (const peers::AppRequest& request : server.requestsTo("Live", "quitLive")) {
        if (request.param("live_uid") == hostUid) return true;
      }
      return false;
    });
  }
};

// Regression: the finger was down on a contributor's row when the push
// routed, closing the list over the room; the finger's lift then called the
// freed list's table and the app ended.
TEST_F(RoomOverRoomTest, ATapOnTheContributorsThatAPushClosesReachesNothing) {
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  std::weak_ptr<RichGuysDetailVC> list = openContributorsOverRoom();
  ASSERT_FALSE(list.expired());
  const uikit::UIViewPtr row = list.lock()->myTableView->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(row, nullptr);

  openPush(goToVC::kLiveRoomType, Value(1004));
  // The finger goes down before the push routes and lifts after.
  harness.advance(PushManager::kRouteDelay - uikit::kTouchSampleSeconds / 2);
  EXPECT_TRUE(uikit::TouchDriver::tap(row));
  harness.advance(1);

  EXPECT_TRUE(list.expired());
  const auto room = std::dynamic_pointer_cast<PlayLiveVC>(delegate->rootNav->topViewController());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, kHostUid);
  room->destory();
}

// Regression: the old room was closed by popping the top screen (the list
// or the page over it), so the new room's close button landed on the old
// room, dead, and a second one was needed to get home.
TEST_F(RoomOverRoomTest, TheNewRoomsCloseButtonReachesHomeWhateverLayOverTheOldRoom) {
  struct Over {
    const char* name;
    std::function<void()> open;
  };
  struct Route {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Over> overs = {
      {"the contributors' list",
       [this] {
         server.script("Live", "incomeList", contributors());
         goToVC::sharedInstance()->goToRichGuysVCWithUid(kHostUid);
       }},
      {"a page", [] { goToVC::sharedInstance()->goToActivityViewWithURL("http://prize.example/claim", std::nullopt); }},
  };
  const std::vector<Route> routes = {
      {"a push", [] { openPush(goToVC::kLiveRoomType, Value(1003)); }},
      {"a link", [] { openLink("3=1003"); }},
      {"the app's own routing", [] { goToVC::sharedInstance()->goToWatchLiveWithLiverUid(kOtherHostUid, nullptr); }},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Over& over : overs) {
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(over.name) + " over the room, then room 1003 by " + route.name);
      openRoom(kHostUid);
      over.open();
      settle();
      ASSERT_EQ(stack().size(), 3u);

      route.open();
      harness.advance(PushManager::kRouteDelay);
      settle();
      ASSERT_EQ(stack().size(), 2u);
      const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
      ASSERT_NE(room, nullptr);
      EXPECT_EQ(room->liverUid, kOtherHostUid);
      EXPECT_TRUE(toldLeft(kHostUid));

      EXPECT_TRUE(uikit::TouchDriver::tap(room->closeBtn.lock()));
      settle();
      EXPECT_EQ(stack(), std::vector<uikit::UIViewControllerPtr>{delegate->homeVC});
      EXPECT_TRUE(toldLeft(kOtherHostUid));
      server.clearRequests();
    }
  }
}

// Going live, a push or link to a page or a replay and a log-out replace the
// covered room too: it leaves, and what they open lies right over the home,
// so a back from it reaches the home.
TEST_F(RoomOverRoomTest, EveryRouteThatReplacesTheRoomClosesItWithWhatLiesOver) {
  struct Route {
    const char* name;
    std::function<void()> open;
    std::size_t screensAfter;
  };
  const std::vector<Route> routes = {
      {"going live",
       [] {
         auto live = std::make_shared<LiveObj>();
         live->roomId = "r1001";
         live->liveStream = Value::makeDictionary();
         live->liveStream.setObject("s1", "id");
         goToVC::sharedInstance()->goToLiveVideoVCWittLiveInfoDic(live, true);
       },
       2},
      {"a push to a page", [] { openPush(goToVC::kWebPageType, Value("http://prize.example/claim")); }, 2},
      {"a link to a page", [] { openLink("2=http://prize.example/claim"); }, 2},
      {"a push to a replay", [] { openPush(goToVC::kLiveRoomType, Value("http://replay.example/r7")); }, 2},
      {"a link to a replay", [] { openLink("3=http://replay.example/r7"); }, 2},
      {"a log-out", [] { UserManager::sharedInstance()->logout(); }, 1},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    ASSERT_NE(openContributorsOverRoom(), nullptr);
    const auto oldRoom = std::dynamic_pointer_cast<PlayLiveVC>(stack()[1]);
    ASSERT_NE(oldRoom, nullptr);

    route.open();
    harness.advance(PushManager::kRouteDelay);
    settle();
    ASSERT_EQ(stack().size(), route.screensAfter);
    EXPECT_EQ(stack().front(), delegate->homeVC);
    EXPECT_TRUE(toldLeft(kHostUid));
    EXPECT_EQ(oldRoom->plPlayerManager, nullptr) << "the old room's player stopped";
    delegate->rootNav->popToRootViewControllerAnimated(false);
    settle();
    server.clearRequests();
  }
}

// Regression: the host's card in room 1004 had its ··· sheet up when a push
// opened room 1003; the sheet stayed over the new room and its 举报 then 确定
// reported 1004's host from inside 1003. The sheet and its confirmation go
// with the room the card was opened in.
TEST_F(RoomOverRoomTest, TheCardsSheetGoesWithTheRoomTheCardWasOpenedIn) {
  struct Route {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Route> routes = {
      {"a push", [] { openPush(goToVC::kLiveRoomType, Value(1003)); }},
      {"a link", [] { openLink("3=1003"); }},
  };
  server.setHandler("User", "hommePage", [](const peers::AppRequest& request) {
    Value info = Value::makeDictionary();
    info.setObject(request.param("uid"), "id");
    info.setObject("Mia", "username");
    Value payload = Value::makeDictionary();
    payload.setObject(info, "info");
    return peers::AppReply::envelope(1, "", payload);
  });
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Route& route : routes) {
    for (const bool confirming : {false, true}) {
      SCOPED_TRACE(std::string(route.name) + (confirming ? ", the report confirmation up" : ", the sheet up"));
      openRoom(kHostUid);
      const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
      ASSERT_NE(room, nullptr);
      const auto card = std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
      ASSERT_NE(card, nullptr);
      servertest::waitFor([&] { return room->insideLiveObj != nullptr; });
      settle();
      ASSERT_TRUE(uikit::TouchDriver::tap(room->liveContainerView.lock()->liverUserHeaderView.lock()));
      servertest::waitFor([&] { return !card->containerView->isHidden(); });
      settle();
      ASSERT_EQ(card->uid, kHostUid);
      card->goToSet();
      if (confirming) ASSERT_TRUE(uikit::ButtonAlert::answer(PersonCenterView::kReportTitle));
      ASSERT_EQ(uikit::ButtonAlert::visibleAlerts().size(), 1u);

      route.open();
      harness.advance(PushManager::kRouteDelay);
      settle();
      const auto newRoom = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
      ASSERT_NE(newRoom, nullptr);
      EXPECT_EQ(newRoom->liverUid, kOtherHostUid);
      EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
      EXPECT_FALSE(uikit::ButtonAlert::answer(PersonCenterView::kReportTitle));
      EXPECT_FALSE(uikit::ButtonAlert::answer(PersonCenterView::kConfirmTitle));
      settle();
      EXPECT_TRUE(server.requestsTo("Index", "report").empty());
      newRoom->goBack();
      settle();
      ASSERT_EQ(stack(), std::vector<uikit::UIViewControllerPtr>{delegate->homeVC});
    }
  }
}

// Regression: 余额不足 over room 1004 stayed over room 1003 a link opened and
// over the replay page a push opened, refusing back while its 充值 did
// nothing; an answer that came after the room had gone put it up over the
// new one; the server's 余额不足 toast was still over room 1003 once it had
// loaded. What the room puts up goes with it, whichever route replaces it.
TEST_F(RoomOverRoomTest, TheLowBalanceAlertGoesWithTheRoomWhateverRouteReplacesIt) {
  struct Route {
    const char* name;
    std::function<void()> open;
  };
  const Route routes[] = {
      {"a link to another room", [] { openLink("3=1003"); }},
      {"a push to a replay", [] { openPush(goToVC::kLiveRoomType, Value("http://replay.example/r7")); }},
  };
  roomtest::GiftShop shop(server, {{"1", 0, "玫瑰", 10, true, ""}}, 0);
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  // Outlive every handler that waits on them.
  supporttest::Gate gates[2 * std::size(routes)];
  std::size_t gate = 0;
  for (const Route& route : routes) {
    for (const bool answerHeld : {false, true}) {
      SCOPED_TRACE(std::string(route.name) + (answerHeld ? ", the gift's answer held" : ", the alert up"));
      supporttest::Gate& held = gates[gate++];
      server.setHandler("Live", "gifts", [&held, answerHeld](const peers::AppRequest&) {
        if (answerHeld) held.wait();
        return peers::AppReply::envelope(LiveSendGiftView::kLowBalanceFlag, LiveSendGiftView::kLowBalanceTitle);
      });
      const auto room = enterRoom(kHostUid);
      ASSERT_NE(room, nullptr);
      room->giftBtnClick();
      const auto panel = room->liveSendGiftView;
      servertest::waitFor([&] { return panel->dataArray.size() == 1; });
      settle();
      const auto grid = panel->myCollectionView.lock();
      panel->collectionViewDidSelectItemAtIndexPath(*grid, uikit::NSIndexPath::indexPathForItem(0, 0));
      panel->sendGift();
      if (!answerHeld) {
        settleAnswers();
        ASSERT_EQ(uikit::ButtonAlert::visibleAlerts().size(), 1u);
      }

      // The server's word on the refused gift shows as a toast over the room.
      EXPECT_EQ(toastShows(LiveSendGiftView::kLowBalanceTitle), !answerHeld);

      route.open();
      harness.advance(PushManager::kRouteDelay);
      // Gone at once, before the next screen shows.
      EXPECT_FALSE(toastShows(LiveSendGiftView::kLowBalanceTitle));
      settle();
      held.open();
      settleAnswers();
      EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
      EXPECT_FALSE(toastShows(LiveSendGiftView::kLowBalanceTitle));
      EXPECT_FALSE(uikit::ButtonAlert::answer(LiveSendGiftView::kRechargeButton));
      // Back from the new screen reaches home.
      delegate->rootNav->popViewControllerAnimated(false);
      settle();
      EXPECT_EQ(stack(), std::vector<uikit::UIViewControllerPtr>{delegate->homeVC});
    }
  }
}

// An alert over the room, or over a screen the room presents, goes, as
// cancelled, when a link replaces the room: the presented screen leaves the
// screen with the room, and with it whatever lies over it.
TEST_F(RoomOverRoomTest, AnAlertOverTheRoomOrOverWhatItPresentsGoesWithTheRoom) {
  struct Case {
    const char* over;
    bool presented;
  };
  const Case cases[] = {{"the room", false}, {"a screen the room presents", true}};
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    const auto room = enterRoom(kHostUid);
    ASSERT_NE(room, nullptr);
    auto presented = std::make_shared<uikit::UIViewController>();
    if (c.presented) {
      room->presentViewController(presented, false);
      settle();
    }
    struct Log : uikit::UIAlertViewDelegate {
      std::vector<long> dismissed;
      void alertViewDidDismissWithButtonIndex(uikit::UIAlertView&, long i) override { dismissed.push_back(i); }
    };
    auto log = std::make_shared<Log>();
    auto alert = std::make_shared<uikit::UIAlertView>("确定吗", "", log, "取消", std::vector<std::string>{"确定"});
    alert->showOverView(c.presented ? presented->view() : room->view());
    ASSERT_TRUE(alert->isVisible());

    openLink("3=1003");
    harness.advance(PushManager::kRouteDelay);
    settle();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(log->dismissed, std::vector<long>{0});
    EXPECT_EQ(room->presentedViewController(), nullptr);
    delegate->rootNav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Regression: the chat's alert about a sensitive word stayed over the
// activity page a link opened, from another app (the room closing) or from
// the room itself (the page covering it). It goes, as cancelled, with the chat.
TEST_F(RoomOverRoomTest, TheChatsSensitiveWordAlertGoesWhenALinkOpensAPage) {
  struct Route {
    const char* name;
    std::function<void()> open;
    std::size_t screensAfter;
  };
  const Route routes[] = {
      {"a link from another app", [] { openLink("2=http://prize.example/claim"); }, 2},
      {"a link in the room",
       [] { goToVC::sharedInstance()->goToActivityViewWithURL("http://prize.example/claim", std::nullopt); }, 3},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  BadWordsManager::sharedInstance()->handleWhenGetBadWordsDic(
      Value(Value::Dictionary{{"deny", Value::Array{Value("坏词")}}}));
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    const auto room = enterRoom(kHostUid);
    ASSERT_NE(room, nullptr);
    const auto chat = room->liveContainerView.lock()->liveChatRoomView.lock();
    ASSERT_NE(chat, nullptr);
    chat->sendTextMessageWithText("说坏词");
    ASSERT_EQ(uikit::ButtonAlert::visibleAlerts().size(), 1u);

    route.open();
    harness.advance(PushManager::kRouteDelay);
    settle();
    ASSERT_EQ(stack().size(), route.screensAfter);
    EXPECT_NE(std::dynamic_pointer_cast<appservices::StandInActivityPage>(stack().back()), nullptr);
    EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
    EXPECT_FALSE(uikit::ButtonAlert::answer(LiveChatRoomView::kAlertButton));
    delegate->rootNav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Regression: a picture viewer a page opened over the room was presented by
// the root navigation, so a push or link that opened room 1003 left it over
// the new room. The page presents it, and it goes with the page.
TEST_F(RoomOverRoomTest, APictureViewerOpenedByAPageOverTheRoomGoesWithIt) {
  struct Route {
    const char* name;
    std::function<void()> open;
  };
  const Route routes[] = {
      {"a push", [] { openPush(goToVC::kLiveRoomType, Value(1003)); }},
      {"a link", [] { openLink("3=1003"); }},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    openRoom(kHostUid);
    goToVC::sharedInstance()->goToActivityViewWithURL("http://prize.example/claim", std::nullopt);
    settle();
    const auto page = stack().back();
    ASSERT_NE(std::dynamic_pointer_cast<appservices::StandInActivityPage>(page), nullptr);
    const auto viewer = PicViewerFun::watchPictureWithTitle("", {"http://127.0.0.1:1/a.png"}, 0, false, Value(), {},
                                                            true, page);
    settle();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->view()->window(), nullptr);

    route.open();
    harness.advance(PushManager::kRouteDelay);
    settle();
    const auto newRoom = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
    ASSERT_NE(newRoom, nullptr);
    EXPECT_EQ(newRoom->liverUid, kOtherHostUid);
    EXPECT_EQ(viewer->view()->window(), nullptr) << "the viewer went with the page over the old room";
    EXPECT_EQ(viewer->presentingViewController(), nullptr);
    delegate->rootNav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Regression: a push or link opened room 1003 while the card of 1004's host
// was loading, following or reporting; its wait view stayed over 1003 until
// the answer, then "获取用户信息失败" or the report's thanks about 1004's host
// showed in 1003. The card and its requests go with the room it was opened in.
TEST_F(RoomOverRoomTest, TheCardAndItsRequestsGoWithTheRoomItWasOpenedIn) {
  struct Case {
    const char* name;
    const char* module;
    const char* action;  // the request held
    std::function<void(PersonCenterView&)> ask;
    std::function<void()> route;
    const char* notShown;
  };
  const Case cases[] = {
      {"its loading, a push", "User", "hommePage", [](PersonCenterView& card) { card.showWithPersonUid(kHostUid); },
       [] { openPush(goToVC::kLiveRoomType, Value(1003)); }, PersonCenterView::kLoadFailedMessage},
      {"its follow, a link", "User", "doFocus", [](PersonCenterView& card) { card.doFocus(); },
       [] { openLink("3=1003"); }, "关注成功"},
      {"its confirmed report, a push", "Index", "report",
       [](PersonCenterView& card) {
         card.goToSet();
         uikit::ButtonAlert::answer(PersonCenterView::kReportTitle);
         uikit::ButtonAlert::answer(PersonCenterView::kConfirmTitle);
       },
       [] { openPush(goToVC::kLiveRoomType, Value(1003)); }, "举报成功"},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  // Outlive every handler that waits on them.
  supporttest::Gate gates[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    server.setHandler("User", "hommePage", [](const peers::AppRequest& request) {
      Value info = Value::makeDictionary();
      info.setObject(request.param("uid"), "id");
      info.setObject("Mia", "username");
      Value payload = Value::makeDictionary();
      payload.setObject(info, "info");
      return peers::AppReply::envelope(1, "", payload);
    });
    const auto [room, card] = openCardInRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->uid, kHostUid);
    const auto fallback = server.requestsTo(c.module, c.action).size();
    supporttest::Gate& held = gates[i];
    const std::string answer = c.notShown;
    const bool fails = std::string(c.action) == "hommePage";
    server.setHandler(c.module, c.action, [&held, answer, fails](const peers::AppRequest&) {
      held.wait();
      return peers::AppReply::envelope(fails ? 0 : 1, answer);
    });
    c.ask(*card);
    harness.advance(1);
    servertest::waitFor([&] { return server.requestsTo(c.module, c.action).size() > fallback; });
    ASSERT_TRUE(PopManager::sharedInstance().isShow) << "the request shows the wait view while it runs";

    c.route();
    harness.advance(PushManager::kRouteDelay);
    settle();
    const auto newRoom = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
    ASSERT_NE(newRoom, nullptr);
    EXPECT_EQ(newRoom->liverUid, kOtherHostUid);
    servertest::waitFor([&] { return newRoom->insideLiveObj != nullptr; });
    settle();
    EXPECT_FALSE(PopManager::sharedInstance().isShow) << "no wait view over the new room";
    EXPECT_EQ(card->superview(), nullptr);
    held.open();
    settleAnswers();
    harness.advance(1);
    EXPECT_FALSE(toastShows(c.notShown));
    EXPECT_FALSE(toastShows(AuthorizeURL::kNoNetworkMessage));
    newRoom->goBack();
    settle();
    ASSERT_EQ(stack(), std::vector<uikit::UIViewControllerPtr>{delegate->homeVC});
  }
}

// Regression: a push or a link opened a room while 我的's picture viewer
// or 编辑资料's camera was up: the room was the top screen, but the viewer
// (or the camera) still covered it and its ✕ could not be tapped; the room
// went under the go-live preview or the text-message composer the same way.
// What a screen presents goes, as cancelled, once a room covers that screen;
// what the root stack presents, once a route from outside comes.
TEST_F(RoomOverRoomTest, WhatAScreenPresentsGoesWhenARouteCoversItWithARoom) {
  struct Over {
    const char* name;
    // Opens the presented screen from home; answers it.
    std::function<uikit::UIViewControllerPtr()> open;
  };
  struct Route {
    const char* name;
    std::function<void()> open;
  };
  const Over overs[] = {
      {"我的's picture viewer",
       [this] {
         const auto me = std::dynamic_pointer_cast<MeVC>(delegate->homeTabBarControllersArray.at(1));
         if (!me || !harness.tap(homeVC->tabBar->btnArray.at(1))) return uikit::UIViewControllerPtr();
         settle();
         uikit::TouchDriver::tap(me->personView);
         settle();
         return me->presentedViewController();
       }},
      {"编辑资料's camera",
       [this] {
         grantAll();
         auto edit = std::dynamic_pointer_cast<UserInfoEditVC>(
             travel::destination::instantiateDestination(UserInfoEditVC::kInterfaceFile));
         if (!edit) return uikit::UIViewControllerPtr();
         delegate->rootNav->pushViewController(edit, false);
         settle();
         edit->editTheHeadImage();
         uikit::ButtonAlert::answer(CameraAndPhoto::kTakePhoto);
         settle();
         return edit->presentedViewController();
       }},
      {"the go-live preview",
       [this] {
         const auto host = UserManager::sharedInstance()->loginUser();
         host->auth = true;
         goToVC::sharedInstance()->goToPreviewLiveVC();
         host->auth = false;
         settle();
         return delegate->rootNav->presentedViewController();
       }},
      {"the text-message composer",
       [this] {
         const auto social = SocialManager::sharedInstance();
         social->clients().messages->setCanSendText(true);
         social->showMessageView("13800000000", "", "正文");
         settle();
         return uikit::UIViewControllerPtr(social->smsMessageController());
       }},
  };
  const Route routes[] = {
      {"a push", [] { openPush(goToVC::kLiveRoomType, Value(1004)); }},
      {"a link", [] { openLink("3=1004"); }},
  };
  Value user = userDic("1001", "Lin");
  user.setObject("http://127.0.0.1:1/lin-big.png", "head_pic_big");
  server.setHandler("User", "hommePage", [user](const peers::AppRequest&) {
    Value payload = Value::makeDictionary();
    payload.setObject(user, "info");
    return peers::AppReply::envelope(1, "", payload);
  });
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn(user));
  for (const Over& over : overs) {
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(over.name) + ", then " + route.name);
      const std::weak_ptr<uikit::UIViewController> presented = over.open();
      ASSERT_FALSE(presented.expired());
      ASSERT_NE(presented.lock()->view()->window(), nullptr);
      const auto under = stack();

      route.open();
      harness.advance(PushManager::kRouteDelay);
      if (const auto still = presented.lock()) {
        EXPECT_EQ(still->view()->window(), nullptr) << "gone at once, as the room shows";
        EXPECT_EQ(still->presentingViewController(), nullptr);
      }
      settle();
      const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
      ASSERT_NE(room, nullptr);
      EXPECT_EQ(uikit::ScreenRecorder::topScreen(*harness.keyWindow()), room);
      if (const auto picker = std::dynamic_pointer_cast<services::UIImagePickerController>(presented.lock())) {
        EXPECT_TRUE(picker->delegate.expired()) << "the flow that asked for the picture heard a cancel and ended";
      }
      ASSERT_TRUE(uikit::TouchDriver::tap(room->closeBtn.lock()));
      settle();
      EXPECT_EQ(stack(), under) << "✕ leaves the room for the screen it covered";
      delegate->rootNav->popToRootViewControllerAnimated(false);
      ASSERT_TRUE(harness.tap(homeVC->tabBar->btnArray.at(0)));
      settle();
    }
  }
}

// Routes in the order a person made them. Regression: in room 1003 a push
// for 1003 was opened, and ✕ tapped before it routed: home showed, then the
// room opened again by itself. A push for 1003 followed by a link to 1006
// ended with room 1003 on top.
TEST_F(RoomOverRoomTest, RoutesGoInTheOrderThePersonMadeThem) {
  struct Case {
    const char* name;
    // The person's steps, each after the time before it.
    std::vector<std::pair<double, std::function<void()>>> steps;
    // The room on top at the end; empty for home.
    std::string endsIn;
  };
  const auto push = [](const char* uid) { return [uid] { openPush(goToVC::kLiveRoomType, Value(uid)); }; };
  const auto link = [](const char* uid) { return [uid] { openLink(std::string("3=") + uid); }; };
  const auto close = [this] {
    const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(uikit::TouchDriver::tap(room->closeBtn.lock()));
  };
  const Case cases[] = {
      {"a push, ✕ before it routes", {{0, push("1003")}, {0.4, close}}, ""},
      {"a push, a link, ✕", {{0, push("1003")}, {0.1, link("1006")}, {0.2, close}}, ""},
      {"a push, then a link", {{0, push("1003")}, {0.2, link("1006")}}, "1006"},
      {"a link, then a push", {{0, link("1006")}, {0.2, push("1003")}}, "1003"},
      {"two pushes", {{0, push("1006")}, {0.2, push("1003")}}, "1003"},
  };
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(enterRoom(kOtherHostUid), nullptr);
    for (const auto& [after, step] : c.steps) {
      harness.advance(after);
      step();
    }
    // Long past every route's delay and transition.
    harness.advance(2 * PushManager::kRouteDelay);
    settle();
    if (c.endsIn.empty()) {
      EXPECT_EQ(stack(), std::vector<uikit::UIViewControllerPtr>{delegate->homeVC});
    } else {
      ASSERT_EQ(stack().size(), 2u);
      const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
      ASSERT_NE(room, nullptr);
      EXPECT_EQ(room->liverUid, c.endsIn);
    }
    delegate->rootNav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Rooms replaced by push, one after another, leave nothing behind: every
// replaced room is freed, in every build, and where the heap is counted the
// heap a visit holds stays flat (what grows is the simulated push and
// hot-patch services' records of each push, some hundred bytes; a room kept
// alive with its views holds far more).
TEST_F(RoomOverRoomTest, RoomsReplacedByPushLeaveNothingBehind) {
  constexpr int kVisits = 20;
  // The first visits fill what the app keeps once (pictures, the card).
  constexpr int kWarmUpVisits = 4;
  // Each end of the count is the least of this many visits: a reply or
  // toast still on its way at one visit does not count.
  constexpr int kVisitsPerEnd = 3;
  constexpr long long kMostBytesPerVisit = 4096;
  ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
  openRoom(kHostUid);
  // Held only until the room after it is open: a weak pointer keeps the
  // memory of an object made with make_shared.
  std::weak_ptr<uikit::UIViewController> previous = stack().back();
  std::vector<std::int64_t> heap;
  for (int visit = 0; visit < kVisits; ++visit) {
    const bool toOther = visit % 2 == 0;
    openPush(goToVC::kLiveRoomType, Value(toOther ? 1003 : 1004));
    harness.advance(PushManager::kRouteDelay);
    settle();
    const auto room = std::dynamic_pointer_cast<PlayLiveVC>(stack().back());
    ASSERT_NE(room, nullptr);
    servertest::waitFor([&] { return room->insideLiveObj != nullptr; });
    ASSERT_TRUE(toldLeft(toOther ? kHostUid : kOtherHostUid));
    settle();
    EXPECT_TRUE(previous.expired()) << "the room replaced at visit " << visit;
    previous = room;
    server.clearRequests();
    heap.push_back(static_cast<std::int64_t>(console::heapInUse()));
  }
  // Under ThreadSanitizer the reading is the resident size, which its own
  // shadow memory grows: no measure of what a visit leaves.
  if (!console::heapIsCounted()) return;
  const std::int64_t perVisit = supporttest::heapPerVisit(heap, kWarmUpVisits, kVisitsPerEnd);
  RecordProperty("heap_bytes_per_visit", std::to_string(perVisit));
  std::printf("heap per visit over %d rooms replaced by push: %lld bytes\n", kVisits, static_cast<long long>(perVisit));
  EXPECT_LE(perVisit, kMostBytesPerVisit);
}

}  // namespace
}  // namespace apptest
