/*
 * Drives the shared goToVC dispatcher inside a launched app and checks which screen a call leaves
 * on the root navigation stack, and with what settings. The fixture launches the app before each
 * test with nobody logged in, so tests of targets that need an account call logIn() first. Results
 * are read through depth() and the type of the top screen. Some pushes are animated, so the
 * harness clock is moved where a check depends on a screen having appeared.
 */
#include "Src/core/goToVC.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIDevice.h"
#include "tests/Src/core/AppServicesTestSupport.h"

namespace appservices {
namespace {

using foundation::Value;

class GoToVCTest : public AppServicesTest {
 protected:
  void SetUp() override {
    AppServicesTest::SetUp();
    launchApp();
  }

  void logIn() { ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin")))); }

  static ADObj target(std::int32_t type, const std::string& idOrURL, const std::string& name = "") {
    ADObj ad;
    ad.goToType = type;
    ad.goToIdOrURL = idOrURL;
    ad.goToName = name;
    return ad;
  }

  std::shared_ptr<goToVC> dispatcher() { return goToVC::sharedInstance(); }
  // The root counts too, so 1 means that nothing is pushed.
  std::size_t depth() { return rootNav()->viewControllers().size(); }
};

TEST_F(GoToVCTest, NavigationTargetsByType) {
  logIn();
  struct Case {
    std::int32_t type;
    const char* idOrURL;
    const char* name;
    const char* opens;  // "page <url> <title|nil>", "room <uid>" or "nothing"
  };
  // Type 2 opens a page, while type 3 looks at the identifier: "2002" is taken as a room, an http
  // address as a page with a fixed title, so the given name "ignored" does not show. An empty name
  // for type 2 arrives as no title rather than as empty text.
  const Case cases[] = {
      {2, "https://pages.test/a", "活动", "page https://pages.test/a 活动"},
      {2, "https://pages.test/b", "", "page https://pages.test/b nil"},
      {3, "2002", "", "room 2002"},
      {3, "http://replay.test/v", "ignored", "page http://replay.test/v 精彩回放"},
      {0, "2002", "", "nothing"},
      {1, "2002", "", "nothing"},
      {4, "https://pages.test/a", "", "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opens);
    // A screen left from the case before would be taken for this one's result, above all where
    // nothing should open.
    rootNav()->popToRootViewControllerAnimated(false);
    harness.runUntilIdle();
    dispatcher()->goToADSomewhereWithADObj(target(c.type, c.idOrURL, c.name));
    harness.advance(1);
    std::string opened = "nothing";
    if (const auto page = top<StandInActivityPage>()) {
      opened = "page " + page->url + " " + page->titleStr.value_or("nil");
      EXPECT_EQ(dispatcher()->activityVC, page);
    } else if (const auto room = top<StandInViewerRoom>()) {
      opened = "room " + room->liverUid;
      EXPECT_EQ(room->outerLiveObj, nullptr);
    }
    EXPECT_EQ(opened, c.opens);
  }
}

TEST_F(GoToVCTest, RoomChecksLoginFirstThenIdentifierThenBroadcasting) {
  // Nobody is logged in and the identifier is empty, so both checks would refuse; the login screen
  // shows which runs first.
  dispatcher()->goToWatchLiveWithLiverUid("", nullptr);
  harness.advance(1);
  EXPECT_NE(top<StandInLoginScreen>(), nullptr);  // login check before the empty identifier

  logIn();
  rootNav()->popToRootViewControllerAnimated(false);
  harness.runUntilIdle();
  dispatcher()->goToWatchLiveWithLiverUid("", nullptr);
  EXPECT_EQ(depth(), 1u);

  // The identifier is valid and the user logged in, so only the user's own broadcast can be what
  // keeps the room shut.
  session()->loginUser()->isMyselfInLiving = true;
  dispatcher()->goToWatchLiveWithLiverUid("2002", nullptr);
  EXPECT_EQ(depth(), 1u);
}

TEST_F(GoToVCTest, RoomOpenedWhileAnotherIsOnScreenClosesItFirstWithoutAnimation) {
  logIn();
  auto live = std::make_shared<LiveObj>();
  dispatcher()->goToWatchLiveWithLiverUid("2002", live);
  EXPECT_EQ(trace.back(), "engine login zq1001/pw1001 retry");
  const auto first = top<StandInViewerRoom>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->outerLiveObj, live);
  // Stopping 0.01 s short of the transition and then adding the rest pins down its length: an
  // unanimated push would have appeared already.
  harness.advance(uikit::UIViewController::kTransitionDuration - 0.01);
  EXPECT_FALSE(first->isAppeared());  // pushed animated
  harness.advance(0.01);
  EXPECT_TRUE(first->isAppeared());

  dispatcher()->goToWatchLiveWithLiverUid("3003", nullptr);
  // Recorded by the time the call returns. Depth 2 below is the root plus the new room, so the old
  // room is removed, not covered.
  EXPECT_EQ(trace.back(), "left room 2002");
  const auto second = top<StandInViewerRoom>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->liverUid, "3003");
  EXPECT_EQ(depth(), 2u);  // never in two rooms
  harness.runUntilIdle();
  EXPECT_TRUE(second->isAppeared());  // pushed without animation
}

TEST_F(GoToVCTest, HostLiveScreenNeedsRoomAndStreamIdentifiers) {
  auto live = std::make_shared<LiveObj>();
  live->roomId = "room";
  // The room identifier is set but the stream has no "id", which is enough for a refusal with the
  // error message and no push.
  live->liveStream = json(R"({"title": "no id"})");
  EXPECT_FALSE(dispatcher()->goToLiveVideoVCWittLiveInfoDic(live, true));
  EXPECT_NE(harness.findViewWithText(goToVC::kDataErrorMessage), nullptr);
  EXPECT_FALSE(dispatcher()->goToLiveVideoVCWittLiveInfoDic(nullptr, true));
  EXPECT_EQ(depth(), 1u);

  live->liveStream = json(R"({"id": "stream-1"})");
  EXPECT_TRUE(dispatcher()->goToLiveVideoVCWittLiveInfoDic(live, false));
  const auto screen = top<StandInHostLive>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->liveObj, live);
}

TEST_F(GoToVCTest, PreviewForAuthorisedHostsAuthorisationFormOtherwise) {
  logIn();
  // The form is pushed for a user without auth. With auth set the preview is presented over the
  // stack instead, which is why the depth is 1 then.
  dispatcher()->goToPreviewLiveVC();
  EXPECT_NE(top<StandInScreen>(), nullptr);
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr);

  rootNav()->popToRootViewControllerAnimated(false);
  session()->loginUser()->auth = true;
  dispatcher()->goToPreviewLiveVC();
  EXPECT_NE(std::dynamic_pointer_cast<StandInScreen>(rootNav()->presentedViewController()), nullptr);
  EXPECT_EQ(depth(), 1u);
}

TEST_F(GoToVCTest, ListsAndRechargeGetTheirSettings) {
  dispatcher()->goToFocusAndFansVCWithType(1, "2002");
  const auto list = top<StandInFocusAndFans>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, 1);
  EXPECT_EQ(list->uid, "2002");

  dispatcher()->goToRichGuysVCWithUid("3003");
  ASSERT_NE(top<StandInRichGuys>(), nullptr);
  EXPECT_EQ(top<StandInRichGuys>()->liverUid, "3003");

  dispatcher()->goToRecharge();
  EXPECT_NE(top<StandInScreen>(), nullptr);
  EXPECT_EQ(depth(), 4u);
}

TEST_F(GoToVCTest, PopBackFromTheLoginScreen) {
  struct Case {
    const char* stack;  // L marks the login screen, S any other screen above the root
    bool last;
    std::size_t depthAfter;
  };
  // Traced for "SLS": the stack is root, S, L, S, four deep. With the flag set it is cut to root
  // and S, so 2; without it the login screen ends on top, so 3. "SS" has no login screen and falls
  // back to the root either way.
  const Case cases[] = {
      {"SS", true, 1},     // no login screen: the bottom screen
      {"SS", false, 1},
      {"SLS", true, 2},    // the screen below the login screen
      {"SLS", false, 3},   // the login screen itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stack) + (c.last ? " last" : " login"));
    rootNav()->popToRootViewControllerAnimated(false);
    for (const char* kind = c.stack; *kind; ++kind) {
      if (*kind == 'L') {
        dispatcher()->goToLoginVC();
      } else {
        rootNav()->pushViewController(std::make_shared<StandInScreen>(), false);
      }
    }
    dispatcher()->popToLoginVCOrToLoginVCLast(c.last, false);
    EXPECT_EQ(depth(), c.depthAfter);
  }
  // Animated only on systems after major version 7.
  for (const char* version : {"7.1.2", "8.0"}) {
    uikit::UIDevice::currentDevice().setSystemVersion(version);
    rootNav()->setViewControllers({home, std::make_shared<StandInScreen>()}, false);
    harness.runUntilIdle();
    dispatcher()->popToLoginVCOrToLoginVCLast(true, true);
    harness.advance(0.01);
    // Animation is asked for in both rounds. On 7.1.2 home has appeared after 0.01 s, so the pop
    // was immediate; on 8.0 the transition is still running.
    EXPECT_EQ(home->isAppeared(), std::string(version) == "7.1.2") << version;
    harness.runUntilIdle();
  }
  // The device object outlives this test, so the version is put back for the tests that follow.
  uikit::UIDevice::currentDevice().setSystemVersion(uikit::UIDevice::kDefaultSystemVersion);

  // With the login screen at the bottom, the first flag also pops to index 0.
  const auto login = std::make_shared<StandInLoginScreen>();
  rootNav()->setViewControllers({login, std::make_shared<StandInScreen>()}, false);
  dispatcher()->popToLoginVCOrToLoginVCLast(true, false);
  EXPECT_EQ(rootNav()->viewControllers(), std::vector<uikit::UIViewControllerPtr>{login});
}

}  // namespace
}  // namespace appservices
