// Going live from the home screen: the broadcast left running at launch, the
// go-live button, and the permission prompt with its alerts.
#include "Src/media/AuthorizationFun.h"
#include "Src/media/AuthorizationView.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/Wait.h"

namespace apptest {
namespace {

using appservices::StandInHostLive;
using appservices::StandInScreen;
using services::AVAudioSessionRecordPermission;
using services::AVAuthorizationStatus;
using services::CLAuthorizationStatus;
using services::DevicePermissions;
using services::LocationSimulation;

// Walks the home screen through its go-live flow against the local application server and the
// simulated device permissions, then checks which screen, alert or prompt came out. Permissions,
// login and scripted replies that should affect the launch have to be set before launchHome(),
// since the check for a running broadcast belongs to the launch. After that a test taps a button
// or answers an alert, lets time or the transport run on, and looks at the navigation stack, the
// presented controller and the server's request log. The permission simulations are shared
// singletons, so a later setting replaces an earlier one, including those made by grantAll().
class GoLiveTest : public HomeTest {
 protected:
  // Logs a host in (authorised to broadcast) before the app launches.
  void loginHost() {
    Value user = userDic("1001", "Lin");
    user.setObject(1, "auth");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(phoneLogin(loginReply(user)));
  }
  void scriptRunningBroadcast() {
    // The ids r77 and s77 are made up for this reply, so finding them on the live screen shows
    // that they came from the server.
    server.script(HomeViewController::kLiveModule, HomeViewController::kLiveStatusAction,
                  peers::AppReply::envelope(
                      1, "", appservices::json(R"({"is_live": 1, "room_id": "r77", "stream": {"id": "s77"}})")));
  }
  // Counts what the server has received so far, so a caller has to wait for the transport before
  // it relies on the number.
  std::size_t closeRequests() const {
    return server.requestsTo(HomeViewController::kLiveModule, HomeViewController::kCloseLiveAction).size();
  }
  // The home keeps the view after it has been taken off the screen, so its buttons can still be
  // read once the prompt is closed.
  std::shared_ptr<AuthorizationView> prompt() const { return homeVC->authorizationView; }
  // Being in a superview is what counts as shown; the null check covers a home that has not made a
  // prompt yet.
  bool promptShown() const { return prompt() && prompt()->superview(); }
  // Sees pushed screens only. The preview is presented instead, so tests look for it with
  // presentedViewController().
  uikit::UIViewControllerPtr top() const { return delegate->rootNav->topViewController(); }
};

TEST_F(GoLiveTest, ARunningBroadcastIsOfferedAndYesOpensTheHostsLiveScreen) {
  grantAll();
  loginHost();
  scriptRunningBroadcast();
  launchHome();
  // The alert depends on the server's reply, which comes over the transport, so the test waits for
  // the title.
  servertest::waitFor([] { return topAlertTitle() == HomeViewController::kResumeTitle; });
  // Nothing may be closed before the user has answered.
  EXPECT_EQ(closeRequests(), 0u);
  ASSERT_TRUE(uikit::ButtonAlert::answer(HomeViewController::kResumeYes));
  harness.advance(1);
  const auto live = std::dynamic_pointer_cast<StandInHostLive>(top());
  // Fatal, because the next lines read through the pointer.
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->liveObj->roomId, "r77");
  EXPECT_EQ(live->liveObj->liveStream["id"].stringValue(), "s77");
}

TEST_F(GoLiveTest, NoEndsTheRunningBroadcastOnTheServer) {
  grantAll();
  loginHost();
  scriptRunningBroadcast();
  launchHome();
  servertest::waitFor([] { return topAlertTitle() == HomeViewController::kResumeTitle; });
  ASSERT_TRUE(uikit::ButtonAlert::answer(HomeViewController::kResumeNo));
  // The close request leaves after the answer. Waiting for an idle transport lets a second,
  // unwanted request show up in the count too.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(top(), homeVC);
}

TEST_F(GoLiveTest, RefusedMicrophoneEndsTheBroadcastWithoutAsking) {
  grantAll();
  // Has to follow grantAll(), which would set the microphone back to granted.
  DevicePermissions::shared().setRecordPermission(AVAudioSessionRecordPermission::Denied);
  loginHost();
  scriptRunningBroadcast();
  launchHome();
  servertest::waitFor([this] { return closeRequests() == 1; });
  // topAlertTitle() gives an empty string when no alert is visible.
  EXPECT_EQ(topAlertTitle(), "");
}

// Nobody logs in here, so the launch must finish without a single status request.
TEST_F(GoLiveTest, NoCheckWhileLoggedOutAndNoneWhenNothingRuns) {
  launchHome();
  harness.advance(1);
  EXPECT_TRUE(server.requestsTo(HomeViewController::kLiveModule, HomeViewController::kLiveStatusAction).empty());
}

TEST_F(GoLiveTest, GoLiveNeedsALoginThenOpensThePreviewWhenEverythingIsGranted) {
  grantAll();
  launchHome();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  EXPECT_NE(std::dynamic_pointer_cast<LoginCoverScreen>(top()), nullptr);
  // Without animation the home is back on top at once and its button can be tapped again.
  delegate->rootNav->popToRootViewControllerAnimated(false);
  loginHost();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  // The permission check answers through a callback, so the preview may come some time after the
  // tap.
  ASSERT_TRUE(supporttest::waitUntil([this] { return delegate->rootNav->presentedViewController() != nullptr; }));
  EXPECT_FALSE(promptShown());
}

// No permission is set, so the device counts as new and the tap brings up the prompt instead of
// the preview.
TEST_F(GoLiveTest, GrantingAllThreeInThePromptOpensThePreviewAndClosesIt) {
  launchHome();
  loginHost();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  ASSERT_TRUE(supporttest::waitUntil([this] { return promptShown(); }));
  // Lets the prompt finish appearing before its buttons are read and tapped.
  harness.advance(AuthorizationView::kShowSeconds);
  EXPECT_FALSE(prompt()->isCameraAuthorization);
  // Full red in the title marks a permission not yet granted; the last check of this test looks at
  // the colour of a granted one.
  EXPECT_EQ(prompt()->cameraBtn.lock()->titleColorForState(uikit::UIControlStateNormal)->red(), 1.0);

  ASSERT_TRUE(harness.tap(prompt()->cameraBtn.lock()));
  ASSERT_TRUE(supporttest::waitUntil([this] { return prompt()->isCameraAuthorization; }));
  ASSERT_TRUE(harness.tap(prompt()->audioBtn.lock()));
  ASSERT_TRUE(supporttest::waitUntil([this] { return prompt()->isAudioAuthorization; }));
  // Two of three are not enough: the preview waits for the location as well.
  EXPECT_EQ(delegate->rootNav->presentedViewController(), nullptr);
  ASSERT_TRUE(harness.tap(prompt()->locationBtn.lock()));
  harness.runUntilIdle();
  EXPECT_TRUE(prompt()->isLocationAuthorization);
  // The system's own location question came up exactly once.
  EXPECT_EQ(LocationSimulation::shared().promptsShown(), 1);
  EXPECT_NE(delegate->rootNav->presentedViewController(), nullptr) << "the preview";
  // The preview opens first and the prompt leaves during this time, so its absence is checked only
  // afterwards.
  harness.advance(AuthorizationView::kHideSeconds);
  EXPECT_FALSE(promptShown());
  EXPECT_EQ(prompt()->cameraBtn.lock()->backgroundColor()->green(), 83.0 / 255);
}

TEST_F(GoLiveTest, RefusalsShowTheirAlertsAndGoToSettingsClosesThePrompt) {
  // The answers are scripted before any tap, because the first tap on an undecided permission is
  // what asks the system.
  DevicePermissions::shared().setCameraAnswer(false);
  DevicePermissions::shared().setMicrophoneAnswer(false);
  LocationSimulation::shared().setPromptAnswer(CLAuthorizationStatus::Denied);
  launchHome();
  loginHost();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  ASSERT_TRUE(supporttest::waitUntil([this] { return promptShown(); }));
  harness.advance(AuthorizationView::kShowSeconds);

  // A first camera refusal changes nothing; the next tap shows the alert.
  ASSERT_TRUE(harness.tap(prompt()->cameraBtn.lock()));
  // Lets the refusal arrive, so that the status is Denied before the second tap.
  harness.runUntilIdle();
  EXPECT_EQ(DevicePermissions::shared().cameraStatus(), AVAuthorizationStatus::Denied);
  EXPECT_FALSE(prompt()->isCameraAuthorization);
  EXPECT_EQ(topAlertTitle(), "");
  ASSERT_TRUE(harness.tap(prompt()->cameraBtn.lock()));
  EXPECT_EQ(topAlertMessage(), "获取相机失败,是否去设置允许我们使用您的相机?");
  // Cancelling clears the alert; otherwise the next look at the topmost message could still find
  // this one.
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消"));

  // A microphone refusal shows its alert.
  ASSERT_TRUE(harness.tap(prompt()->audioBtn.lock()));
  // Here the alert follows the very first refusal, which arrives later than the tap, hence the
  // wait.
  ASSERT_TRUE(supporttest::waitUntil([] { return topAlertMessage() == AuthorizationFun::kNoAudioAlert; }));
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消"));

  // A first location refusal changes nothing; then the alert, whose
  // "去设置" opens the settings and closes the prompt.
  ASSERT_TRUE(harness.tap(prompt()->locationBtn.lock()));
  harness.runUntilIdle();
  EXPECT_FALSE(prompt()->isLocationAuthorization);
  EXPECT_EQ(topAlertTitle(), "");
  ASSERT_TRUE(harness.tap(prompt()->locationBtn.lock()));
  EXPECT_EQ(topAlertMessage(), AuthorizationFun::kNoLocationAlert);
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消"));
  // Cancelling leaves the prompt up, so the same button can bring the alert back.
  EXPECT_TRUE(promptShown());
  ASSERT_TRUE(harness.tap(prompt()->locationBtn.lock()));
  ASSERT_TRUE(uikit::ButtonAlert::answer("去设置"));
  harness.advance(AuthorizationView::kHideSeconds);
  EXPECT_FALSE(promptShown());
  // One entry in the list: the three cancelled alerts opened nothing.
  EXPECT_EQ(uikit::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{services::UIApplicationOpenSettingsURLString});
}

// The prompt has to read the current status on each tap, not the one it found when it opened.
TEST_F(GoLiveTest, PermissionsGrantedMeanwhileShowAsGranted) {
  DevicePermissions::shared().setRecordPermission(AVAudioSessionRecordPermission::Granted);
  launchHome();
  loginHost();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  ASSERT_TRUE(supporttest::waitUntil([this] { return promptShown(); }));
  EXPECT_TRUE(prompt()->isAudioAuthorization);
  EXPECT_FALSE(prompt()->isCameraAuthorization);
  // Camera and location allowed in the settings while the prompt is up.
  DevicePermissions::shared().setCameraStatus(AVAuthorizationStatus::Authorized);
  // Always counts as granted, just like the when-in-use status that grantAll() sets.
  LocationSimulation::shared().setStatus(CLAuthorizationStatus::AuthorizedAlways);
  ASSERT_TRUE(harness.tap(prompt()->cameraBtn.lock()));
  ASSERT_TRUE(supporttest::waitUntil([this] { return prompt()->isCameraAuthorization; }));
  // The new status was enough; the system was not asked again.
  EXPECT_EQ(DevicePermissions::shared().cameraRequestsAsked(), 0);
  ASSERT_TRUE(harness.tap(prompt()->locationBtn.lock()));
  // Checked without a wait: a location that is already allowed needs no answer from the user.
  EXPECT_TRUE(prompt()->isLocationAuthorization);
  EXPECT_EQ(LocationSimulation::shared().promptsShown(), 0);
  EXPECT_NE(delegate->rootNav->presentedViewController(), nullptr) << "the preview";
}

// When the record permission is undecided and cannot be requested, the check must still call back,
// and it counts the microphone as granted.
TEST_F(GoLiveTest, AMissingRecordPermissionRequestStillAnswers) {
  grantAll();
  DevicePermissions::shared().setRecordPermission(AVAudioSessionRecordPermission::Undetermined);
  DevicePermissions::shared().setRecordPermissionRequestAvailable(false);
  launchHome();
  std::vector<bool> answers;
  // Called directly on the home, so neither a login nor the button is needed. The callback writes
  // into a local, which the wait below keeps alive until the first answer.
  homeVC->checkTheAuthorization([&answers](bool all, bool, bool, bool) { answers.push_back(all); });
  ASSERT_TRUE(supporttest::waitUntil([&answers] { return !answers.empty(); }));
  // Comparing the whole list also catches a callback that ran twice by then.
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(GoLiveTest, PromptPicture) {
  // The app's own pictures, so the buttons show their icons.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  // Only the camera is granted, so the picture holds both a granted button and ones still open.
  DevicePermissions::shared().setCameraStatus(AVAuthorizationStatus::Authorized);
  launchHome();
  loginHost();
  ASSERT_TRUE(harness.tap(homeVC->liveBtn));
  ASSERT_TRUE(supporttest::waitUntil([this] { return promptShown(); }));
  harness.advance(AuthorizationView::kShowSeconds);
  // The list copies weak pointers; each button is locked for its own round.
  for (const auto& weak : {prompt()->cameraBtn, prompt()->audioBtn, prompt()->locationBtn}) {
    const auto button = weak.lock();
    SCOPED_TRACE(button->currentTitle());
    ASSERT_NE(button->currentImage(), nullptr);
    const uikit::CGRect icon = button->imageView()->frame();
    const uikit::CGRect title = button->titleLabel()->frame();
    EXPECT_LE(icon.maxX(), title.minX()) << "the icon beside the title, not under it";
    EXPECT_LT(icon.size.height, button->bounds().size.height) << "the icon inside the pill";
    // Left and right margins must agree within a point: in a button 200 wide, an icon starting at
    // 60 needs a title ending at about 140, since 200 - 140 = 60.
    EXPECT_NEAR(icon.minX(), button->bounds().size.width - title.maxX(), 1) << "centred together";
  }
  EXPECT_TRUE(screens::keyWindowMatchesReference("app-authorization-prompt"));
}

}  // namespace
}  // namespace apptest
