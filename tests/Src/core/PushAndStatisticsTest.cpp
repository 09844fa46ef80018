// Push routing, usage statistics and hot patching through the service
// simulations, with the app launched on the virtual clock.
#include <gtest/gtest.h>

#include "Src/core/BaiduStatistics.h"
#include "Src/core/JSPatchManager.h"
#include "Src/core/PushManager.h"
#include "Src/core/ServiceClientSettings.h"
#include "Src/core/UploadSettings.h"
#include "Src/core/data/UserDataBasic.h"
#include "tests/Src/core/AppServicesTestSupport.h"

namespace appservices {
namespace {

using foundation::Value;
using Event = services::StatisticsClient::Event;
using EventKind = services::StatisticsClient::EventKind;

class PushRoutingTest : public AppServicesTest {
 protected:
  // Wraps the payload as the launch options of an app that was started from a notification;
  // setObject takes the value first, then the key.
  static Value launchOptionsWith(const Value& payload) {
    Value options = Value::makeDictionary();
    options.setObject(payload, PushManager::kLaunchOptionsRemoteNotificationKey);
    return options;
  }
  std::shared_ptr<PushManager> router() { return PushManager::sharedInstance(); }
};

TEST_F(PushRoutingTest, LaunchRegistersWithThePushServiceAfterTheWindowShows) {
  launchApp();
  // Registration waits for the deferred start: none is made at launch, and it is there once the
  // delay has passed.
  EXPECT_FALSE(push->setup().has_value());
  harness.advance(AppDelegate::kDeferredStartDelay);
  EXPECT_EQ(push->registeredTypes(), PushManager::kNotificationTypes);
  const auto setup = push->setup();
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(setup->appKey, kPushKey);
  EXPECT_EQ(setup->channel, std::nullopt);
  EXPECT_TRUE(setup->apsForProduction);
}

TEST_F(PushRoutingTest, LaunchPayloadOpensItsTargetPointEightSecondsAfterLaunch) {
  // The type arrives as the text "2" and still selects the page target. Nobody is logged in, as a
  // page needs no account.
  launchApp(launchOptionsWith(json(R"({"goToType": "2", "goToIdOrURL": "https://pages.test/p"})")));
  // Two waits add up: the launch's deferred start and then the router's own delay. The check 0.01
  // s before the sum shows that neither is skipped.
  const double opensAt = AppDelegate::kDeferredStartDelay + PushManager::kRouteDelay;
  harness.advance(opensAt - 0.01);
  EXPECT_EQ(top<StandInActivityPage>(), nullptr);
  harness.advance(0.01);
  const auto page = top<StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "https://pages.test/p");
  EXPECT_EQ(page->titleStr, std::nullopt);  // a push carries no title
}

TEST_F(PushRoutingTest, PayloadsOpenOnlyFromOutsideTheAppAndOnlyWithAType) {
  launchApp();
  // A room target opens only for a logged-in user, so without this the later room check would find
  // something else on top.
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  auto& app = uikit::UIApplication::sharedApplication();
  const Value room = json(R"({"goToType": "3", "goToIdOrURL": "2002", "aps": {"alert": "开播了"}})");

  router()->handleWhenDidReceiveRemoteNotification(room);  // in the foreground
  harness.advance(1);
  EXPECT_EQ(top<StandInViewerRoom>(), nullptr);

  app.enterBackground();
  router()->handleWhenDidReceiveRemoteNotification(json(R"({"goToIdOrURL": "2002"})"));  // no type
  // Of the three payloads only this one both has a type and comes while the app is in the
  // background; its room opens once the app is back and the route delay has passed.
  router()->handleWhenDidReceiveRemoteNotification(room);
  app.enterForeground();
  harness.advance(PushManager::kRouteDelay);
  const auto opened = top<StandInViewerRoom>();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->liverUid, "2002");
  EXPECT_EQ(rootNav()->viewControllers().size(), 2u);
  EXPECT_EQ(push->handledNotifications().size(), 3u);  // every payload reaches the service client
}

TEST_F(PushRoutingTest, TagsAndAliasAsTheSessionHandsThemOver) {
  launchApp();
  // The alias is a date taken from the clock. Forty and a half days past the default start is 10
  // February 2026, hence "20260210".
  harness.environment().clock().setNow(foundation::VirtualClock::kDefaultStart + 86400 * 40.5);
  router()->handleThePushTag(json(R"(["a", "b", "a"])"));
  router()->handleThePushTag(Value::makeArray());
  const auto requests = push->tagsAndAliasRequests();
  ASSERT_EQ(requests.size(), 2u);
  // The repeated "a" collapses in the set.
  EXPECT_EQ(requests[0].tags, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(requests[0].alias, "20260210");
  // An empty list is sent as no tags at all, not as an empty set; the alias goes along all the
  // same.
  EXPECT_EQ(requests[1].tags, std::nullopt);
  EXPECT_EQ(requests[1].alias, "20260210");
  harness.runUntilIdle();  // the service's answer is taken and ignored
}

TEST_F(PushRoutingTest, BadgeIsClearedWheneverTheAppBecomesActive) {
  launchApp();
  harness.advance(AppDelegate::kDeferredStartDelay);
  auto& app = uikit::UIApplication::sharedApplication();
  // Set after the launch has already made the app active, so only the return from the background
  // can clear it. The check in between shows that leaving the app does not.
  app.setApplicationIconBadgeNumber(5);
  app.enterBackground();
  EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
  app.enterForeground();
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

TEST_F(PushRoutingTest, DeviceTokenGoesToTheServiceClient) {
  launchApp();
  const foundation::Data token{0xde, 0xad, 0xbe, 0xef};
  router()->handleWhenDidRegisterForRemoteNotificationsWithDeviceToken(token);
  EXPECT_EQ(push->deviceTokens(), std::vector<foundation::Data>{token});
}

class StatisticsTest : public AppServicesTest {
 protected:
  std::shared_ptr<BaiduStatistics> facade() { return BaiduStatistics::sharedInstance(); }
};

TEST_F(StatisticsTest, DeferredStartSwitchesTheClientAndStartsIt) {
  SharedInstance<BaiduStatistics>::set(nullptr);  // not the fixture's: the launch makes its own
  launchApp();
  harness.advance(AppDelegate::kDeferredStartDelay);
  // The client comes from the facade the launch made; the fixture's own statistics client is not
  // the one being started.
  const auto client = facade()->startTrack;
  EXPECT_FALSE(client->enableExceptionLog());
  EXPECT_TRUE(client->logSendWifiOnly());
  EXPECT_EQ(client->startedAppId(), ServiceClientSettings::kDefaultStatisticsAppId);
  EXPECT_TRUE(client->events().empty());
}

TEST_F(StatisticsTest, ModesAndLabels) {
  // An empty label falls back to the identifier, here for a plain event and below for the end of a
  // timed one.
  facade()->logEveryTimeWithId("share", "");
  facade()->logEveryTimeWithId("share", "分享");
  facade()->logTimeEventStartWithId("watch", "观看");
  facade()->logTimeEventEndWithId("watch", "");
  EXPECT_EQ(statistics->events(), (std::vector<Event>{{EventKind::Event, "share", "share"},
                                                       {EventKind::Event, "share", "分享"},
                                                       {EventKind::Start, "watch", "观看"},
                                                       {EventKind::End, "watch", "watch"}}));
}

TEST_F(StatisticsTest, OnlyOnceEverAndKeysCannotOverwriteTheAppsOwn) {
  // The app's own value under the same name as the event identifier. The log-once mark goes under
  // the prefixed key, so "101" is still there at the end, and "101" is not mistaken for a mark
  // that would suppress the first event.
  UserDataBasic::setObject("101", "guideShowKeyNew");
  facade()->logOnlyOnceWithId("guideShowKeyNew", "首次");
  facade()->logOnlyOnceWithId("guideShowKeyNew", "首次");
  EXPECT_EQ(statistics->events().size(), 1u);
  EXPECT_TRUE(facade()->theIdIsInLocal("guideShowKeyNew"));
  EXPECT_EQ(UserDataBasic::getObjectForKey(std::string(BaiduStatistics::kLocalKeyPrefix) + "guideShowKeyNew"),
            Value("guideShowKeyNew"));
  EXPECT_EQ(UserDataBasic::getObjectForKey("guideShowKeyNew"), Value("101"));
  EXPECT_FALSE(facade()->theIdIsInLocal("other"));
}

TEST_F(StatisticsTest, OnceADayLogsAgainTheNextCalendarDay) {
  auto& clock = harness.environment().clock();
  clock.setNow(foundation::VirtualClock::kDefaultStart + 3600);  // 09:00 local
  UserDataBasic::setObject("keep", "todayFirstActiveInPHP");
  facade()->logOnceInEveryDayWithId("todayFirstActiveInPHP", "");
  facade()->logOnceInEveryDayWithId("todayFirstActiveInPHP", "");
  // The rule is the calendar day, not 24 hours: 09:00 plus 14 hours is 23:00, still the same day,
  // and one more hour reaches midnight, so the second event comes only 15 hours after the first.
  clock.advance(14 * 3600);  // 23:00 the same day
  facade()->logOnceInEveryDayWithId("todayFirstActiveInPHP", "");
  EXPECT_EQ(statistics->events().size(), 1u);
  clock.advance(3600);  // the next day
  facade()->logOnceInEveryDayWithId("todayFirstActiveInPHP", "");
  EXPECT_EQ(statistics->events().size(), 2u);
  EXPECT_EQ(UserDataBasic::getObjectForKey("todayFirstActiveInPHP"), Value("keep"));
}

TEST_F(AppServicesTest, HotPatchStartsAndSynchronisesAtEveryActivationAndRunsNothing) {
  launchApp();
  EXPECT_EQ(hotPatch->calls(), (std::vector<std::string>{std::string("start ") + kHotPatchKey, "sync"}));
  auto& app = uikit::UIApplication::sharedApplication();
  app.enterBackground();
  app.enterForeground();
  JSPatchManager::startInit();  // a second start subscribes nothing more
  app.enterBackground();
  app.enterForeground();
  // The launch accounts for the first two calls. A second subscription from the repeated
  // startInit() would answer the last activation too and take the count past six.
  EXPECT_EQ(hotPatch->calls().size(), 6u);
}

TEST(ServiceSettingsTest, DefaultsAndReplacementsFromTheEnvironment) {
  const ServiceClientSettings keys = ServiceClientSettings::fromEnvironment();
  EXPECT_EQ(keys.pushAppKey.size(), 24u);
  EXPECT_EQ(keys.statisticsAppId.size(), 10u);
  EXPECT_EQ(keys.hotPatchAppKey.size(), 16u);

  const UploadSettings upload = UploadSettings::defaults();
  EXPECT_EQ(upload.bucket, "rovalo");
  EXPECT_EQ(upload.formPasscode.size(), 28u);
  EXPECT_EQ(upload.policyValiditySeconds, 1800);
  EXPECT_EQ(upload.policyValidityText, "");
  // 10 × 1024 × 1024 bytes; the block size below is 500 × 1024.
  EXPECT_EQ(upload.blockUploadThresholdBytes, 10485760);
  EXPECT_EQ(upload.retries, 2);
  EXPECT_EQ(upload.blockSizeBytes, 512000);

  ::setenv(ServiceClientSettings::kPushAppKeyVariable, "feedfacefeedfacefeedface", 1);
  ::setenv(UploadSettings::kFormPasscodeVariable, "from-the-environment", 1);
  // fromEnvironment() reads the variables at each call, so a change shows at once; clearing them
  // brings the default back and keeps these values from later tests.
  EXPECT_EQ(ServiceClientSettings::fromEnvironment().pushAppKey, "feedfacefeedfacefeedface");
  EXPECT_EQ(UploadSettings::fromEnvironment().formPasscode, "from-the-environment");
  ::unsetenv(ServiceClientSettings::kPushAppKeyVariable);
  ::unsetenv(UploadSettings::kFormPasscodeVariable);
  EXPECT_EQ(ServiceClientSettings::fromEnvironment().pushAppKey, ServiceClientSettings::kDefaultPushAppKey);
}

}  // namespace
}  // namespace appservices
