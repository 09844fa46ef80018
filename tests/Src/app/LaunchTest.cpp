// The app started as its main starts it: every service in its fixed order,
// each for real; the URL scheme; push callbacks forwarded.
#include "Src/account/money/InAppPurchase.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/CrashReporter.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MHandle.h"
#include "Src/core/PushManager.h"
#include "Src/live/session/BadWordsManager.h"
#include "Src/live/session/VelqMyObj.h"
#include "platform/av/StreamingEnvironment.h"
#include "platform/uikit/UIDevice.h"
#include "tests/Src/app/HomeTestSupport.h"

namespace apptest {
namespace {

using appservices::StandInViewerRoom;

// Starts the app through AppStart and checks what the launch has put in place: the order of the
// services, the shared instances and registered screens, and the routes from URLs and pushes to a
// screen. Some services start before the first view is drawn, the others only after
// AppDelegate::kDeferredStartDelay, so a test that needs one of the latter has to advance that far
// first. Shared instances are replaced before the launch when the app should pick them up, or
// after it when they should take over from what the launch installed. Routing tests return to the
// root screen before each address, so that openedOnTop() reports only the newest result.
class LaunchTest : public HomeTest {
 protected:
  // "room <uid>", "page <url>" or "" for what the screen on top shows.
  std::string openedOnTop() const {
    // Looks only at the top of the navigation stack; the home or any other kind of screen gives an
    // empty string.
    const auto top = delegate->rootNav->topViewController();
    if (const auto room = std::dynamic_pointer_cast<StandInViewerRoom>(top)) return "room " + room->liverUid;
    if (const auto page = std::dynamic_pointer_cast<ActivityPageScreen>(top)) return "page " + page->url;
    return "";
  }
};

TEST_F(LaunchTest, EveryServiceStartsForRealInItsFixedOrder) {
  auto crash = std::make_shared<services::CrashReportClient>();
  // Put in place before the launch, so that the app's crash step uses this reporter and its
  // recording client.
  SharedInstance<CrashReporter>::set(std::make_shared<CrashReporter>(crash, "00112233445566778899aabbccddeeff"));
  Trace started;
  // Launches without launchHome(), which would swap the messaging step for a recording one; here
  // each service has to start for real.
  harness.launch([&] {
    delegate = AppStart::createAppDelegate();
    // Each step notes when it ran, then starts its service as the app does.
    for (auto* steps : {&delegate->servicesBeforeViewDraw, &delegate->deferredServices}) {
      // By reference, since the wrapper has to replace the step that the app will run.
      for (AppServiceStep& step : *steps) {
        // The captures copy the name and the original start function before the assignment
        // replaces it; the wrapper therefore calls the original and not itself.
        step.start = [&started, name = step.name, start = step.start](const Value& options) {
          started.push_back(name);
          start(options);
        };
      }
    }
    return delegate;
  });
  // These four run before the first view is drawn, and none of the deferred ones may be among
  // them.
  EXPECT_EQ(started, (Trace{"JSPatchManager", "UserManager", "VelqMyObj", "InAppPurchase"}));
  EXPECT_NE(SharedInstance<InAppPurchase>::existing(), nullptr);
  EXPECT_NE(SharedInstance<UserManager>::existing(), nullptr);
  // Both lookups must give one object, so that code asking for the messaging session reaches the
  // real one.
  EXPECT_EQ(SharedInstance<MessagingSession>::existing(), SharedInstance<VelqMyObj>::existing());
  EXPECT_NE(SharedInstance<VelqMyObj>::existing(), nullptr);
  EXPECT_EQ(SharedInstance<BadWordsReceiver>::existing(), SharedInstance<BadWordsManager>::existing());
  EXPECT_EQ(hotPatch->calls(), (std::vector<std::string>{std::string("start ") + kHotPatchKey, "sync"}))
      << "the launch's activation starts the hot-patch client";
  // Push and crash reporting belong to the deferred steps, so at this point neither client has
  // been set up.
  EXPECT_FALSE(push->setup().has_value());
  EXPECT_FALSE(crash->started().has_value());

  harness.advance(AppDelegate::kDeferredStartDelay);
  // The list keeps growing: the four early steps are followed by seven deferred ones, and a step
  // started twice would show up as an extra entry.
  EXPECT_EQ(started, (Trace{"JSPatchManager", "UserManager", "VelqMyObj", "InAppPurchase", "MHandle", "PushManager",
                            "BaiduStatistics", "LiveEnvironment", "CrashReporter", "ADManager",
                            "EnvironmentNotice"}));
  EXPECT_NE(SharedInstance<MHandle>::existing(), nullptr);
  EXPECT_EQ(push->setup()->appKey, kPushKey);
  EXPECT_EQ(statistics->startedAppId(), kStatisticsId);
  EXPECT_TRUE(av::StreamingEnvironment::isInitialized());
  // Fatal, because the following lines read the optional's value.
  ASSERT_TRUE(crash->started().has_value());
  EXPECT_EQ(crash->started()->appKey, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(crash->started()->invocationEvent, 0);
  ASSERT_TRUE(crash->sendReport());
  // Nobody is logged in, so the uid is written as (null).
  EXPECT_EQ(crash->reports().back().at(CrashReporter::kUserInfoKey), "iosNum=2|isDebug=0|uid=(null)");
}

TEST_F(LaunchTest, CrashReportsCarryTheLoggedInUid) {
  auto crash = std::make_shared<services::CrashReportClient>();
  CrashReporter reporter(crash, "k");
  reporter.start();
  // The login comes after start(), so the uid in the report cannot be one fixed when the reporter
  // started.
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  ASSERT_TRUE(crash->sendReport());
  EXPECT_EQ(crash->reports().back().at(CrashReporter::kUserInfoKey), "iosNum=2|isDebug=0|uid=1001");
}

// Records the callback URLs handed to the social platforms.
class RecordingPlatforms : public SocialLogin {
 public:
  void loginWithIndex(int, Block) override {}
  bool openURL(const std::string& url, const std::string& source, const Value&) override {
    // Noted before the answer is decided, so refused addresses are on record too.
    opened.push_back(url + " from " + source);
    // Accepts a single source, which lets a test see that this result is what the app returns to
    // the system.
    return source == "com.tencent.xin";
  }
  std::vector<std::string> opened;
};

TEST_F(LaunchTest, TheUrlSchemeOpensOnlyItsOwnTargetsKeepingCaseAndEquals) {
  // Logged in beforehand, so that no target is held up by the login screen.
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  struct Case {
    const char* url;
    const char* opens;  // "room <uid>", "page <url>" or "" for nothing
  };
  // The first equals sign ends the type and the rest is the target untouched: 3=a=b gives type 3
  // and the room a=b. The scheme matches in either case, while the target keeps its own. Type 2
  // opens only web addresses; unknown types open nothing.
  const std::vector<Case> cases{
      {"zavevozazerizezer://?3=12345", "room 12345"},
      {"ZAVEVOZAZERIZEZER://?3=AbC", "room AbC"},
      {"zavevozazerizezer://?3=a=b", "room a=b"},
      {"zavevozazerizezer://?2=https://pages.test/Act?id=7&x=Y", "page https://pages.test/Act?id=7&x=Y"},
      {"zavevozazerizezer://?2=javascript:alert(1)", ""},
      {"zavevozazerizezer://?2=file:///etc/passwd", ""},
      {"zavevozazerizezer://?4=ABC", ""},
      {"zavevozazerizezer://?abc=x", ""},
      {"zavevozazerizezer://?", ""},
  };
  auto& app = uikit::UIApplication::sharedApplication();
  for (const Case& c : cases) {
    delegate->rootNav->popToRootViewControllerAnimated(false);
    // The app claims each address with its own scheme, even when the target is refused and no
    // screen opens.
    EXPECT_TRUE(app.openURL(c.url, "com.apple.mobilesafari", Value())) << c.url;
    harness.advance(1);
    EXPECT_EQ(openedOnTop(), c.opens) << c.url;
  }
}

// Regression: a push whose page address was a script or no web address
// opened a blank page where the URL scheme refused it. Both roads follow
// one rule and open the same.
TEST_F(LaunchTest, APushOpensWhatTheUrlSchemeOpensForTheSameTarget) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  // The push router is one of the deferred services, so it has to be started before a notification
  // can be routed.
  harness.advance(AppDelegate::kDeferredStartDelay);
  struct Case {
    int type;
    const char* idOrURL;
    const char* opens;
  };
  // A page needs an http or https address: one without a scheme, such as pages.test/a, is refused
  // just like a script, a file or an empty string.
  const std::vector<Case> cases{
      {3, "12345", "room 12345"},
      {2, "https://pages.test/Act?id=7&x=Y", "page https://pages.test/Act?id=7&x=Y"},
      {2, "http://pages.test/a", "page http://pages.test/a"},
      {2, "javascript:alert(1)", ""},
      {2, "file:///etc/passwd", ""},
      {2, "pages.test/a", ""},
      {2, "", ""},
      {4, "ABC", ""},
  };
  auto& app = uikit::UIApplication::sharedApplication();
  for (const Case& c : cases) {
    // Names the target in a failure message, as both halves of the round check the same
    // expectation.
    SCOPED_TRACE(c.idOrURL);
    delegate->rootNav->popToRootViewControllerAnimated(false);
    // The address is built from type and target, so type 3 with 12345 ends in 3=12345.
    EXPECT_TRUE(app.openURL(std::string(AppDelegate::kURLScheme) + std::to_string(c.type) + "=" + c.idOrURL,
                            "com.apple.mobilesafari", Value()));
    harness.advance(1);
    EXPECT_EQ(openedOnTop(), c.opens) << "by the URL scheme";

    // Without this the screen opened by the URL would still be on top and could pass for the
    // push's result.
    delegate->rootNav->popToRootViewControllerAnimated(false);
    Value payload = Value::makeDictionary();
    // The payload carries the type as text, not as a number.
    payload.setObject(std::to_string(c.type), "goToType");
    payload.setObject(c.idOrURL, "goToIdOrURL");
    // The notification arrives in the background and the app then comes forward.
    app.enterBackground();
    app.receiveRemoteNotification(payload);
    app.enterForeground();
    // The route opens after its own delay; the extra second leaves room for the transition.
    harness.advance(PushManager::kRouteDelay + 1);
    EXPECT_EQ(openedOnTop(), c.opens) << "by a push";
  }
}

TEST_F(LaunchTest, OtherUrlsGoToTheSocialPlatformsBySource) {
  launchHome();
  // Checked before the replacement below: the launch itself must have installed the real social
  // manager.
  EXPECT_EQ(SharedInstance<SocialLogin>::existing(), SharedInstance<SocialManager>::existing());
  auto platforms = std::make_shared<RecordingPlatforms>();
  // Set after the launch, which would otherwise put its own instance here.
  SharedInstance<SocialLogin>::set(platforms);
  auto& app = uikit::UIApplication::sharedApplication();
  Value options = Value::makeDictionary();
  // The source can come in the options or as a plain string; the recorder must receive it either
  // way.
  options.setObject("com.tencent.xin", uikit::UIApplicationOpenURLOptionsSourceApplicationKey);
  EXPECT_TRUE(app.openURL("wx123://oauth?code=1", options));
  EXPECT_FALSE(app.openURL("wx123://oauth?code=2", "com.example.other", Value()));
  // A URL that only mentions the scheme inside is not the app's own.
  EXPECT_FALSE(app.openURL("https://evil.test/?zavevozazerizezer://?3=1", "com.example.other", Value()));
  // All three calls are listed in order, so the address that merely contains the scheme went to
  // the platforms instead of opening a room.
  EXPECT_EQ(platforms->opened,
            (std::vector<std::string>{"wx123://oauth?code=1 from com.tencent.xin",
                                      "wx123://oauth?code=2 from com.example.other",
                                      "https://evil.test/?zavevozazerizezer://?3=1 from com.example.other"}));
}

TEST_F(LaunchTest, PushCallbacksReachThePushRouter) {
  launchHome();
  harness.advance(AppDelegate::kDeferredStartDelay);
  auto& app = uikit::UIApplication::sharedApplication();
  const Value payload = appservices::json(R"({"aps": {"alert": "hi"}})");
  app.receiveRemoteNotification(payload);
  app.registerDeviceToken(foundation::Data{1, 2, 3});
  app.receiveLocalNotification(Value());
  app.failToRegisterForRemoteNotifications("no network");
  // Only the remote notification is recorded as handled; the local one and the failed registration
  // must add nothing.
  EXPECT_EQ(push->handledNotifications(), std::vector<Value>{payload});
  EXPECT_EQ(push->deviceTokens(), std::vector<foundation::Data>{foundation::Data({1, 2, 3})});
}

TEST_F(LaunchTest, ScreensOpenedByNameAndTheUserCardComeFromTheStartsOwnRegistration) {
  launchHome();
  // The helper that keeps the user card is made by a deferred step.
  harness.advance(AppDelegate::kDeferredStartDelay);
  // The screens the profile tab and the dispatcher open by name.
  for (const char* name : {"BindWeChatVC", "LoginCoverVC", "UserInfoEditVC", "UserNickNameEditVC", "MyAccountVC",
                           "KMToMoneyVC", "SettingVC", "FeedbackViewController", "ActivityViewController"}) {
    // A name that was not registered would give null here, and the message then tells which one.
    EXPECT_NE(travel::destination::instantiateDestination(name), nullptr) << name;
  }
  const auto helper = SharedInstance<MHandle>::existing();
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(helper->personCenterView, nullptr) << "the helper keeps the one user card";
  // The same object on both sides, not an equal one. The cast is needed because the helper holds
  // the card as a plain view.
  EXPECT_EQ(helper->personCenterView,
            std::dynamic_pointer_cast<uikit::UIView>(travel::destination::personCenterView()));
}

TEST_F(LaunchTest, TheNavigationStackTurnsOnlyAsItsTopScreenSays) {
  launchHome();
  auto& device = uikit::UIDevice::currentDevice();
  device.setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(uikit::UIApplication::sharedApplication().statusBarOrientation(), uikit::UIInterfaceOrientation::Portrait)
      << "the home screen stands upright only";
  // The device object is shared by the whole process, so it is turned back for the tests that
  // follow.
  device.setOrientation(uikit::UIDeviceOrientation::Portrait);
}

}  // namespace
}  // namespace apptest
