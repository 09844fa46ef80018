// The broadcast preview's edges: what "createLive" carries without a title
// or a position, restarting and leaving the count-down, a refused live and a
// live the dispatcher cannot open.
#include "Src/account/social/PlatformModel.h"
#include "Src/account/social/ShareTile.h"
#include "Src/account/social/ShareView.h"
#include "tests/Src/live/screens/HostEnvironment.h"
#include "tests/support/Wait.h"

namespace hosttest {
namespace {

// Drives the broadcast preview through its own controls on a simulated clock, then checks what
// reached the application server and which page is left on screen. A test logs the host in, opens
// the preview through the dispatcher, presses start and moves the clock through the count-down.
// Requests are counted over the whole test, so a count of zero shows that nothing was sent at any
// point since its start. Replies other than the default are scripted before the count-down ends.
class PreviewLiveTest : public HostEnvironment {
 protected:
  void SetUp() override {
    HostEnvironment::SetUp();
    loginHost(true);
  }

  // The cast gives null when nothing is presented or the presented page is of another type, so
  // callers assert on the result before using it.
  std::shared_ptr<PreviewLiveVC> openPreview() {
    goToVC::sharedInstance()->goToPreviewLiveVC();
    return std::dynamic_pointer_cast<PreviewLiveVC>(rootNav()->presentedViewController());
  }

  static void start(PreviewLiveVC& preview) {
    preview.startLiveBtn->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  }

  // Counts down and waits for the answer to "createLive".
  void countDownAndWait() {
    // Three intervals take the label from 3 to zero. The wait is for exactly one request in the
    // whole test, so this suits only the first "createLive" of a test.
    environment_.advance(PreviewLiveVC::kCountDownInterval * 3);
    supporttest::waitUntil([&] { return requestCount("createLive") == 1; });
    settle();
  }
};

TEST_F(PreviewLiveTest, ShareButtonsAreTheSharePanelsTilesTaggedWithTheirPlatforms) {
  const auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  std::vector<long> tags;
  for (const auto& view : preview->shareBtnsBgView->subviews()) {
    const auto button = std::dynamic_pointer_cast<ShareTileButton>(view);
    ASSERT_NE(button, nullptr) << "picture above title, as in the share panel";
    EXPECT_EQ(button->tag(), ShareView::shareIndexOfTitle(button->currentTitle()));
    tags.push_back(button->tag());
  }
  // Compares the order as well as the tags: subviews are read in the order the panel holds them.
  EXPECT_EQ(tags, (std::vector<long>{kShareWeibo, kShareQZone, kShareQQ, kShareWeChatMoments, kShareWeChatFriend}));
}

TEST_F(PreviewLiveTest, WithoutTitleOrPositionTheLiveIsCreatedWithNeither) {
  services::LocationSimulation::shared().setStatus(services::CLAuthorizationStatus::Denied);
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  // Tick length times tick count is the locator's whole timeout, so the preview has had its full
  // chance to find a country before start is pressed.
  environment_.advance(CLocationManager::kTimeoutTickSeconds * CLocationManager::kTimeoutTicks);
  EXPECT_EQ(preview->countryCode, std::nullopt);
  start(*preview);
  countDownAndWait();
  const auto sent = app->requestsTo("Live", "createLive")[0];
  // The parameters must be absent, which is different from being sent empty.
  EXPECT_FALSE(sent.has("title"));
  EXPECT_FALSE(sent.has("country"));
  EXPECT_NE(top<LiveVideoVC>(), nullptr);
}

TEST_F(PreviewLiveTest, ATitleOfSpacesIsSentAsTyped) {
  placeInJapan();
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->myTextView->becomeFirstResponder();
  ASSERT_TRUE(uikit::SimulatedKeyboard::shared().type("   "));
  environment_.advance(1);
  start(*preview);
  countDownAndWait();
  EXPECT_EQ(app->requestsTo("Live", "createLive")[0].param("title"), "   ");
}

// A title longer than its box keeps the line being typed in view.
TEST_F(PreviewLiveTest, ALongTitleKeepsTheLineBeingTypedInView) {
  placeInJapan();
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->myTextView->becomeFirstResponder();
  ASSERT_TRUE(uikit::SimulatedKeyboard::shared().type("东京塔下的夜景，沿着隅田川一路走到浅草寺，最后在上野公园看樱花"));
  environment_.advance(1);
  const auto& title = *preview->myTextView;
  ASSERT_GT(title.contentSize().height, title.bounds().size.height);
  // The offset is the text height minus the box height: 90 points of text in a box of 60 would
  // scroll to 30, putting the last line at the bottom edge.
  EXPECT_EQ(title.contentOffset().y, title.contentSize().height - title.bounds().size.height);
  EXPECT_TRUE(matchesReference("screens-preview-long-title"));
}

TEST_F(PreviewLiveTest, ASecondStartCountsFromThreeAgainWithOneTimer) {
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  start(*preview);
  environment_.advance(PreviewLiveVC::kCountDownInterval * 2);
  EXPECT_EQ(preview->timerLabel->text(), "1");
  start(*preview);
  EXPECT_EQ(preview->timerLabel->text(), "3");
  // Two intervals take 3 to 1 with one timer. Had the first timer survived, the label would fall
  // twice as fast and the request would already be out.
  environment_.advance(PreviewLiveVC::kCountDownInterval * 2);
  EXPECT_EQ(preview->timerLabel->text(), "1");
  EXPECT_EQ(requestCount("createLive"), 0u);
  // The label stands at 1, so the first of these three intervals ends the count-down; the other
  // two would expose a second request.
  countDownAndWait();
  EXPECT_EQ(requestCount("createLive"), 1u);
}

TEST_F(PreviewLiveTest, LeavingDuringTheCountDownSendsNothing) {
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  start(*preview);
  environment_.advance(PreviewLiveVC::kCountDownInterval);
  preview->closeBtn->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  EXPECT_FALSE(preview->myTimer.isRunning());
  // Only two intervals were left, so five would carry a timer that was still running well past
  // zero.
  environment_.advance(PreviewLiveVC::kCountDownInterval * 5);
  settle();
  EXPECT_EQ(requestCount("createLive"), 0u);
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr);
  EXPECT_EQ(preview->bgImageView, nullptr) << "dropped once the dismissal finished";
}

// A push or a link opened during the count-down ends the preview, as
// cancelled: the count-down stops and no broadcast is created under the
// page it opens.
TEST_F(PreviewLiveTest, ARouteFromOutsideDuringTheCountDownEndsThePreviewAndSendsNothing) {
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  start(*preview);
  environment_.advance(PreviewLiveVC::kCountDownInterval);
  ADObj page;
  page.goToType = goToVC::kWebPageType;
  page.goToIdOrURL = "http://127.0.0.1:1/activity";
  goToVC::sharedInstance()->goToADSomewhereFromOutside(page);
  // The clock has not moved since the route was taken, so the dismissal cannot depend on an
  // animation finishing.
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr) << "gone at once";
  EXPECT_EQ(preview->view()->window(), nullptr);
  EXPECT_FALSE(preview->myTimer.isRunning());
  environment_.advance(PreviewLiveVC::kCountDownInterval * 5);
  settle();
  EXPECT_EQ(requestCount("createLive"), 0u);
}

TEST_F(PreviewLiveTest, ARefusedLiveHidesTheCoverAndTheHostMayStartAgain) {
  // Status 0 marks the refusal; the text is the server's message.
  app->script("Live", "createLive", peers::AppReply::envelope(0, "今日直播次数已用完"));
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  start(*preview);
  countDownAndWait();
  EXPECT_TRUE(preview->timerBgView->isHidden());
  EXPECT_EQ(rootNav()->presentedViewController(), preview);
  // Only the restart is checked, since the refused request already counts as one and a second
  // would make two.
  start(*preview);
  EXPECT_FALSE(preview->timerBgView->isHidden());
  EXPECT_EQ(preview->timerLabel->text(), "3");
}

// The reply has status 1 and a stream but no room, so success alone must not open the live page.
TEST_F(PreviewLiveTest, ALiveWithoutRoomKeepsThePreview) {
  app->script("Live", "createLive",
              peers::AppReply::envelope(1, "", dictionary({{"stream", dictionary({{"id", "z1.live.x"}})}})));
  auto preview = openPreview();
  ASSERT_NE(preview, nullptr);
  start(*preview);
  countDownAndWait();
  EXPECT_TRUE(preview->timerBgView->isHidden());
  EXPECT_EQ(rootNav()->presentedViewController(), preview);
  EXPECT_EQ(top<LiveVideoVC>(), nullptr);
}

}  // namespace
}  // namespace hosttest
