// The home container and its live-list tab: tabs and the log-in check,
// column reloads, the system-message red dot, and pictures of both tabs
// compared with their references.
#include <atomic>

#include "Src/account/me/MeVC.h"
#include "Src/account/people/SearchVC.h"
#include "platform/foundation/Bundle.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/platform/av/WavFile.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace apptest {
namespace {

using appservices::StandInScreen;

class HomeTabsTest : public HomeTest {
 protected:
  // Tab 0 is the live list, tab 1 the profile; at() throws for an index outside the array.
  std::shared_ptr<uikit::UIButton> tabButton(int index) const { return homeVC->tabBar->btnArray.at(index); }
  // The container holds the view of the chosen tab, so its first subview tells which one is shown;
  // null while it is empty.
  uikit::UIViewPtr shownTab() const {
    const auto& shown = homeVC->containerView->subviews();
    return shown.empty() ? nullptr : shown.front();
  }
  // The controller holds the dot weakly, so this is null once the view is gone.
  uikit::UIViewPtr redDot() const { return indexVC()->haveMsgRedView.lock(); }
};

TEST_F(HomeTabsTest, LaunchShowsTheLiveListTabOnTheGlobalColumn) {
  launchHome();
  ASSERT_EQ(delegate->homeTabBarControllersArray.size(), 2u);
  ASSERT_NE(indexVC(), nullptr);
  EXPECT_EQ(shownTab(), indexVC()->view());
  EXPECT_EQ(indexVC()->parentViewController(), homeVC);
  // Columns count from 0: 关注, 全球, 最新. The live list therefore opens on the middle one.
  EXPECT_EQ(indexVC()->myColumnScrollView->getCurrentIndex(), 1);
  EXPECT_EQ(indexVC()->view()->frame(), homeVC->containerView->bounds());
  // The mask has one bit for each orientation, and portrait is 1 << 1 = 2, so no other orientation
  // is allowed.
  EXPECT_EQ(homeVC->supportedInterfaceOrientations(), 2u);
  // The home is the root of the stack, so there is nothing to swipe back to.
  EXPECT_FALSE(delegate->rootNav->interactivePopGestureRecognizer()->isEnabled());
  // A third of the 375-point screen width, which is 125.
  EXPECT_DOUBLE_EQ(homeVC->liveBtn->frame().size.width, 375.0 / 3);
  // The first drawing reloads no column, and logged out nothing asks the server.
  EXPECT_EQ(trace, Trace{"engine launch"});
  harness.advance(1);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(redDot()->isHidden());
}

TEST_F(HomeTabsTest, ProfileTabWhileLoggedOutAsksForLoginAndReturnsToTheFirstTab) {
  launchHome();
  ASSERT_TRUE(harness.tap(tabButton(1)));
  // Stops 0.01 s short of the reset: the login screen is already on top while the tab bar still
  // marks the profile button.
  harness.advance(HomeViewController::kResetTabDelay - 0.01);
  EXPECT_NE(std::dynamic_pointer_cast<LoginCoverScreen>(delegate->rootNav->topViewController()), nullptr);
  // The profile is never put into the container; only the mark on the tab bar moves and is then
  // set back.
  EXPECT_EQ(shownTab(), indexVC()->view());
  EXPECT_EQ(homeVC->tabBar->lastBtnTag, 1);
  harness.advance(0.01);
  EXPECT_EQ(homeVC->tabBar->lastBtnTag, 0);
  EXPECT_EQ(shownTab(), indexVC()->view());
  // The gesture is checked once the push to the login screen has had time to finish.
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_TRUE(delegate->rootNav->interactivePopGestureRecognizer()->isEnabled()) << "covered by the login screen";
}

TEST_F(HomeTabsTest, ProfileTabWhileLoggedInShowsItAndRepeatTapsReloadOnlyTheLiveList) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  // Drops what the launch recorded, so the trace holds only what the taps cause.
  trace.clear();
  ASSERT_TRUE(harness.tap(tabButton(1)));
  EXPECT_EQ(shownTab(), delegate->homeTabBarControllersArray[1]->view());
  // Switching tabs takes the old controller out of the container's children, not just its view off
  // the screen.
  EXPECT_EQ(indexVC()->parentViewController(), nullptr);
  ASSERT_TRUE(harness.tap(tabButton(1)));
  EXPECT_TRUE(trace.empty());
  ASSERT_TRUE(harness.tap(tabButton(0)));
  EXPECT_EQ(shownTab(), indexVC()->view());
  ASSERT_TRUE(harness.tap(tabButton(0)));
  // Of the four taps only the last reloads: it hits the live list while that is already shown.
  // Coming back from the profile does not count as a repeat.
  EXPECT_EQ(trace, Trace{"reload 全球 wait"});
}

TEST_F(HomeTabsTest, ATabChosenWhileTheHomeSlidesBackInAppearsWithIt) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  delegate->rootNav->pushViewController(std::make_shared<StandInScreen>(), true);
  harness.advance(1);
  // No time passes between this animated pop and the tap, so the tab changes in the middle of the
  // slide.
  delegate->rootNav->popToRootViewControllerAnimated(true);
  ASSERT_TRUE(harness.tap(tabButton(1)));
  harness.advance(1);
  const auto profile = delegate->homeTabBarControllersArray[1];
  EXPECT_TRUE(profile->isAppeared());
  // The replaced tab must not be left halfway through appearing when the slide ends.
  EXPECT_FALSE(indexVC()->isAppeared() || indexVC()->isAppearing());
  // The profile shows the account (filled as it appears), its list above the tab bar.
  EXPECT_NE(harness.findViewWithText("Lin"), nullptr);
  const auto me = std::dynamic_pointer_cast<MeVC>(profile);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->myTableView->frame(), homeVC->containerView->bounds());
}

TEST_F(HomeTabsTest, ColumnsReloadOnRepeatedTitleTapsAndOnSettlingButNotAtFirstDrawing) {
  launchHome();
  trace.clear();
  const auto columns = indexVC()->myColumnScrollView;
  // Swiping to "最新" reloads it.
  columns->containerScrollView->setContentOffset({375 * 2, 0});
  // Called by hand to stand for the end of a swipe. The offset of 375 * 2 = 750 is page 2.
  columns->scrollViewDidEndDecelerating(*columns->containerScrollView);
  EXPECT_EQ(trace, Trace{"reload 最新 wait"});
  // Tapping "关注" moves there (and reloads on settling); tapping it again
  // reloads it once more.
  trace.clear();
  const auto focusTitle = harness.findViewWithText("关注");
  ASSERT_TRUE(harness.tap(focusTitle));
  harness.advance(1);
  ASSERT_TRUE(harness.tap(focusTitle));
  harness.advance(1);
  // The first entry comes from settling on the column, the second from the repeated tap. The outer
  // parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(trace, (Trace{"reload 关注 wait", "reload 关注 wait"}));
  // There are three columns, so index 3 is one past the last and gets an empty title.
  EXPECT_EQ(indexVC()->multiColumnScrollViewStringForTabBtnAtIndex(*columns, 3), "");
}

TEST_F(HomeTabsTest, OnlyTheColumnShownIsOnScreenAndOnlyWhileTheTabIs) {
  launchHome();
  harness.advance(1);
  const auto& columns = indexVC()->arrayViews;
  // Reads the state afresh at each call, one flag for each column in order from left to right.
  auto appeared = [&] {
    std::vector<bool> flags;
    for (const auto& column : columns) flags.push_back(column->isAppeared());
    return flags;
  };
  EXPECT_EQ(appeared(), (std::vector<bool>{false, true, false}));
  indexVC()->liveListColumns()->autoClickedTabBarWithIndex(2);
  harness.advance(1);
  EXPECT_EQ(appeared(), (std::vector<bool>{false, false, true}));
  delegate->rootNav->pushViewController(std::make_shared<StandInScreen>(), true);
  harness.advance(1);
  // A screen pushed over the home makes the shown column disappear too, although the tab has not
  // changed.
  EXPECT_EQ(appeared(), (std::vector<bool>{false, false, false}));
  delegate->rootNav->popToRootViewControllerAnimated(true);
  harness.advance(1);
  // Returning brings back the column chosen before, not the one the tab starts on.
  EXPECT_EQ(appeared(), (std::vector<bool>{false, false, true}));
}

TEST_F(HomeTabsTest, SearchOpensForEveryoneMessagesOnlyAfterLogin) {
  launchHome();
  ASSERT_TRUE(harness.tap(indexVC()->searchBtn));
  harness.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<SearchVC>(delegate->rootNav->topViewController()), nullptr);
  // Clears the search screen at once, so the next check cannot find it on top.
  delegate->rootNav->popToRootViewControllerAnimated(false);
  // The button is reached as the first subview of its background view.
  ASSERT_TRUE(harness.tap(indexVC()->msgBtnBgView->subviews().front()));
  harness.advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<LoginCoverScreen>(delegate->rootNav->topViewController()), nullptr);
}

TEST_F(HomeTabsTest, RedDotFollowsTheServerForTheAccountThatAsked) {
  // Atomic because the server's handler may read it on another thread while the test changes it.
  std::atomic<int> haveNewMsg{0};
  server.setHandler(MHandle::kRedDotModule, MHandle::kRedDotAction, [&haveNewMsg](const peers::AppRequest&) {
    Value payload = Value::makeDictionary();
    payload.setObject(haveNewMsg.load(), MHandle::kHaveNewMsgKey);
    return peers::AppReply::envelope(1, "", payload);
  });
  const auto asked = [this] { return server.requestsTo(MHandle::kRedDotModule, MHandle::kRedDotAction).size(); };
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  // The tab asked as it appeared, and again 0.25 s after the launch's
  // activation: no news.
  harness.advance(MHandle::kBecomeActiveDelay);
  // Requests still under way would make both the count and the dot unreliable.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(asked(), 2u);
  EXPECT_TRUE(redDot()->isHidden());

  // A new system message: the next activation shows the dot 0.25 s later.
  haveNewMsg = 1;
  // The app is already active after the launch, so it has to resign first for a new activation to
  // happen.
  uikit::UIApplication::sharedApplication().resignActive();
  uikit::UIApplication::sharedApplication().becomeActive();
  harness.advance(MHandle::kBecomeActiveDelay - 0.01);
  // Just short of the delay nothing has been asked yet; the remaining 0.01 s sends the request.
  EXPECT_EQ(asked(), 2u);
  harness.advance(0.01);
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(asked(), 3u);
  EXPECT_FALSE(redDot()->isHidden());

  // A failure keeps the dot.
  server.script(MHandle::kRedDotModule, MHandle::kRedDotAction, peers::AppReply::raw(500, "down"));
  // Called directly, the helper asks at once, without the delay that follows an activation.
  MHandle::sharedInstance()->getSystemMessageHasNew();
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(asked(), 4u);
  EXPECT_FALSE(redDot()->isHidden());

  // An answer that arrives after the log-out changes nothing.
  redDot()->setHidden(true);
  peers::AppReply late = peers::AppReply::envelope(1, "", appservices::json(R"({"have_new_msg": 1})"));
  // The delay keeps the reply back until after the log-out. It reports a new message, so a dot
  // that stays hidden shows that the reply was dropped.
  late.delayMs = 200;
  server.script(MHandle::kRedDotModule, MHandle::kRedDotAction, late);
  MHandle::sharedInstance()->getSystemMessageHasNew();
  session()->logout();
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(asked(), 5u);
  EXPECT_TRUE(redDot()->isHidden());
  // Logged out, an activation hides the dot without asking.
  redDot()->setHidden(false);
  MHandle::sharedInstance()->handleWhenApplicationDidBecomeActive();
  EXPECT_TRUE(redDot()->isHidden());
  // The count stays at five, so the dot was hidden without a request.
  EXPECT_EQ(asked(), 5u);
}

TEST_F(HomeTabsTest, DefaultShareObjectsAreNewEachTime) {
  const auto first = MHandle::sharedInstance()->getShareObj();
  const auto second = MHandle::sharedInstance()->getShareObj();
  // Compares the pointers, not the contents. Both objects are still held, so they cannot share an
  // address by chance.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->shareTitle, second->shareTitle);
  EXPECT_EQ(first->shareContent, "漫拓旅行（Rovalo）直播");
  EXPECT_EQ(first->shareURL, MHandle::kShareURL);
  EXPECT_TRUE(first->shareImageUrl.empty());
}

TEST_F(HomeTabsTest, SoundsPlayOnceInTheAmbientCategoryAndReplaceEachOther) {
  const std::string resources = foundation::Bundle::resourcePath();
  constexpr int kRate = 8000;
  // FFmpeg reads a file by its content: a WAV named ".mp3" plays.
  avtest::writeWav(resources + "/ding.mp3", kRate, 1, kRate);
  // Half as many frames as the other sound: 4000 at 8000 a second last 0.5 s.
  avtest::writeWav(resources + "/bell.wav", kRate, 1, kRate / 2);
  const auto helper = MHandle::sharedInstance();
  // With an empty extension the helper finds the file ending in .mp3.
  helper->playSound("ding", "");
  ASSERT_NE(helper->soundMusicPlayer, nullptr);
  // Held here so that the player can still be asked after the helper has replaced it.
  const auto first = helper->soundMusicPlayer;
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(av::AVAudioSession::sharedInstance().category(), av::AVAudioSessionCategory::Ambient);
  harness.advance(0.25);
  helper->playSound("bell", "wav");
  EXPECT_FALSE(first->isPlaying());
  // The first sound stops after 0.25 s, which is 8000 / 4 = 2000 frames.
  EXPECT_EQ(av::NullAudioSink::shared().framesHeard(), kRate / 4);
  harness.advance(1);
  // The second adds its 4000 frames for 6000 in all. A full second has passed, twice its length,
  // so a repeating sound would have given more.
  EXPECT_EQ(av::NullAudioSink::shared().framesHeard(), kRate / 4 + kRate / 2);
  helper->playSound("missing", "");
  // A sound that cannot be found also clears the previous player.
  EXPECT_EQ(helper->soundMusicPlayer, nullptr);
}

TEST_F(HomeTabsTest, PicturesOfBothTabs) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  // Shown by hand, so that the picture includes the dot without a reply from the server.
  indexVC()->haveMsgRedView.lock()->setHidden(false);
  EXPECT_TRUE(screens::keyWindowMatchesReference("app-home-live-list-tab"));
  ASSERT_TRUE(harness.tap(tabButton(1)));
  EXPECT_TRUE(screens::keyWindowMatchesReference("app-home-profile-tab"));
}

}  // namespace
}  // namespace apptest
