// The viewer's room over fake players the tests drive on the virtual clock:
// the retry timings and texts, leaving for another room, the cellular stop,
// the end of the live with its card, refused room entries and a late entry
// reply, praise taps and the swipe-aside; the chat bar keeping a refused
// text.
#include <set>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQTunables.h"
#include "tests/Src/live/screens/ViewerRoomEnvironment.h"

#include "Src/account/people/PersonCenterView.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/AFNetGetData.h"
#include "Src/core/UserManager.h"
#include "Src/live/session/BadWordsManager.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/msgserver/FaultInjector.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace viewertest {
namespace {

using mediatest::FakePlayer;

// The hosts whose lives the rooms posted as over, in order.
class EndedLives {
 public:
  EndedLives() {
    token_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
        LiveObj::kEndedNotification, nullptr, nullptr,
        [this](const foundation::Notification& note) { hosts.push_back(note.object.stringValue()); });
  }
  ~EndedLives() { foundation::NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<std::string> hosts;

 private:
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> token_;
};

class PlayLiveVCTest : public ViewerRoomEnvironment {
 protected:
  void SetUp() override {
    ViewerRoomEnvironment::SetUp();
    useFakePlayers();
  }

  bool isMember(const std::string& room, const std::string& user) const {
    const auto muc = server_.muc(room);
    return muc && muc->members.count(user) > 0;
  }

  bool onStack(const std::shared_ptr<PlayLiveVC>& room) const {
    const auto& stack = app()->rootNav->viewControllers();
    return std::find(stack.begin(), stack.end(), room) != stack.end();
  }

  // Lets an animated pop or push finish.
  void finishTransition() { environment_.advance(uikit::UIViewController::kTransitionDuration + kStep); }

  // The text in the room's chat bar.
  static std::string barText(const PlayLiveVC& room) { return room.chatToolBar->inputTextView.lock()->text(); }

  static std::shared_ptr<LiveChatRoomView> chatOf(const PlayLiveVC& room) {
    const auto overlay = room.liveContainerView.lock();
    return overlay ? overlay->liveChatRoomView.lock() : nullptr;
  }

  // bob, the host, follows the room through a chat view of his own.
  std::shared_ptr<LiveChatRoomView> hostFollows() {
    TestClient& bob = loggedIn("bob");
    auto hostRoom = viewerRoom();
    hostRoom->isLiver = true;
    auto view = chatView(hostRoom, bob.client, hostLog_);
    EXPECT_TRUE(waitForMember("bob"));
    return view;
  }

  std::vector<std::string> quitLiveHosts() const {
    std::vector<std::string> hosts;
    for (const auto& request : appServer->server->requestsTo("Live", "quitLive")) {
      hosts.push_back(request.param("live_uid"));
    }
    return hosts;
  }

  std::shared_ptr<roomtest::EventLog> hostLog_;
};

TEST_F(PlayLiveVCTest, RetriesKeepTheirTimingsAndTexts) {
  struct Case {
    const char* name;
    bool playedBefore;
    av::PlayerStatus trouble;
    int errorCode;  // with an error
    const char* text;
    double delay;
  };
  const Case cases[] = {
      {"loading before the first picture", false, av::PlayerStatus::Caching, 0, PlayLiveVC::kLoadingText, 3},
      {"host not online yet", false, av::PlayerStatus::Error, -1014, PlayLiveVC::kNotOnlineText, 3},
      {"connection trouble after playing", true, av::PlayerStatus::Error, -1004, PlayLiveVC::kConnectionText, 5},
      {"loading after playing", true, av::PlayerStatus::Caching, 0, PlayLiveVC::kLoadingText, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakePlayers.clear();
    auto room = open();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(fakePlayers.size(), 1u);
    auto player = fakePlayers[0];
    environment_.runUntilIdle();
    EXPECT_EQ(player->plays, 1);
    EXPECT_EQ(player->address, lives[kHostUid].url);
    player->report(av::PlayerStatus::Preparing);
    EXPECT_EQ(room->tipsLabel.lock()->text(), PlayLiveVC::kPreparingText);
    if (c.playedBefore) {
      player->report(av::PlayerStatus::Playing);
      EXPECT_EQ(room->tipsLabel.lock()->text(), PlayLiveVC::kPlayingText);
      EXPECT_FALSE(room->playerContainerView.lock()->isHidden());
    }
    if (c.trouble == av::PlayerStatus::Error) {
      player->fail(c.errorCode);
    } else {
      player->report(c.trouble);
    }
    EXPECT_EQ(room->tipsLabel.lock()->text(), c.text);
    environment_.advance(c.delay - kStep);
    EXPECT_EQ(room->errorRetryTimes, 0);
    environment_.advance(2 * kStep);
    EXPECT_EQ(room->errorRetryTimes, 1);
    if (c.playedBefore) {
      // The same player stops and plays again a second later.
      EXPECT_EQ(fakePlayers.size(), 1u);
      EXPECT_EQ(player->stops, 1);
      environment_.advance(PlayLiveVC::kReplayDelaySeconds - 2 * kStep);
      EXPECT_EQ(player->plays, 1);
      environment_.advance(2 * kStep);
      EXPECT_EQ(player->plays, 2);
    } else {
      // Never played: a new player for the same address.
      ASSERT_EQ(fakePlayers.size(), 2u);
      EXPECT_EQ(player->delegate.lock(), nullptr);
      EXPECT_EQ(fakePlayers[1]->address, lives[kHostUid].url);
    }
    room->goBack();
    finishTransition();
  }
}

TEST_F(PlayLiveVCTest, ARetryDueAfterPlaybackResumedDoesNothing) {
  auto room = open();
  auto player = fakePlayers[0];
  player->report(av::PlayerStatus::Playing);
  player->report(av::PlayerStatus::Caching);
  player->report(av::PlayerStatus::Playing);
  environment_.advance(PlayLiveVC::kReplayRetrySeconds + kStep);
  EXPECT_EQ(room->errorRetryTimes, 0);
  EXPECT_EQ(player->stops, 0);
  EXPECT_EQ(fakePlayers.size(), 1u);
  // Every new trouble arms the timer anew: no upper limit.
  for (int retry = 1; retry <= 3; ++retry) {
    player->report(av::PlayerStatus::Caching);
    environment_.advance(PlayLiveVC::kReplayRetrySeconds + kStep);
    EXPECT_EQ(room->errorRetryTimes, retry);
  }
}

TEST_F(PlayLiveVCTest, ASecondRoomLeavesTheFirstCleanly) {
  server_.createChatroom("room2", "carol");
  lives["10"] = {"room2", "rtmp://127.0.0.1:1/live/two"};
  auto first = open();
  ASSERT_TRUE(supporttest::waitUntil([&] { return joined(kRoom, "alice"); }));
  auto firstPlayer = fakePlayers[0];
  firstPlayer->report(av::PlayerStatus::Caching);
  ASSERT_TRUE(first->retryTimer.isRunning());
  std::weak_ptr<LiveContainerView> firstOverlay = first->liveContainerView;

  auto second = open("10");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(onStack(first));
  EXPECT_EQ(app()->rootNav->topViewController(), second);
  EXPECT_EQ(quitLiveHosts(), std::vector<std::string>{kHostUid});
  EXPECT_EQ(first->plPlayerManager, nullptr);
  EXPECT_EQ(firstPlayer->stops, 1);
  EXPECT_EQ(firstPlayer->delegate.lock(), nullptr);
  EXPECT_FALSE(first->retryTimer.isRunning());
  EXPECT_EQ(firstOverlay.lock(), nullptr);
  EXPECT_EQ(first->chatToolBar, nullptr);
  EXPECT_EQ(first->liveSendGiftView, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !isMember(kRoom, "alice") && joined("room2", "alice"); }))
      << isMember(kRoom, "alice") << joined("room2", "alice");
  ASSERT_EQ(fakePlayers.size(), 2u);
  // The first room's timer is gone: its trouble retries nothing.
  firstPlayer->fail(-1014);
  environment_.advance(2 * PlayLiveVC::kReplayRetrySeconds);
  EXPECT_EQ(fakePlayers.size(), 2u);
  EXPECT_EQ(first->errorRetryTimes, 0);
  EXPECT_EQ(second->tipsLabel.lock()->text(), "");
}

// Regression: the share panel held the room while it showed over it, so a
// room left with the panel open was never freed (about 1.6 MB a visit).
// Leaving the room frees it with all it holds, the panel open or not, by
// its close button or by a second room opened in its place.
TEST_F(PlayLiveVCTest, ALeftRoomIsFreedWithItsSharePanelOpenOrNot) {
  server_.createChatroom("room2", "carol");
  lives["10"] = {"room2", "rtmp://127.0.0.1:1/live/two"};
  struct Road {
    const char* name;
    std::function<void(PlayLiveVC&)> leave;
  };
  const std::vector<Road> roads{{"close button", [](PlayLiveVC& room) { room.goBack(); }},
                                {"second room", [this](PlayLiveVC&) { open("10"); }}};
  for (const Road& road : roads) {
    for (const bool sharing : {false, true}) {
      SCOPED_TRACE(std::string(road.name) + (sharing ? " with the share panel" : ""));
      auto room = open();
      ASSERT_NE(room, nullptr);
      finishTransition();
      std::weak_ptr<uikit::UIView> panel;
      if (sharing) {
        ASSERT_TRUE(uikit::TouchDriver::tap(room->shareBtn.lock()));
        finishTransition();
        for (const auto& view : room->view()->subviews()) {
          if (std::dynamic_pointer_cast<ShareView>(view)) panel = view;
        }
        ASSERT_NE(panel.lock(), nullptr);
      }
      const std::weak_ptr<PlayLiveVC> left = room;
      road.leave(*room);
      std::erase(opened, room);
      room.reset();
      finishTransition();
      environment_.runUntilIdle();
      EXPECT_TRUE(left.expired());
      EXPECT_TRUE(panel.expired());
      app()->rootNav->popToRootViewControllerAnimated(false);
      for (const auto& screen : opened) screen->destory();
      opened.clear();
      environment_.runUntilIdle();
    }
  }
}

// The room holds the back swipe while it shows and gives it back to the
// screens beneath once it has left.
TEST_F(PlayLiveVCTest, LeavingTheRoomGivesTheBackSwipeBack) {
  auto room = open();
  finishTransition();
  const auto swipe = app()->rootNav->interactivePopGestureRecognizer();
  EXPECT_FALSE(swipe->isEnabled());
  room->goBack();
  finishTransition();
  EXPECT_FALSE(onStack(room));
  EXPECT_TRUE(swipe->isEnabled());
}

TEST_F(PlayLiveVCTest, StoppingOnACellularNetworkLeavesWithQuitLive) {
  auto room = open();
  fakePlayers[0]->report(av::PlayerStatus::Playing);
  foundation::NotificationCenter::defaultCenter().postNotificationName(AFNetGetData::kNetworkTypeChangeNotification,
                                                                       1);
  environment_.runUntilIdle();
  ASSERT_EQ(alert.questions->size(), 1u);
  alert.questions->at(0).tapped(0);
  EXPECT_EQ(room->tipsLabel.lock()->text(), PlayLiveVC::kStoppedText);
  EXPECT_EQ(room->plPlayerManager, nullptr);
  finishTransition();
  EXPECT_FALSE(onStack(room));
  ASSERT_TRUE(supporttest::waitUntil([&] { return requestsTo("quitLive") == 1; }));
  EXPECT_EQ(quitLiveHosts(), std::vector<std::string>{kHostUid});
}

TEST_F(PlayLiveVCTest, TheEndOfTheLiveTearsTheRoomDownAndShowsTheCard) {
  // The app's own pictures, so the card shows its share buttons.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  TestClient& admin = loggedIn(roomtest::kAdministrator);
  join(*admin.client);
  auto room = open();
  ASSERT_TRUE(supporttest::waitUntil([&] { return joined(kRoom, "alice"); }));
  auto player = fakePlayers[0];
  player->report(av::PlayerStatus::Playing);

  EndedLives ended;
  sendCommand(admin, ChatCommandLiveOver, foundation::Value(321));
  ASSERT_TRUE(supporttest::waitUntil([&] { return room->liveCompleteView != nullptr; }));
  EXPECT_EQ(ended.hosts, std::vector<std::string>{kHostUid}) << "the lists drop the live";
  const auto card = room->liveCompleteView;
  EXPECT_EQ(card->superview(), room->view());
  EXPECT_EQ(uikit::withoutIsolates(card->watchNumsLabel.lock()->text()), "321 人看过");
  EXPECT_EQ(card->receivedMoneyLabel.lock()->text(), "");
  EXPECT_FALSE(card->focusBtn.lock()->isHidden());
  EXPECT_EQ(app()->rootNav->topViewController(), room);
  EXPECT_EQ(room->plPlayerManager, nullptr);
  EXPECT_EQ(player->stops, 1);
  EXPECT_EQ(room->liveContainerView.lock(), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !isMember(kRoom, "alice") && requestsTo("quitLive") == 1; }));
  app()->window()->layoutIfNeeded();
  EXPECT_TRUE(screens::matchesReference(*app()->window(), "screens-viewer-end-card"));

  // A tap on the card sends no praise to a room that ended.
  uikit::TouchDriver::tap(card, {20, 20});
  environment_.runUntilIdle();
  EXPECT_EQ(requestsTo("praise"), 0u);
  uikit::TouchDriver::tap(card->goBackBtn.lock());
  finishTransition();
  EXPECT_FALSE(onStack(room));
  EXPECT_EQ(requestsTo("quitLive"), 1u);
}

// Whatever was open over the room when the live ends (the host's card, the
// share panel) is closed: the end card shows as it does over the room alone.
TEST_F(PlayLiveVCTest, TheEndCardClosesWhatWasOpenOverTheRoom) {
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  PersonCenterView::registerCard();
  appServer->server->setHandler("User", "hommePage", [](const peers::AppRequest& request) {
    const foundation::Value info = roomtest::dictionary({{"id", request.param("uid")}, {"username", "bo"}});
    return peers::AppReply::envelope(1, "", roomtest::dictionary({{"info", info}}));
  });
  struct Case {
    const char* name;
    std::function<bool(PlayLiveVC&)> open;  // true once it shows over the room
  };
  const Case cases[] = {
      {"the host's card",
       [](PlayLiveVC& room) {
         const auto card = std::dynamic_pointer_cast<PersonCenterView>(travel::destination::personCenterView());
         return uikit::TouchDriver::tap(room.liveContainerView.lock()->liverUserHeaderView.lock()) &&
                supporttest::waitUntil([&] { return !card->containerView->isHidden(); });
       }},
      {"the share panel", [](PlayLiveVC& room) { return uikit::TouchDriver::tap(room.shareBtn.lock()); }},
  };
  TestClient& admin = loggedIn(roomtest::kAdministrator);
  join(*admin.client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto room = open();
    ASSERT_TRUE(supporttest::waitUntil([&] { return joined(kRoom, "alice"); }));
    fakePlayers.back()->report(av::PlayerStatus::Playing);
    ASSERT_TRUE(c.open(*room));
    finishTransition();
    const std::weak_ptr<uikit::UIView> opened = room->view()->subviews().back();

    sendCommand(admin, ChatCommandLiveOver, foundation::Value(321));
    ASSERT_TRUE(supporttest::waitUntil([&] { return room->liveCompleteView != nullptr; }));
    finishTransition();
    EXPECT_TRUE(opened.expired() || opened.lock()->superview() == nullptr);
    EXPECT_EQ(room->view()->subviews().back(), room->liveCompleteView);
    app()->window()->layoutIfNeeded();
    EXPECT_TRUE(screens::matchesReference(*app()->window(), "screens-viewer-end-card"));
  }
}

TEST_F(PlayLiveVCTest, ARefusedEntryLeavesAfterAMomentWithQuitLive) {
  struct Case {
    const char* name;
    std::string host;
    std::string toast;
    std::vector<std::string> ended;  // the lives posted as over
  };
  lives["11"] = {"room3", "rtmp://127.0.0.1:1/live/over", false};
  const Case cases[] = {{"ended", "11", PlayLiveVC::kLiveClosedToast, {"11"}},
                        {"unknown to the server", "12", "没有这个直播", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndedLives ended;
    appServer->server->clearRequests();
    travel::viewer::registerScreens(settings);
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(c.host, nullptr);
    auto room = std::dynamic_pointer_cast<PlayLiveVC>(app()->rootNav->topViewController());
    ASSERT_NE(room, nullptr);
    // The clock stands still until the refusal is shown: the leave is timed
    // from the reply, which may come at any point of the push.
    ASSERT_TRUE(supporttest::waitUntil([&] { return PopNewView::sharedInstance()->message == c.toast; }));
    environment_.advance(PlayLiveVC::kGoBackDelaySeconds - 2 * kStep);
    EXPECT_TRUE(onStack(room));
    environment_.advance(2 * kStep);
    finishTransition();
    EXPECT_FALSE(onStack(room));
    EXPECT_EQ(room->insideLiveObj, nullptr);
    EXPECT_TRUE(fakePlayers.empty());
    ASSERT_TRUE(supporttest::waitUntil([&] { return requestsTo("quitLive") == 1; }));
    EXPECT_EQ(quitLiveHosts(), std::vector<std::string>{c.host});
    EXPECT_EQ(ended.hosts, c.ended);
  }
}

// An entry answered after the room was left sets nothing up, whether the
// room is still held or already freed: the answer reaching a freed room does
// nothing (a call into it would be a use after free under AddressSanitizer).
// The entry's wait view goes with the room at once, the answer still due.
TEST_F(PlayLiveVCTest, AnEntryAnsweredAfterLeavingSetsNothingUp) {
  travel::viewer::registerScreens(settings);
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "the room freed" : "the room held");
    appServer->server->clearRequests();
    peers::AppReply slow = addViewerReply(kHostUid);
    slow.delayMs = 300;
    appServer->server->script("Live", "addViewer", slow);
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(kHostUid, nullptr);
    auto room = std::dynamic_pointer_cast<PlayLiveVC>(app()->rootNav->topViewController());
    ASSERT_NE(room, nullptr);
    finishTransition();
    room->goBack();
    finishTransition();
    EXPECT_FALSE(PopManager::sharedInstance().isShow) << "no wait view of the room's entry over the home";
    const std::weak_ptr<PlayLiveVC> left = room;
    if (freed) room.reset();
    environment_.runUntilIdle();
    ASSERT_EQ(left.expired(), freed) << "the answer is still on its way";
    // Every request has had its answer.
    ASSERT_TRUE(supporttest::waitUntil([&] {
      return requestsTo("quitLive") == 1 &&
             !uikit::UIApplication::sharedApplication().isNetworkActivityIndicatorVisible();
    }));
    environment_.runUntilIdle();
    environment_.advance(PlayLiveVC::kGoBackDelaySeconds);
    if (room) EXPECT_EQ(room->insideLiveObj, nullptr);
    EXPECT_TRUE(fakePlayers.empty());
    EXPECT_FALSE(isMember(kRoom, "alice"));
    EXPECT_EQ(requestsTo("quitLive"), 1);
  }
}

// The entry says the host is followed. UserManager takes it, and every
// screen shows it, unless it was told otherwise after the entry was asked.
TEST_F(PlayLiveVCTest, TheEntrysFollowIsKeptUnlessANewerOneIsHeld) {
  travel::viewer::registerScreens(settings);
  const auto session = UserManager::sharedInstance();
  auto hers = std::make_shared<OtherUserObj>();
  hers->uid = kHostUid;
  for (const bool toldAfterTheEntry : {false, true}) {
    SCOPED_TRACE(toldAfterTheEntry ? "unfollowed after the entry was asked" : "the entry is the newest");
    session->followChanged(*hers, false, session->followAsked());
    peers::AppReply entry = addViewerReply(kHostUid, true);
    entry.delayMs = 100;
    appServer->server->script("Live", "addViewer", entry);
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(kHostUid, nullptr);
    auto room = std::dynamic_pointer_cast<PlayLiveVC>(app()->rootNav->topViewController());
    ASSERT_NE(room, nullptr);
    opened.push_back(room);
    if (toldAfterTheEntry) session->followChanged(*hers, false, session->followAsked());
    finishTransition();
    ASSERT_TRUE(supporttest::waitUntil([&] { return room->insideLiveObj != nullptr; }));
    EXPECT_EQ(session->follows(kHostUid), !toldAfterTheEntry);
    EXPECT_EQ(room->liveContainerView.lock()->focusLiverBtn.lock()->isHidden(), !toldAfterTheEntry);
    room->goBack();
    finishTransition();
  }
}

TEST_F(PlayLiveVCTest, ARefusedChatTextStaysInTheBarAndASentOneClearsIt) {
  auto hostChat = hostFollows();
  BadWordsManager::sharedInstance()->handleWhenGetBadWordsDic(
      foundation::Value(foundation::Value::Dictionary{{"deny", foundation::Value::Array{foundation::Value("坏词")}}}));
  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(waitForMember("alice"));
  auto chat = chatOf(*room);
  ASSERT_NE(chat, nullptr);

  struct Case {
    const char* name;
    std::function<void()> before;
    std::string text;
    std::string alertTitle;  // empty: no alert
    bool sent;
    const char* picture = nullptr;  // the reference compared after the send, when given
  };
  const auto nothing = [] {};
  // The last case ends the room's chat: it comes last.
  const Case cases[] = {
      {"empty text", nothing, "", "", false},
      {"the user may not talk", [&] { appUser()->can_talk = false; }, "hi", LiveChatRoomView::kTalkBannedTitle, false},
      {"the room took the talk right",
       [&] { room->insideLiveObj->isMyCanTalkInThisRoom = false; }, "hi", LiveChatRoomView::kTalkBannedTitle, false},
      {"sent", nothing, "你好", "", true},
      {"a sensitive word", nothing, "说坏词了", LiveChatRoomView::kBadWordTitle, false, "screens-viewer-room-refused-text"},
      {"the room's chat is gone", [&] { chat->destory(); }, "还在吗", "", false},
  };
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (const auto user = appUser()) user->can_talk = true;
    room->insideLiveObj->isMyCanTalkInThisRoom = true;
    c.before();
    const size_t rowsBefore = chat->dataArray.size();
    room->starTalk();
    ASSERT_TRUE(keyboard.type(c.text));
    ASSERT_TRUE(keyboard.pressReturn());
    EXPECT_EQ(barText(*room), c.sent ? "" : c.text);
    const auto alerts = uikit::ButtonAlert::visibleAlerts();
    ASSERT_EQ(alerts.size(), c.alertTitle.empty() ? 0u : 1u);
    if (!alerts.empty()) {
      EXPECT_EQ(alerts[0]->title(), c.alertTitle);
    }
    if (c.picture) {
      app()->window()->layoutIfNeeded();
      // The earlier line's sending spinner turns with time the test does not hold still.
      EXPECT_TRUE(screens::matchesReferenceWithout(*app()->window(), c.picture, screens::spinnersIn(app()->window())));
    }
    // Closed as a person would, before trying again.
    if (!alerts.empty()) {
      EXPECT_TRUE(uikit::ButtonAlert::answer(LiveChatRoomView::kAlertButton));
    }
    if (c.sent) {
      // Echoed at once, and in the room before the later cases leave it.
      ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == rowsBefore + 1 && !hostChat->dataArray.empty(); }));
    }
    // A retry after a refusal is the same text, once more.
    if (!c.sent && !c.text.empty()) {
      ASSERT_TRUE(keyboard.type("!"));
      EXPECT_EQ(barText(*room), c.text + "!");
      room->chatToolBar->giveTextViewWithText("", false);
    }
    room->keyBoardHidden();
    environment_.advance(1);
  }
  // Logged out while typing: the room leaves (its chat bar goes with it) and
  // the screen, and takes the keyboard with it, so the return key reaches
  // nothing and no alert shows; the text was never sent.
  room->starTalk();
  ASSERT_TRUE(keyboard.type("再见"));
  UserManager::sharedInstance()->logout();
  EXPECT_EQ(room->view()->window(), nullptr);
  EXPECT_FALSE(keyboard.pressReturn());
  EXPECT_EQ(room->chatToolBar, nullptr);
  EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
  // Only the sent text reached the room; the refused ones left no row.
  foundation::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_EQ(rows(*hostChat), std::vector<std::string>{"amy:你好"});
  EXPECT_EQ(rows(*chat), std::vector<std::string>{"amy:你好"});
  hostChat->destory();
}

TEST_F(PlayLiveVCTest, AChatTextRefusedOnTheWayKeepsItsRowWithAResendButton) {
  auto hostChat = hostFollows();
  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(waitForMember("alice"));
  auto chat = chatOf(*room);
  // The server refuses the next chat message.
  server_.addFault({msgserver::Fault::kErrorStatus, velquo::pb::Meta::CHAT, msgserver::kAnyValue,
                    velquo::pb::Status::FAIL, "blocked"});
  room->starTalk();
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  ASSERT_TRUE(keyboard.type("你好"));
  ASSERT_TRUE(keyboard.pressReturn());
  // Handed to the engine: the text lives on in its row, not in the bar.
  EXPECT_EQ(barText(*room), "");
  // The row shows the failure with its resend button.
  auto table = chat->tableView.lock();
  std::shared_ptr<LiveChatBaseCell> cell;
  ASSERT_TRUE(supporttest::waitUntil([&] {
    table->layoutIfNeeded();
    cell = chat->dataArray.size() == 1 ? std::dynamic_pointer_cast<LiveChatBaseCell>(table->cellForRowAtIndexPath(
                                             uikit::NSIndexPath::indexPathForRow(0, 0)))
                                       : nullptr;
    return cell && !cell->retryButton->isHidden();
  }));
  EXPECT_EQ(chat->dataArray[0]->messageStatus(), vqsdk::VQMessageStatusFailed);
  EXPECT_EQ(rows(*chat), std::vector<std::string>{"amy:你好"});

  uikit::TouchDriver::tap(cell->retryButton);
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 1; }));
  EXPECT_EQ(rows(*hostChat), std::vector<std::string>{"amy:你好"});
  EXPECT_EQ(rows(*chat), std::vector<std::string>{"amy:你好"});
  hostChat->destory();
}

// Regression: a text too big for a frame held the room's chat: nothing
// typed after it was sent. A text too big for a frame, or for the server's
// own limit, shows as a failed send, and the text typed after them still
// reaches the room.
TEST_F(PlayLiveVCTest, ChatTextsTooLargeToSendShowFailedAndTheNextOneGoesOn) {
  // The frame limit, shortened on both sides, and a smaller message limit of
  // the server's, keep the texts small.
  constexpr uint32_t kFrameLimit = 16 * 1024;
  constexpr size_t kServerMessageLimit = 4 * 1024;
  struct TunablesBack {
    velquo::VQTunables saved = velquo::VQTunables::current();
    ~TunablesBack() { velquo::VQTunables::set(saved); }
  } tunablesBack;
  velquo::VQTunables tunables = velquo::VQTunables::current();
  tunables.maxFrameBytes = kFrameLimit;
  velquo::VQTunables::set(tunables);
  server_.setFrameLimit(kFrameLimit);
  server_.setMessageLimit(kServerMessageLimit);
  auto hostChat = hostFollows();
  auto room = open();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(waitForMember("alice"));
  auto chat = chatOf(*room);
  auto& keyboard = uikit::SimulatedKeyboard::shared();
  room->starTalk();
  for (const std::string& text : {std::string(kFrameLimit, 'f'), std::string(2 * kServerMessageLimit, 's'),
                                  std::string("你好")}) {
    ASSERT_TRUE(keyboard.type(text));
    ASSERT_TRUE(keyboard.pressReturn());
  }

  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 1; }));
  EXPECT_EQ(rows(*hostChat), std::vector<std::string>{"amy:你好"});
  // The rows' models carry what their cells show (a failed one with its
  // resend button); the long rows reach far below the screen.
  const auto failed = [&](size_t row) { return chat->dataArray[row]->messageStatus() == vqsdk::VQMessageStatusFailed; };
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 3 && failed(0) && failed(1); }));
  EXPECT_FALSE(failed(2));
  // Neither text cost the viewer's connection.
  std::set<uint64_t> viewerConnections;
  for (const auto& received : server_.received()) {
    if (received.user == "alice") viewerConnections.insert(received.connection);
  }
  EXPECT_EQ(viewerConnections.size(), 1u);
  hostChat->destory();
}

}  // namespace
}  // namespace viewertest
