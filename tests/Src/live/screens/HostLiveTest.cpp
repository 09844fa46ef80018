// The host's road: the preview counts down and creates the live, the live
// screen publishes real video to the local nginx and tells the room, and
// every way of ending it sends one "closeLive" (retried while it fails)
// before the host's card with the mileage.
// The live screen shows the camera preview; PNGs of the preview and of the
// live screen are written for a person to look at.
#include "tests/Src/live/screens/HostEnvironment.h"

#include <algorithm>

#include "Src/core/UserManager.h"
#include "Src/live/streaming/MediaAlert.h"
#include "Src/live/streaming/PLCameraMyManager.h"
#include "Src/live/session/LiveChatTextCell.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include "Src/live/screens/CloseLiveRequest.h"
#include "platform/av/FrameStamp.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/FieldIsolate.h"
#include "tests/support/Wait.h"

namespace hosttest {
namespace {

// The tests take the host's live screen through its life against local servers, and check what the
// application server records, what alice's chat shows and what is on screen. Most begin with
// goLive, which skips the preview and opens the screen through the dispatcher, then waits until
// the publisher reports its connection. The ways of ending the live meet in "closeLive", whose
// exact number waitForCloseLive checks. Two clocks are at work: environment_.advance moves
// countdowns, animations and retry delays, while waitUntil waits in real time for network and
// media. A delay that starts with an answer can be advanced only after that answer has been
// handled.
class HostLiveTest : public HostEnvironment {
 protected:
  // The live screen, once its publisher reached nginx.
  std::shared_ptr<LiveVideoVC> goLive(const std::string& name) {
    // createLive builds the stream from this name while the screen opens, so it has to be set
    // first.
    streamName = name;
    auto screen = openLiveScreen();
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    EXPECT_TRUE(supporttest::waitUntil([&] { return screen->tipsLabel->text() == "已连接,开始直播..."; },
                                       supporttest::kMediaLimit))
        << screen->tipsLabel->text();
    return screen;
  }

  // Serves the main loop until the server has seen `count` "closeLive"
  // requests and every answer has been handled; false when it saw another
  // number.
  bool waitForCloseLive(std::size_t count) {
    // The wait ends at `count` or more, settle() lets the answers be handled, and the comparison
    // is exact. A timeout needs no check of its own, since it leaves a smaller count. Calling it
    // again with the same count shows that nothing more was sent.
    supporttest::waitUntil([&] { return requestCount("closeLive") >= count; });
    settle();
    return requestCount("closeLive") == count;
  }

  // The cellular alert, laid over the live screen's view: it is the screen's.
  static std::shared_ptr<MediaAlertView> cellularAlertOver(const uikit::UIView& screen) {
    // Only direct subviews are searched; the result is null while no alert is up, so callers can
    // poll with it.
    for (const auto& view : screen.subviews()) {
      if (auto alert = std::dynamic_pointer_cast<MediaAlertView>(view)) return alert;
    }
    return nullptr;
  }
};

TEST_F(HostLiveTest, PreviewCountsDownCreatesTheLiveAndTheLiveScreenPublishes) {
  loginHost(true);
  // The position has to be in place before the preview opens and looks for its country.
  placeInJapan();
  viewerJoins();
  streamName = "road";
  // The app's own pictures, so the preview and the end card show their share buttons.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  goToVC::sharedInstance()->goToPreviewLiveVC();
  // Holding the preview keeps it alive after it is dismissed, so its countdown view can still be
  // checked at the end.
  auto preview = std::dynamic_pointer_cast<PreviewLiveVC>(rootNav()->presentedViewController());
  ASSERT_NE(preview, nullptr);
  environment_.advance(1);  // the position is known
  EXPECT_EQ(preview->countryCode, std::optional<std::string>(kCountryCode));
  EXPECT_FALSE(preview->tipsLabel->isHidden());
  preview->myTextView->becomeFirstResponder();
  ASSERT_TRUE(uikit::SimulatedKeyboard::shared().type("东京夜景"));
  EXPECT_TRUE(preview->tipsLabel->isHidden());
  EXPECT_GT(preview->liveBtnBgViewBottomSpace, 0) << "the start button rides on the keyboard";
  EXPECT_TRUE(matchesReference("screens-preview"));

  // The label shows 3 at once, 2 after 1 s, 1 after 2 s and 0 after 3 s. No "createLive" has gone
  // out while it shows 1.
  preview->startLiveBtn->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  EXPECT_FALSE(preview->timerBgView->isHidden());
  EXPECT_EQ(preview->timerLabel->text(), "3");
  // Half a second lets the keyboard leave the picture while the countdown still shows 3.
  environment_.advance(0.5);
  EXPECT_EQ(uikit::SimulatedKeyboard::shared().isVisible(), false);
  EXPECT_TRUE(matchesReference("screens-preview-countdown"));
  environment_.advance(0.5);
  EXPECT_EQ(preview->timerLabel->text(), "2");
  environment_.advance(1);
  EXPECT_EQ(preview->timerLabel->text(), "1");
  EXPECT_EQ(requestCount("createLive"), 0u);
  environment_.advance(1);
  EXPECT_EQ(preview->timerLabel->text(), "0");
  // The live screen opens only after the server's answer, which comes in real time, so advancing
  // the simulated clock would not be enough.
  ASSERT_TRUE(supporttest::waitUntil([&] { return top<LiveVideoVC>() != nullptr; }));
  const auto create = app->requestsTo("Live", "createLive");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].param("title"), "东京夜景");
  EXPECT_EQ(create[0].param("country"), kCountryCode);
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr) << "the preview went away";
  EXPECT_TRUE(preview->timerBgView->isHidden());

  auto screen = top<LiveVideoVC>();
  EXPECT_TRUE(UserManager::sharedInstance()->loginUser()->isMyselfInLiving);
  // With the swipe off, the host cannot pop the screen past the code that ends the live.
  EXPECT_FALSE(rootNav()->interactivePopGestureRecognizer()->isEnabled());
  ASSERT_TRUE(supporttest::waitUntil([&] { return screen->tipsLabel->text() == "已连接,开始直播..."; },
                                     supporttest::kMediaLimit));
  // The tip tells only what the publisher believes. A player reading the same stream back shows
  // that the video got through the server.
  auto player = PLPlayerManager::initWithURL(rtmpServer().streamUrl("road"), std::make_shared<uikit::UIView>());
  EXPECT_TRUE(supporttest::waitUntil([&] { return player->player()->isPlaying(); }, supporttest::kMediaLimit))
      << "real video reached nginx";
  player->destory();
  EXPECT_TRUE(supporttest::waitUntil([&] { return viewerSees("大家坐好，直播已经开始") == 1; }));
  // The camera preview fills the screen under the overlay and shows the
  // pictures being published (stamped with their frame number).
  ASSERT_EQ(screen->liveShowView->subviews().size(), 1u);
  const auto camera = std::dynamic_pointer_cast<uikit::UIImageView>(screen->liveShowView->subviews()[0]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->frame(), screen->view()->bounds());
  // A stamp can be read because HostEnvironment turns on stampFrameNumbers. The picture may not be
  // there yet, so it is polled for.
  ASSERT_TRUE(supporttest::waitUntil([&] { return camera->image() && av::FrameStamp::read(*camera->image()).has_value(); }));
  EXPECT_TRUE(matchesReference("screens-host-live", {screen->liveShowView}));
}

TEST_F(HostLiveTest, TheHostsStopSendsOneCloseLiveTellsTheRoomAndNothingEndsItTwice) {
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  loginHost(true);
  viewerJoins();
  auto screen = goLive("stop");
  ASSERT_NE(screen, nullptr);
  screen->stopBtn->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  // Cancelling must send nothing and leave the live running; the second tap shows that the button
  // still asks afterwards.
  ASSERT_TRUE(uikit::ButtonAlert::answer(LiveVideoVC::kStopAlertCancel));
  EXPECT_EQ(requestCount("closeLive"), 0u);
  screen->stopBtn->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  ASSERT_TRUE(uikit::ButtonAlert::answer(LiveVideoVC::kStopAlertConfirm));
  // Checked before the main loop runs again: the mark goes when the host confirms, without waiting
  // for the answer to "closeLive".
  EXPECT_FALSE(UserManager::sharedInstance()->loginUser()->isMyselfInLiving);
  ASSERT_TRUE(waitForCloseLive(1));
  EXPECT_TRUE(supporttest::waitUntil([&] { return viewerSees("主播已经离开了房间") == 1; }));

  // The host's card: who watched and the mileage earned, no follow button.
  const auto card = screen->liveCompleteView;
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->superview(), screen->view());
  // Both figures come from the "closeLive" answer in HostEnvironment: 23 viewers give "23 人看过" and
  // 640 gives "收获 640 里程".
  EXPECT_EQ(uikit::withoutIsolates(card->watchNumsLabel.lock()->text()), std::to_string(kViewerCount) + " 人看过");
  EXPECT_EQ(uikit::withoutIsolates(card->receivedMoneyLabel.lock()->text()), "收获 " + std::to_string(kMileage) + " 里程");
  EXPECT_TRUE(card->focusBtn.lock()->isHidden());
  // The last frames of the camera show faintly through the card.
  EXPECT_TRUE(matchesReference("screens-host-end-card", {screen->liveShowView}));
  // The camera session may still be running when the card appears, so its stop is waited for.
  EXPECT_TRUE(supporttest::waitUntil([&] { return !screen->plCameraManager->session()->isRunning(); },
                                     supporttest::kMediaLimit))
      << "the publisher stopped";

  // Every other way of ending finds the broadcast ended.
  screen->handleWhenGoBack();
  UserManager::sharedInstance()->logout();
  // Logging out during or after a broadcast pops the screen after a delay. Going past that delay
  // gives a late second "closeLive" the chance to show up in the count.
  environment_.advance(UserManager::kPopDelayAfterBroadcast + 1);
  ASSERT_TRUE(waitForCloseLive(1));
  EXPECT_EQ(app->requestsTo("Live", "closeLive")[0].param(CloseLiveRequest::kHostUidKey), kHostUid);
}

TEST_F(HostLiveTest, TheCardsBackButtonLeavesTheLiveScreen) {
  loginHost(true);
  auto screen = goLive("card");
  ASSERT_NE(screen, nullptr);
  // This ends the live without the stop button's question. The accepted "closeLive" brings the
  // card, and the screen stays until the card's own button is tapped.
  screen->handleWhenGoBack();
  ASSERT_TRUE(waitForCloseLive(1));
  ASSERT_NE(screen->liveCompleteView, nullptr);
  EXPECT_EQ(top<LiveVideoVC>(), screen) << "the card waits for the host";
  screen->liveCompleteView->goBackBtn.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  environment_.advance(1);
  EXPECT_EQ(top<LiveVideoVC>(), nullptr);
  EXPECT_TRUE(rootNav()->interactivePopGestureRecognizer()->isEnabled()) << "the swipe works again";
}

// The screen's buttons lie over the room's lower right: a chat full of
// wrapped rows ends above them, its last line readable.
TEST_F(HostLiveTest, AFullChatEndsAboveTheScreensButtons) {
  loginHost(true);
  auto screen = goLive("full");
  ASSERT_NE(screen, nullptr);
  const auto chat = screen->liveContainerView->liveChatRoomView.lock();
  ASSERT_NE(chat, nullptr);
  // The publisher's two states come first, then rows enough to fill the chat.
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 2; }));
  // The two publisher rows are waited for first, so that the total below is exact.
  const foundation::Value ext = VelqMacroFile::createExtWithIsNeedUserInfo(true, false, RoomMessageTypeChat, {});
  constexpr int kRows = 6;
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = "第" + std::to_string(row) + "行：今晚的东京塔亮起了橙色的灯，大家一起来看夜景吧";
    ASSERT_TRUE(chat->sendTextMessageWithText(foundation::Value(text), ext));
  }
  // Two publisher rows and six messages make 8.
  ASSERT_TRUE(supporttest::waitUntil([&] { return chat->dataArray.size() == 2 + kRows; }));
  // Each row shows its message sent, without a spinner, once the server
  // has it: every message first (the last rows may not show yet), then
  // every row that shows once the chat has scrolled to its end.
  ASSERT_TRUE(supporttest::waitUntil([&] {
    // Rows from others count as done; only the host's own messages have a sending state to wait
    // for.
    return std::all_of(chat->dataArray.begin(), chat->dataArray.end(), [](const std::shared_ptr<MessageModel>& model) {
      return !model->isSender || model->messageStatus() == vqsdk::VQMessageStatusSuccessed;
    });
  }));
  environment_.advance(1);
  ASSERT_TRUE(supporttest::waitUntil([&] {
    const auto cells = chat->tableView.lock()->visibleCells();
    // Cells of another type give a null pointer in the cast and pass, as they have no spinner to
    // check.
    return std::all_of(cells.begin(), cells.end(), [](const uikit::UITableViewCellPtr& cell) {
      const auto* row = dynamic_cast<const LiveChatBaseCell*>(cell.get());
      return !row || !row->actView->isAnimating();
    });
  }));

  const auto root = screen->view();
  // The chat lies inside the overlay, so its corner is converted to the root view's coordinates
  // before it is compared with the buttons.
  const uikit::CGPoint chatTop = chat->convertPointToView({0, 0}, root.get());
  const double chatBottom = chatTop.y + chat->bounds().size.height;
  const double chatRight = chatTop.x + chat->bounds().size.width;
  for (const auto& button : {screen->shareBtn, screen->cameraChangeBtn, screen->lightBtn, screen->stopBtn}) {
    const uikit::CGRect frame = button->frame();
    // A button that starts at or beyond the chat's right edge cannot cover it, whatever its
    // height.
    if (frame.origin.x >= chatRight) continue;
    EXPECT_LE(chatBottom, frame.origin.y) << button->titleLabel()->text() << " lies over the chat";
  }
  EXPECT_TRUE(matchesReference("screens-host-full-chat", {screen->liveShowView}));
}

TEST_F(HostLiveTest, AFailedCloseLiveLeavesAtOnceAndIsRetriedUntilTheServerAccepts) {
  loginHost(true);
  auto screen = goLive("retry");
  ASSERT_NE(screen, nullptr);
  // The weak pointer tells when the screen is gone, once the test's own reference is dropped
  // below.
  const std::weak_ptr<LiveVideoVC> weakScreen = screen;
  peers::AppReply refused = peers::AppReply::envelope(0, "系统繁忙");
  peers::AppReply broken;
  broken.status = 502;
  // Scripted replies are used up in order: the first request is refused, the second gets a 502,
  // and the third reaches the accepting handler. That makes three requests in all.
  app->script("Live", "closeLive", refused);
  app->script("Live", "closeLive", broken);
  screen->handleWhenGoBack();
  screen.reset();
  ASSERT_TRUE(waitForCloseLive(1));
  environment_.advance(0.5);  // the pop animation
  EXPECT_EQ(top<LiveVideoVC>(), nullptr) << "left without the card";
  // The screen is gone before the first retry, so the retries cannot depend on it.
  EXPECT_TRUE(weakScreen.expired());

  // Each delay counts from the failure before it, so that failure has to be handled before time
  // moves on. Advancing both delays in one step would not give the second one its start.
  environment_.advance(CloseLiveRequest::kRetryDelaysSeconds[0]);
  ASSERT_TRUE(waitForCloseLive(2));
  environment_.advance(CloseLiveRequest::kRetryDelaysSeconds[1]);
  ASSERT_TRUE(waitForCloseLive(3));
  // Ten times the next delay would bring out a fourth request if the accepted answer had not ended
  // the retries.
  environment_.advance(CloseLiveRequest::kRetryDelaysSeconds[2] * 10);
  ASSERT_TRUE(waitForCloseLive(3)) << "accepted: no more retries";
  for (const auto& request : app->requestsTo("Live", "closeLive")) {
    EXPECT_EQ(request.param(CloseLiveRequest::kHostUidKey), kHostUid);
  }
}

TEST_F(HostLiveTest, RetriesStopAfterTheLastDelayAndAtTheNewVersionFlag) {
  loginHost(true);
  // Here the server gives no answer at all, a failure of the connection, unlike the refusal and
  // the 502 in the test before.
  app->setHandler("Live", "closeLive", [](const peers::AppRequest&) {
    peers::AppReply reply;
    reply.dropWithoutAnswer = true;
    return reply;
  });
  // Sent without a live screen and with null for the other arguments, so the retries are seen on
  // their own.
  CloseLiveRequest::send(kHostUid, nullptr, nullptr);
  ASSERT_TRUE(waitForCloseLive(1));
  std::size_t sent = 1;
  // Each delay brings one more request, so the total is one plus the number of delays. After the
  // last one, even a long wait adds nothing.
  for (double delay : CloseLiveRequest::kRetryDelaysSeconds) {
    environment_.advance(delay);
    ASSERT_TRUE(waitForCloseLive(++sent));
  }
  environment_.advance(CloseLiveRequest::kRetryDelaysSeconds[0] * 100);
  ASSERT_TRUE(waitForCloseLive(sent));

  // The record is emptied so that the second half counts from one again.
  app->clearRequests();
  // This flag is final although it is not an acceptance. The handler that drops requests is still
  // set, so a retry would be recorded as a second request.
  app->script("Live", "closeLive", peers::AppReply::envelope(AuthorizeURL::kFlagNewVersion, "请升级"));
  CloseLiveRequest::send(kHostUid, nullptr, nullptr);
  ASSERT_TRUE(waitForCloseLive(1));
  environment_.advance(CloseLiveRequest::kRetryDelaysSeconds[0] * 100);
  ASSERT_TRUE(waitForCloseLive(1));
}

TEST_F(HostLiveTest, StoppingOnCellularSendsOneCloseLiveBeforeTheRoomHearsTen) {
  loginHost(true);
  viewerJoins();
  auto screen = goLive("cellular");
  ASSERT_NE(screen, nullptr);
  // The notification is posted by hand; the reachability source itself stays on WiFi.
  foundation::NotificationCenter::defaultCenter().postNotificationName(AFNetGetData::kNetworkTypeChangeNotification,
                                                                      Value(1));
  ASSERT_TRUE(supporttest::waitUntil([&] { return cellularAlertOver(*screen->view()) != nullptr; }));
  // The alert's first button stops the broadcast: the tip changes to the text of state 10 at once,
  // before "closeLive" is answered.
  cellularAlertOver(*screen->view())->button(0)->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  EXPECT_EQ(screen->tipsLabel->text(), "停止了直播");
  EXPECT_FALSE(UserManager::sharedInstance()->loginUser()->isMyselfInLiving);
  ASSERT_TRUE(waitForCloseLive(1));
  EXPECT_TRUE(supporttest::waitUntil([&] { return viewerSees("主播已经离开了房间") == 1; }));
  // State 10 also reaches the room as an end of the live; the extra seconds show that it brings no
  // second "closeLive".
  environment_.advance(5);
  EXPECT_EQ(requestCount("closeLive"), 1u);
}

TEST_F(HostLiveTest, LoggingOutWhileLiveSendsOneCloseLiveForTheHost) {
  loginHost(true);
  auto screen = goLive("logout");
  ASSERT_NE(screen, nullptr);
  UserManager::sharedInstance()->logout();
  EXPECT_EQ(UserManager::sharedInstance()->loginUser(), nullptr);
  ASSERT_TRUE(waitForCloseLive(1));
  // The logged-in user is already null by now, so the request must carry a uid taken before the
  // logout cleared it.
  EXPECT_EQ(app->requestsTo("Live", "closeLive")[0].param(CloseLiveRequest::kHostUidKey), kHostUid);
  environment_.advance(UserManager::kPopDelayAfterBroadcast + 1);
  EXPECT_EQ(top<LiveVideoVC>(), nullptr);
  // Neither releasing the screen nor a minute of late timers may send another request.
  screen.reset();
  environment_.advance(60);
  EXPECT_EQ(requestCount("closeLive"), 1u);
}

TEST_F(HostLiveTest, APoorNetworkRunsOneDiagnosisWhoseReportNamesTheCountryAndTheStream) {
  loginHost(true);
  streamName = "poor";
  // goLive is not used, since the diagnosis does not need a connected publisher; a first tip is
  // enough to compare with.
  auto screen = openLiveScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !screen->tipsLabel->text().empty(); }, supporttest::kMediaLimit));
  const std::string tip = screen->tipsLabel->text();
  // Observers run during the post, so the tip is compared before the main loop can bring another
  // publisher state.
  foundation::NotificationCenter::defaultCenter().postNotificationName(
      PLCameraMyManager::kSessionStateNotification, Value(),
      dictionary({{PLCameraManagerSessionStateKey, PLCameraMyManager::kStatePoorNetwork}}));
  EXPECT_EQ(screen->tipsLabel->text(), tip);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !app->requestsTo("Live", "qiniuReport").empty(); },
                                     supporttest::kMediaLimit));
  // Lets a report still under way be handled, so that a second diagnosis would show in the count.
  settle();
  const auto reports = app->requestsTo("Live", "qiniuReport");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].param("country"), kCountryCode);
  // The report carries the stream's id, which streamJSON forms as "z1.live." plus the name, here
  // "poor".
  EXPECT_EQ(reports[0].param("rtmp_url"), "z1.live.poor");
  EXPECT_NE(reports[0].param("description").find("七牛云上传"), std::string::npos);
  EXPECT_NE(reports[0].param("description").find("127.0.0.1"), std::string::npos) << "the publish host";
}

// The tip runs the screen's width below the overlay's badges, so a long one
// (back from the background) leaves the mileage badge readable.
TEST_F(HostLiveTest, TheTipStaysClearOfTheOverlaysBadges) {
  loginHost(true);
  auto screen = goLive("tip");
  ASSERT_NE(screen, nullptr);
  foundation::Notification note;
  note.userInfo = foundation::Value::makeDictionary();
  note.userInfo.setObject(PLCameraMyManager::kStateForeground, PLCameraManagerSessionStateKey);
  // The handler is called directly with the foreground state, so the app need not really go to the
  // background and back.
  screen->pLCameraManagerSessionStateChange(note);
  ASSERT_EQ(screen->tipsLabel->text(), "主播进入前台，画面又回来了");
  const auto root = screen->view();
  const auto tip = screen->tipsLabel;
  // Tip and badges sit in different parent views, so both are converted to the root view. A
  // badge's lower edge is the point at its own height, and it may touch the tip's top but not pass
  // it.
  const double tipTop = tip->convertPointToView({0, 0}, root.get()).y;
  for (const auto& badge : {screen->liveContainerView->watchNumsbgView.lock(), screen->liveContainerView->incomeBgView.lock()}) {
    ASSERT_NE(badge, nullptr);
    EXPECT_LE(badge->convertPointToView({0, badge->bounds().size.height}, root.get()).y, tipTop);
  }
  // The camera and the room's rows (the publisher's states arrive on their
  // own time) are left out of the comparison.
  EXPECT_TRUE(matchesReference("screens-host-foreground-tip",
                               {screen->liveShowView, screen->liveContainerView->liveChatRoomView.lock()}));
}

TEST_F(HostLiveTest, PublisherStatesBecomeTipsAndOnlyPositiveOnesReachTheRoom) {
  struct Case {
    int state;
    const char* tip;
    bool toRoom;
  };
  // The tip and the room rule are independent: 0 has a tip but stays on the host's screen, while 4
  // and 13 have none and still go to the room. The border lies between 0 and 1. A null tip means
  // that the state has no text.
  const Case cases[] = {{-4, nullptr, false},
                        {-3, "正在初始化相机和麦克风", false},
                        {0, "未知的连接状态", false},
                        {1, "连接中...", true},
                        {2, "已连接,开始直播...", true},
                        {3, "断开中...", true},
                        {4, nullptr, true},
                        {6, "连接出错,2秒后开始重连", true},
                        {10, "停止了直播", true},
                        {11, "主播进入后台，只有声音", true},
                        {12, "主播进入前台，画面又回来了", true},
                        {13, nullptr, true},
                        {-7, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const char* tip = LiveVideoVC::tipForState(c.state);
    // A std::string cannot be made from a null pointer, so a missing tip is compared as "-".
    EXPECT_EQ(tip ? std::string(tip) : std::string("-"), c.tip ? std::string(c.tip) : std::string("-"));
    EXPECT_EQ(LiveVideoVC::isPassedToRoom(c.state), c.toRoom);
  }
}

}  // namespace
}  // namespace hosttest
