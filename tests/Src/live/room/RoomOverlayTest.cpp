// The room overlay with its chat, hearts and gift views, and the gift panel
// buying through the local application server: banners on every member,
// combos, forged announcements, the big-gift stage, praise hearts and the
// low-balance alert. PNGs of the overlay and the panel are written for a
// person to look at.
#include "tests/Src/live/room/RoomEnvironment.h"

#include "Src/core/AFNetGetData.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/goToVC.h"
#include "Src/live/room/LiveContainerView.h"
#include "Src/live/lists/ListScreens.h"
#include "Src/live/lists/NowWatchVC.h"
#include "Src/live/room/LiveSendGiftView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Src/live/room/GiftShop.h"
#include "tests/Src/live/room/RoomAppServer.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/platform/uikit/golden/InkProfile.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace roomtest {
namespace {

constexpr int64_t kStartBalance = 100;
// The heart a praise row shows in the room's picture.
constexpr const char* kShownHeart = "3";
// A little past a moment the clock is moved to.
constexpr double kStep = 0.01;
// How alike a line drawn from a raw field and from the field isolated by hand
// must be, and the canvas they are drawn on (RGBA background).
constexpr double kLeastCorrelation = 0.98;
constexpr double kDrawingWidth = 360;
constexpr double kDrawingHeight = 60;
constexpr std::uint32_t kDrawingBackground = 0x1f3b5eff;

// A screen stand-in that records the room's leave event.
class RoomScreenView : public uikit::UIView {
 public:
  using uikit::UIView::UIView;
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo&) override {
    events.push_back(eventName);
  }
  std::vector<std::string> events;
};

class RechargeScreen : public uikit::UIViewController {};

// The app's user card, recording whom it was opened for.
class RecordingCard : public PersonCenterCard {
 public:
  void showWithPersonUid(const std::string& uid) override { shown.push_back(uid); }
  void close() override {}
  std::vector<std::string> shown;
};

class RoomOverlayTest : public RoomEnvironment {
 protected:
  void SetUp() override {
    RoomEnvironment::SetUp();
    appUser()->accesskey = "ak7";
    appUser()->can_talk = true;
    appServer = std::make_unique<RoomAppServer>(kViewerUid);
    shop = std::make_unique<GiftShop>(*appServer->server,
                                      std::vector<ShopGift>{{"1", 0, "玫瑰", 10, true, ""},
                                                            {"2", 0, "啤酒", 20, false, ""},
                                                            {"8", 2, "火箭", 80, false, ""}},
                                      kStartBalance);
    travel::destination::registerDestination(travel::destination::kMyAccountVC,
                                             [] { return std::make_shared<RechargeScreen>(); });

    const auto screen = uikit::UIScreen::mainScreen().bounds();
    viewerScreen = std::make_shared<RoomScreenView>(screen);
    // Stands in for the video under the overlay in the pictures.
    viewerScreen->setBackgroundColor(uikit::UIColor::colorWithRed(0.2, 0.3, 0.4, 1));
    auto roomView = std::make_shared<uikit::UIView>(screen);
    viewerScreen->addSubview(roomView);
    viewer = LiveContainerView::create(screen, glueClient_);
    roomView->addSubview(viewer);
    room_->viewerNum = 12;
    room_->incomeOfLiver = 3400;
    room_->nowTime = 0;
    viewer->setUpChatWithRelatedInfo(room_);
  }

  void TearDown() override {
    if (viewer) viewer->destory();
    if (host) host->destory();
    environment_.resetSingleInstances();  // the app's API client goes before the server's transport
    appServer.reset();
    RoomEnvironment::TearDown();
  }

  // The host's own overlay over bob's engine client.
  void openHostOverlay() {
    TestClient& bob = loggedIn("bob");
    hostRoom = viewerRoom();
    hostRoom->isLiver = true;
    host = LiveContainerView::create(uikit::UIScreen::mainScreen().bounds(), bob.client);
    hostScreen = std::make_shared<RoomScreenView>(uikit::UIScreen::mainScreen().bounds());
    hostScreen->addSubview(host);
    host->setUpChatWithRelatedInfo(hostRoom);
    ASSERT_TRUE(waitForMember("bob"));
  }

  std::shared_ptr<LiveSendGiftView> openPanel() {
    auto panel = LiveSendGiftView::create(kHostUid, viewer);
    panel->show();
    EXPECT_TRUE(supporttest::waitUntil([&] { return !panel->dataArray.empty(); }));
    environment_.advance(LiveSendGiftView::kSlideSeconds);
    return panel;
  }

  static void select(LiveSendGiftView& panel, long item) {
    auto grid = panel.myCollectionView.lock();
    panel.collectionViewDidSelectItemAtIndexPath(*grid, uikit::NSIndexPath::indexPathForRow(item, 0));
  }

  static std::string moneyText(const LiveSendGiftView& panel) { return panel.moneyLabel.lock()->text(); }

  std::unique_ptr<RoomAppServer> appServer;
  std::unique_ptr<GiftShop> shop;
  std::shared_ptr<RoomScreenView> viewerScreen;
  std::shared_ptr<LiveContainerView> viewer;
  std::shared_ptr<LiveObj> hostRoom;
  std::shared_ptr<RoomScreenView> hostScreen;
  std::shared_ptr<LiveContainerView> host;
};

TEST_F(RoomOverlayTest, ShowsTheHostCardBadgesAndWatermark) {
  EXPECT_EQ(viewer->liverNameLabel.lock()->text(), "bo");
  EXPECT_EQ(viewer->watchNumsLabel.lock()->text(), "12人观看");
  EXPECT_EQ(viewer->incomeNumsLabel.lock()->text(), "里程：3400");
  EXPECT_EQ(uikit::withoutIsolates(viewer->waterMarkingLabel.lock()->text()), "护照号:9\n1970.01.01");
  EXPECT_FALSE(viewer->focusLiverBtn.lock()->isHidden());
  EXPECT_TRUE(viewer->giftPersonBgView.lock()->isHidden());
  // The chat rows line up with the host card, clear of the screen's edge.
  const double cardLeft = viewer->LiverBgView.lock()->frame().origin.x;
  EXPECT_GT(cardLeft, 0);
  EXPECT_EQ(viewer->liveChatRoomView.lock()->frame().origin.x, cardLeft);
}

// A host's number from the server that would turn text around (letters of
// both directions) keeps the watermark's words in place: the watermark draws
// as it draws with the number isolated by hand.
TEST_F(RoomOverlayTest, TheWatermarkDrawsTheHostsNumberAsItDrawsIsolatedByHand) {
  const std::string uid = "שלום 123 ok";
  auto room = viewerRoom();
  room->liverUser->uid = uid;
  auto overlay = LiveContainerView::create(uikit::UIScreen::mainScreen().bounds(), glueClient_);
  viewerScreen->addSubview(overlay);
  overlay->setUpChatWithRelatedInfo(room);
  const auto watermark = overlay->waterMarkingLabel.lock();
  const auto drawn = [&](const std::string& text) {
    return screens::textProfile(uikit::NSAttributedString(text, {watermark->font(), watermark->textColor()}),
                                {kDrawingWidth, kDrawingHeight}, kDrawingBackground);
  };
  const std::string byHand = "护照号:" + uikittest::isolatedByHand(uid) + "\n1970.01.01";
  EXPECT_GE(screens::correlation(drawn(watermark->text()), drawn(byHand)), kLeastCorrelation);
  overlay->destory();
}

TEST_F(RoomOverlayTest, PeopleInTheRoomOpenTheirCardsAndTheViewerCountOpensTheViewers) {
  auto card = std::make_shared<RecordingCard>();
  SharedInstance<PersonCenterCard>::set(card);
  travel::lists::registerScreens();

  // A chat row of a member opens the sender's card.
  openHostOverlay();
  auto hostChat = host->liveChatRoomView.lock();
  viewer->liveChatRoomView.lock()->sendTextMessageWithText("你好");
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 1; }));
  auto table = hostChat->tableView.lock();
  hostChat->tableViewDidSelectRowAtIndexPath(*table, uikit::NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(card->shown, std::vector<std::string>{kViewerUid});

  // The host's picture and a contributor's picture are head views that
  // open their cards.
  auto hostHead = viewer->liverUserHeaderView.lock();
  ASSERT_NE(hostHead, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(hostHead));
  auto rich = std::make_shared<OtherUserObj>();
  rich->uid = "11";
  room_->richGuysArray = {rich};
  viewer->routerEventWithName(Router_RichGuysChange, {});
  auto strip = viewer->giftPersonHeaderCV.lock();
  strip->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<GiftPersonCVCell>(
      strip->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(0, 0)));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(cell->personHeaderView.lock()));
  EXPECT_EQ(card->shown, (std::vector<std::string>{kViewerUid, room_->liverUser->uid, "11"}));

  // The viewer count opens the room's viewers list, which shows the room's
  // viewers (a list whose first page fails leaves again).
  foundation::Value viewerRow = foundation::Value::makeDictionary();
  viewerRow.setObject(kViewerUid, "id");
  foundation::Value viewerList = foundation::Value::makeArray();
  viewerList.addObject(viewerRow);
  appServer->server->script("Live", "watchUser", peers::AppReply::page(viewerList, "0", false));
  ASSERT_TRUE(uikit::TouchDriver::tap(viewer->watchNumsbgView.lock()));
  environment_.advance(uikit::UIViewController::kTransitionDuration);
  const auto viewers = std::dynamic_pointer_cast<NowWatchVC>(AppDelegate::currentRootNav()->topViewController());
  ASSERT_NE(viewers, nullptr);
  EXPECT_EQ(viewers->liverUid, room_->liverUid);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !viewers->dataArray.empty(); }));
  EXPECT_EQ(viewers->dataArray.front()->uid, kViewerUid);
}

TEST_F(RoomOverlayTest, RouterEventsUpdateTheBadgesAndOnlyTheLeaveEventGoesOn) {
  room_->viewerNum = 30;
  room_->incomeOfLiver = 5000;
  auto rich = std::make_shared<OtherUserObj>();
  rich->uid = "11";
  room_->richGuysArray = {rich, rich, rich, rich};
  for (const char* event : {Router_WatchNumChange, Router_IncomeOfLiverChange, Router_RichGuysChange, "Unknown",
                            Router_LeavePlayLiveRoom}) {
    viewer->routerEventWithName(event, {});
  }
  EXPECT_EQ(viewer->watchNumsLabel.lock()->text(), "30人观看");
  EXPECT_EQ(viewer->incomeNumsLabel.lock()->text(), "里程：5000");
  EXPECT_FALSE(viewer->giftPersonBgView.lock()->isHidden());
  auto strip = viewer->giftPersonHeaderCV.lock();
  strip->layoutIfNeeded();
  EXPECT_EQ(strip->numberOfItemsInSection(0), 4);
  EXPECT_EQ(viewerScreen->events, std::vector<std::string>{Router_LeavePlayLiveRoom});
}

TEST_F(RoomOverlayTest, AGiftBoughtShowsOnEveryMemberAndCombosCountOnOneBanner) {
  // The app's own pictures, so the praise row in the picture carries its heart.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  ASSERT_TRUE(waitForMember("alice"));
  // The host is in the room before the praise, so it sees the praise too.
  openHostOverlay();
  auto hearts = viewer->heartAnimationView.lock();
  hearts->heartImageId = kShownHeart;
  viewer->sendPraiseHeartMessage();
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->liveChatRoomView.lock()->dataArray.size() == 1; }));
  // The heart's row shows it sent, with no sign of a send still on its way.
  ASSERT_TRUE(supporttest::waitUntil([&] {
    return viewer->liveChatRoomView.lock()->dataArray[0]->messageStatus() == vqsdk::VQMessageStatusSuccessed;
  }));
  // The floating heart leaves before the picture, which then holds only the row's.
  environment_.advance(ParticleLayer::kPopInSeconds + ParticleLayer::kPauseSeconds + ParticleLayer::kFlightSeconds);
  ASSERT_TRUE(hearts->layer()->sublayers().empty());
  announceSales(*shop);
  ASSERT_TRUE(waitForMember("alice"));
  auto panel = openPanel();
  EXPECT_EQ(moneyText(*panel), "100");
  EXPECT_EQ(panel->pageControl->numberOfPages(), 1);
  select(*panel, 0);
  EXPECT_TRUE(panel->dataArray[0]->isSelected);
  EXPECT_TRUE(screens::matchesReference(*viewerScreen, "room-gift-panel"));
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return moneyText(*panel) == "90"; }));
  EXPECT_TRUE(panel->isComboBarShown());
  EXPECT_EQ(panel->comboTimeLabel.lock()->text(), "2.0 s") << "the label shows the window's real length";
  panel->comboSendGift();
  panel->comboSendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return shop->charges() == 3 && moneyText(*panel) == "70"; }));
  const auto requests = appServer->server->requestsTo("Live", "gifts");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].param("purchase_id"), requests[1].param("purchase_id"));
  EXPECT_EQ(requests[0].param("live_uid"), kHostUid);
  EXPECT_EQ(requests[0].param("gift_id"), "1");

  // Every member sees one banner on the lower lane counting to 3.
  for (const auto& overlay : {viewer, host}) {
    auto lanes = overlay->liveSmallGiftView.lock();
    ASSERT_TRUE(supporttest::waitUntil([&] { return lanes->bottomAnimationView->currentNum == 3; }));
    EXPECT_FALSE(lanes->bottomAnimationView->isFree());
    EXPECT_TRUE(lanes->topAnimationView->isFree());
    EXPECT_EQ(uikit::withoutIsolates(lanes->bottomAnimationView->giftInfoLabel.lock()->text()), "送了玫瑰");
    EXPECT_EQ(lanes->bottomAnimationView->nameLabel.lock()->text(), "amy");
  }
  auto chat = host->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 4; }));
  EXPECT_EQ(rows(*chat)[1], "amy:送给你一个玫瑰");
  // The viewer's own rows arrive apart from the host's: the praise and the three gifts.
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->liveChatRoomView.lock()->dataArray.size() == 4; }));
  environment_.advance(LiveSmallGiftAnimationView::kGiftSlideDelaySeconds + LiveSmallGiftAnimationView::kGiftSlideSeconds +
                       kStep);
  auto banner = viewer->liveSmallGiftView.lock()->bottomAnimationView;
  EXPECT_FALSE(banner->numLabel->isHidden());
  EXPECT_EQ(banner->numLabel->text(), "X 3");
  panel->hide();
  environment_.advance(LiveSendGiftView::kSlideSeconds + kStep);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_TRUE(screens::matchesReference(*viewerScreen, "room-overlay"));

  // The combo window is 2 s; the banner leaves 1.5 s after its counter.
  environment_.advance(LiveSendGiftView::kComboTicks * LiveSendGiftView::kComboTickSeconds -
                       LiveSendGiftView::kSlideSeconds);
  EXPECT_FALSE(panel->isComboBarShown());
  environment_.advance(LiveSmallGiftAnimationView::kCounterSeconds + LiveSmallGiftAnimationView::kHoldSeconds +
                       LiveSmallGiftAnimationView::kExitSeconds);
  EXPECT_TRUE(banner->isFree());
  panel->destory();
}

TEST_F(RoomOverlayTest, ForgedAnnouncementsShowNothingAndBigGiftsTakeTheStageInTurn) {
  openHostOverlay();
  TestClient& admin = loggedIn(kAdministrator);
  join(*admin.client);
  ASSERT_TRUE(waitForMember("alice"));
  ASSERT_TRUE(waitForMember(kAdministrator));
  auto hostChat = host->liveChatRoomView.lock();
  Value forged = giftDetail("f-1", 0);
  forged.setObject("00000000000000000000000000000000", "temp");
  // The host's own announcements carry right check values, yet only the
  // administrators' count; theirs need the right value too.
  hostChat->sendGiftMessageWithDetailInfo(giftDetail("h-1", 2, "8"));
  hostChat->sendGiftMessageWithDetailInfo(giftDetail("h-2", 0));
  sendGift(*admin.client, forged);
  sendGift(*admin.client, giftDetail("b-1", 2, "8"));
  sendGift(*admin.client, giftDetail("b-2", 2, "8"));
  auto stage = viewer->liveBigGiftView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return stage->isPlaying() && stage->animationArray.size() == 1; }));
  auto chat = viewer->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 2; }));
  EXPECT_TRUE(viewer->liveSmallGiftView.lock()->bottomAnimationView->isFree());
  // The administrator's two are every member's only gift rows, the host's own echoes included.
  ASSERT_TRUE(supporttest::waitUntil([&] { return hostChat->dataArray.size() == 2; }));
  for (const auto& shown : {chat, hostChat}) {
    for (const auto& row : shown->dataArray) EXPECT_EQ(row->message()->from(), kAdministrator);
  }
  EXPECT_EQ(uikit::withoutIsolates(stage->nameLabel.lock()->text()), "'amy'送了玫瑰");
  EXPECT_TRUE(screens::matchesReference(*viewerScreen, "room-big-gift"));
  environment_.advance(LiveBigGiftView::kHoldSeconds + LiveBigGiftView::kLeaveSeconds - 0.5);
  EXPECT_EQ(stage->animationArray.size(), 1u);
  environment_.advance(0.5);
  EXPECT_TRUE(stage->isPlaying());
  EXPECT_TRUE(stage->animationArray.empty());
  environment_.advance(LiveBigGiftView::kHoldSeconds + LiveBigGiftView::kLeaveSeconds);
  EXPECT_FALSE(stage->isPlaying());
}

TEST_F(RoomOverlayTest, PraiseHeartsFloatAndAreRemovedOnTimeAndLaterPraiseIsHidden) {
  auto hearts = viewer->heartAnimationView.lock();
  auto chat = viewer->liveChatRoomView.lock();
  viewer->sendPraiseHeartMessage();
  viewer->sendPraiseHeartMessage();
  ASSERT_TRUE(supporttest::waitUntil([&] { return hearts->layer()->sublayers().size() == 2; }));
  foundation::RunLoop::main().runUntil([] { return false; }, 0.1);
  EXPECT_EQ(chat->dataArray.size(), 1u);  // the second praise travels hidden
  const auto heart = hearts->layer()->sublayers()[0];
  const double centre = (hearts->bounds().size.width - ParticleLayer::kWidth) / 2;
  EXPECT_NEAR(heart->frame().origin.x, centre, ParticleAnimationView::kStartStray);
  EXPECT_EQ(heart->frame().origin.y + heart->frame().size.height, hearts->bounds().size.height);
  environment_.advance(ParticleLayer::kPopInSeconds + ParticleLayer::kPauseSeconds + ParticleLayer::kFlightSeconds - 0.1);
  EXPECT_EQ(hearts->layer()->sublayers().size(), 2u);
  environment_.advance(0.2);
  EXPECT_TRUE(hearts->layer()->sublayers().empty());
}

// The selected gift wears the tick and a combo gift not selected the combo
// badge: pictures of the app's own, each wholly inside its cell.
TEST_F(RoomOverlayTest, TheSelectionTickAndTheComboBadgeArePicturesInsideTheirCells) {
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  auto panel = openPanel();
  select(*panel, 1);
  auto grid = panel->myCollectionView.lock();
  grid->layoutIfNeeded();
  struct Case {
    long item;
    bool ticked;
    bool badged;
  };
  for (const Case& c : {Case{0, false, true}, Case{1, true, false}, Case{2, false, false}}) {
    SCOPED_TRACE(c.item);
    auto cell = std::dynamic_pointer_cast<SendGiftCVCell>(
        grid->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForRow(c.item, 0)));
    ASSERT_NE(cell, nullptr);
    for (const auto& [mark, shown] :
         {std::pair{cell->selectedTagsImageView.lock(), c.ticked}, std::pair{cell->comboImageView.lock(), c.badged}}) {
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->isHidden(), !shown);
      ASSERT_NE(mark->image(), nullptr);
      const uikit::CGRect frame = mark->frame();
      EXPECT_GE(frame.minX(), 0);
      EXPECT_GE(frame.minY(), 0);
      EXPECT_LE(frame.maxX(), cell->bounds().size.width);
      EXPECT_LE(frame.maxY(), cell->bounds().size.height);
    }
  }
  EXPECT_TRUE(screens::matchesReference(*panel->customView, "room-gift-marks"));
}

TEST_F(RoomOverlayTest, ComboLabelCountsTheWindowDownInSeconds) {
  struct Case {
    int ticksLeft;
    const char* text;
  };
  for (const Case& c : {Case{LiveSendGiftView::kComboTicks, "2.0 s"}, Case{15, "1.5 s"}, Case{1, "0.1 s"},
                        Case{0, "0.0 s"}}) {
    EXPECT_EQ(LiveSendGiftView::comboTimeText(c.ticksLeft), c.text);
  }
}

TEST_F(RoomOverlayTest, WithTheNetworkDownEveryTapSendsOneRequestAndNothingIsCharged) {
  auto panel = openPanel();
  select(*panel, 0);
  appServer->reachability->set(net::NetworkType::None);
  // The network is down: each request is cut off before its answer.
  peers::AppReply lost = peers::AppReply::envelope(1, "");
  lost.closeConnection = true;
  appServer->server->script("Live", "gifts", lost);
  appServer->server->script("Live", "gifts", lost);
  panel->sendGift();
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return appServer->server->requestsTo("Live", "gifts").size() == 2; }));
  ASSERT_TRUE(appServer->transport->sessionHttpManager().waitUntilIdle(supporttest::kLocalEventLimit));
  foundation::RunLoop::main().runUntilIdle();
  environment_.advance(1);
  EXPECT_EQ(shop->charges(), 0);
  EXPECT_EQ(moneyText(*panel), "100");
  EXPECT_FALSE(panel->isComboBarShown()) << "a failed purchase opens no combo";
  const auto lostRequests = appServer->server->requestsTo("Live", "gifts");
  EXPECT_NE(lostRequests[0].param("purchase_id"), lostRequests[1].param("purchase_id"));

  // Back online, the next tap buys once; the same purchase sent again (a
  // retry) gets the first answer and is not charged twice.
  appServer->reachability->set(net::NetworkType::WiFi);
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return moneyText(*panel) == "90"; }));
  const peers::AppRequest bought = appServer->server->requestsTo("Live", "gifts").back();
  Value retry = Value::makeDictionary();
  for (const char* key : {"live_uid", "gift_id", "accesskey", "purchase_id"}) retry.setObject(bought.param(key), key);
  Value answer;
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "gifts", retry, false, false, false, true,
      [&](const auto&, const Value& reply, bool, const auto&) { answer = reply; }, RequestOwner::app());
  ASSERT_TRUE(supporttest::waitUntil([&] { return !answer.isNull(); }));
  EXPECT_EQ(answer["money"].stringValue(), "90");
  EXPECT_EQ(shop->charges(), 1);
  EXPECT_EQ(shop->balance(), 90);
  panel->destory();
}

// A panel closed for good while its purchase is on the way, its combo
// window counting and a tap on its buttons still coming: the purchase's
// answer, the timer and the buttons reach a panel that is gone, and do
// nothing (no second purchase, no crash).
TEST_F(RoomOverlayTest, APanelGoneLeavesItsPendingPurchaseItsComboTimerAndItsButtonsDoingNothing) {
  auto panel = openPanel();
  select(*panel, 0);
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return moneyText(*panel) == "90"; }));
  ASSERT_TRUE(panel->isComboBarShown()) << "the combo window counts";
  const std::shared_ptr<uikit::UIButton> buttons[] = {panel->sendButton.lock(), panel->comboButton.lock(),
                                                      panel->rechargeButton.lock()};
  panel->comboSendGift();  // on the way when the panel goes
  panel->removeFromSuperview();
  const std::weak_ptr<LiveSendGiftView> gone = panel;
  panel.reset();
  ASSERT_TRUE(gone.expired());

  ASSERT_TRUE(supporttest::waitUntil([&] { return appServer->server->requestsTo("Live", "gifts").size() == 2; }));
  ASSERT_TRUE(appServer->transport->sessionHttpManager().waitUntilIdle(supporttest::kLocalEventLimit));
  foundation::RunLoop::main().runUntilIdle();
  environment_.advance(LiveSendGiftView::kComboTicks * LiveSendGiftView::kComboTickSeconds);
  for (const auto& button : buttons) {
    ASSERT_NE(button, nullptr);
    button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  }
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(appServer->server->requestsTo("Live", "gifts").size(), 2u) << "a gone panel's button buys nothing";
  EXPECT_EQ(shop->charges(), 2);
  EXPECT_EQ(std::dynamic_pointer_cast<RechargeScreen>(AppDelegate::currentRootNav()->topViewController()), nullptr)
      << "nor opens the recharge screen";
}

// A rose's answer held on the way while a recharge lands: the balance the
// recharge brought is the newer in the server's order, so the rose's answer,
// landing last, replaces it neither on the panel nor where it is held.
TEST_F(RoomOverlayTest, AGiftsAnswerLandingAfterANewerBalanceLeavesTheNewerOne) {
  auto panel = openPanel();
  select(*panel, 0);
  shop->holdSales();
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return shop->charges() == 1; }));
  shop->setBalance(shop->balance() + 60);
  UserManager::sharedInstance()->refreshBalance(RequestOwner::app());
  ASSERT_TRUE(supporttest::waitUntil([&] { return moneyText(*panel) == "150"; }));
  shop->releaseSales();
  ASSERT_TRUE(supporttest::waitUntil([&] { return panel->isComboBarShown(); })) << "the rose's answer landed";
  EXPECT_EQ(moneyText(*panel), "150");
  EXPECT_EQ(UserManager::sharedInstance()->balance(), "150");
  panel->destory();
}

TEST_F(RoomOverlayTest, LowBalanceOpensTheRechargeAlertAndWithoutSelectionNothingIsBought) {
  shop->setBalance(50);
  // On screen: the alert is the panel's, shown while the panel is.
  auto window = std::make_shared<uikit::UIWindow>(viewerScreen->frame());
  window->addSubview(viewerScreen);
  auto panel = openPanel();
  panel->sendGift();
  panel->comboSendGift();
  EXPECT_TRUE(appServer->server->requestsTo("Live", "gifts").empty());
  select(*panel, 2);
  panel->sendGift();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !uikit::ButtonAlert::visibleAlerts().empty(); }));
  const auto alert = uikit::ButtonAlert::visibleAlerts()[0];
  EXPECT_EQ(alert->title(), "余额不足");
  EXPECT_EQ(alert->message(), "当前余额不足，充值才能继续送礼物，是否去充值");
  EXPECT_EQ(shop->charges(), 0);
  EXPECT_EQ(moneyText(*panel), "50");
  alert->clickButtonAtIndex(1);
  environment_.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<RechargeScreen>(AppDelegate::currentRootNav()->topViewController()), nullptr);
}

// A name of 403 bytes, a letter and 134 letters under combining marks: the
// server takes it, and a notice composed in a fixed buffer of 256 bytes cut
// it inside a character and lost the words after it.
std::string nameOf403Bytes() {
  std::string name = "N";
  for (int i = 0; i < 134; ++i) name += "o\u0301";
  return name;
}

TEST_F(RoomOverlayTest, AFollowersWholeNameAndTheWordsAfterItShowInTheHostsRoomAndTheFollowers) {
  openHostOverlay();
  const std::string name = nameOf403Bytes();
  ASSERT_EQ(name.size(), 403u);
  appUser()->username = name;
  appServer->server->setHandler("User", "doFocus",
                                [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "关注成功"); });
  uikit::TouchDriver::tap(viewer->focusLiverBtn.lock());
  const std::string notice = name + kFollowNoticeWords;
  for (const auto& overlay : {host, viewer}) {
    const auto chat = overlay->liveChatRoomView.lock();
    ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 1; }));
    EXPECT_EQ(rows(*chat), std::vector<std::string>{notice});
    EXPECT_EQ(chat->dataArray[0]->attrBody->string().find("\uFFFD"), std::string::npos);
    // Still the notice every app reads: a system notice without sender info.
    const Value ext = chat->dataArray[0]->message()->ext();
    EXPECT_EQ(ext[extMsgType].intValue(), RoomMessageTypeSystem);
    EXPECT_EQ(ext[extMsgDetailInfo][extSysMsgSysType].intValue(), kRoomNoticeSysType);
    EXPECT_TRUE(ext[extMsgUserInfo].isNull());
  }
  // Stands in for the host's camera under the overlay.
  hostScreen->setBackgroundColor(uikit::UIColor::colorWithRed(0.2, 0.3, 0.4, 1));
  host->layoutIfNeeded();
  EXPECT_TRUE(screens::matchesReference(*hostScreen, "room-follow-notice-long-name"));
}

// The follow is UserManager's: followed or unfollowed through another object
// of the host (as her card loads its own), the room offers 关注 exactly
// while she is not followed, and a room never follows a followed host again.
TEST_F(RoomOverlayTest, TheRoomOffersFollowExactlyWhileTheHostIsNotFollowed) {
  appServer->server->setHandler("User", "doFocus",
                                [](const peers::AppRequest&) { return peers::AppReply::envelope(1, "关注成功"); });
  const auto follow = viewer->focusLiverBtn.lock();
  const auto chat = viewer->liveChatRoomView.lock();
  ASSERT_FALSE(follow->isHidden());
  auto hers = std::make_shared<OtherUserObj>();
  hers->uid = kHostUid;
  const auto requests = [&] { return appServer->server->requestsTo("User", "doFocus").size(); };
  const std::int32_t follows = appUser()->focus_num;
  UserManager::sharedInstance()->doFocusWithObj(hers, nullptr, nullptr, RequestOwner::app());
  ASSERT_TRUE(supporttest::waitUntil([&] { return follow->isHidden(); })) << "followed elsewhere";
  viewer->doFocus();
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(requests(), 1u) << "a followed host is not followed again";
  EXPECT_EQ(appUser()->focus_num, follows + 1);

  UserManager::sharedInstance()->doFocusWithObj(hers, nullptr, nullptr, RequestOwner::app());
  ASSERT_TRUE(supporttest::waitUntil([&] { return !follow->isHidden(); })) << "unfollowed elsewhere";
  EXPECT_GT(follow->frame().size.width, 0);
  uikit::TouchDriver::tap(follow);
  ASSERT_TRUE(supporttest::waitUntil([&] { return follow->isHidden(); }));
  EXPECT_EQ(appServer->server->requestsTo("User", "doFocus").back().param("type"), "1");
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 1; }));
  EXPECT_EQ(rows(*chat), std::vector<std::string>{appUser()->username + kFollowNoticeWords});
  EXPECT_EQ(UserManager::sharedInstance()->follows(kHostUid), true);
  EXPECT_EQ(appUser()->focus_num, follows + 1) << "the count of follows agrees with the follows";
}

// The follow's answer is held; meanwhile the host's card loads and tells
// that the world has the follow. The answer then sets the follow asked for:
// the room's 关注 stays hidden and the follow is counted once, up.
TEST_F(RoomOverlayTest, ALateFollowAnswerLeavesTheRoomsFollowHidden) {
  peers::AppReply late = peers::AppReply::envelope(1, "关注成功");
  late.delayMs = 300;
  appServer->server->setHandler("User", "doFocus", [late](const peers::AppRequest&) { return late; });
  const auto follow = viewer->focusLiverBtn.lock();
  const std::int32_t follows = appUser()->focus_num;
  const auto session = UserManager::sharedInstance();
  uikit::TouchDriver::tap(follow);
  auto hers = std::make_shared<OtherUserObj>();
  hers->uid = kHostUid;
  session->followChanged(*hers, true, session->followAsked());
  EXPECT_TRUE(follow->isHidden()) << "the card's load told every screen";
  const auto chat = viewer->liveChatRoomView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 1; })) << "the follow notice";
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(follow->isHidden());
  EXPECT_TRUE(room_->liverUser->is_focus);
  EXPECT_EQ(session->follows(kHostUid), true);
  EXPECT_EQ(appUser()->focus_num, follows + 1);
}

// A room set up with its entry's follow shows the one UserManager holds
// when that is newer (told after the entry was asked).
TEST_F(RoomOverlayTest, ARoomShowsTheHeldFollowOverItsEntrysOlderOne) {
  const auto session = UserManager::sharedInstance();
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held followed" : "held not followed");
    const auto room = viewerRoom();
    room->liverUser->is_focus = !held;
    session->followChanged(*room->liverUser, held, session->followAsked());
    const auto overlay = LiveContainerView::create(uikit::UIScreen::mainScreen().bounds(), glueClient_);
    viewerScreen->addSubview(overlay);
    overlay->setUpChatWithRelatedInfo(room);
    EXPECT_EQ(overlay->focusLiverBtn.lock()->isHidden(), held);
    EXPECT_EQ(room->liverUser->is_focus, held);
    overlay->destory();
    overlay->removeFromSuperview();
  }
}

}  // namespace
}  // namespace roomtest
