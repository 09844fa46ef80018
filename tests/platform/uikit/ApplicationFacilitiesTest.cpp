/*
 * Exercises the single instances an application shares: the application object, pasteboard,
 * device, screen and keyboard. The fixture launches a plain delegate through a harness whose clock
 * the tests advance by hand, and each test changes state through one facility and reads it back.
 * Since these objects outlive a test, two cases also check that a new harness or environment puts
 * them back to their starting state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/uikit/AppHarness.h"

namespace uikit {
namespace {

class ApplicationFacilitiesTest : public testing::Test {
 protected:
  void SetUp() override {
    harness.launch([] { return std::make_shared<UIApplicationDelegate>(); });
  }
  supporttest::AppHarness harness;  // first: the application below is made in its environment
  UIApplication& app = UIApplication::sharedApplication();
};

TEST_F(ApplicationFacilitiesTest, FlagsKeepWhatIsSetAndAFreshHarnessClearsThem) {
  app.setApplicationIconBadgeNumber(7);
  app.setIdleTimerDisabled(true);
  app.setStatusBarStyle(UIStatusBarStyle::LightContent, true);
  app.setStatusBarHidden(true, UIStatusBarAnimation::Fade);
  app.setNetworkActivityIndicatorVisible(true);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 7);
  EXPECT_TRUE(app.isIdleTimerDisabled());
  EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::LightContent);
  EXPECT_TRUE(app.isStatusBarHidden());
  EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
  // Built while the fixture's harness is still alive, so it is construction that clears the flags.
  // The reference taken earlier still reads the cleared values, as the application is the same
  // object.
  supporttest::AppHarness fresh;
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(app.isIdleTimerDisabled());
  EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::Default);
  EXPECT_FALSE(app.isStatusBarHidden());
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
}

TEST_F(ApplicationFacilitiesTest, OutsideURLsAreOpenedWhenSomeAppTakesTheirScheme) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case defaults[] = {
      {"itms-apps://itunes.apple.com/app/id1", true}, {"HTTPS://example.com", true}, {"tel:10086", true},
      {"weixin://dl/moments", false}, {"no scheme", false}, {"://x", false}, {"", false},
  };
  // Schemes match whatever their case, as HTTPS shows, and text with no scheme or an empty one
  // before "://" is refused. Asking and opening must agree on every row.
  for (const Case& c : defaults) {
    EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(app.openURL(std::string(c.url)), c.opens) << c.url;
  }
  // Only successful opens are recorded, in order and with their spelling kept. Asking canOpenURL
  // first adds no entry, or each address would appear twice.
  EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"itms-apps://itunes.apple.com/app/id1",
                                                        "HTTPS://example.com", "tel:10086"}));
  // The new list replaces the defaults instead of adding to them, so https stops opening.
  app.setOpenableSchemes({"weixin"});
  EXPECT_TRUE(app.openURL(std::string("weixin://dl/moments")));
  EXPECT_FALSE(app.canOpenURL("https://example.com"));
}

TEST_F(ApplicationFacilitiesTest, BackgroundTasksExpireOnTheClockOnlyInTheBackground) {
  int expired = 0;
  // Declared ahead of the call because the handler captures it by reference: the id is assigned
  // when the call returns, long before the handler reads it to end its own task.
  unsigned long task = 0;
  task = app.beginBackgroundTaskWithExpirationHandler([&] {
    ++expired;
    app.endBackgroundTask(task);
  });
  EXPECT_NE(task, UIBackgroundTaskInvalid);
  harness.advance(UIApplication::kBackgroundTaskSeconds * 2);  // in the foreground nothing counts
  EXPECT_EQ(expired, 0);
  app.enterBackground();
  harness.advance(60);
  EXPECT_DOUBLE_EQ(app.backgroundTimeRemaining(), UIApplication::kBackgroundTaskSeconds - 60);
  app.enterForeground();  // stops the count; the next background starts it anew
  app.enterBackground();
  // Had the 60 seconds from the earlier background stay been kept, the task would have expired
  // within this step. It takes the full count, reached by the one second that follows.
  harness.advance(UIApplication::kBackgroundTaskSeconds - 1);
  EXPECT_EQ(expired, 0);
  harness.advance(1);
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);

  // A task ended in time never expires; one that does not end itself is ended.
  const unsigned long done = app.beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
  app.endBackgroundTask(done);
  app.beginBackgroundTaskWithExpirationHandler([&] { expired += 10; });
  harness.advance(UIApplication::kBackgroundTaskSeconds);
  // The application is still in the background here. The count goes from 1 to 11 through the
  // second handler alone; the task ended early would have made it 12.
  EXPECT_EQ(expired, 11);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

TEST_F(ApplicationFacilitiesTest, PasteboardHoldsTheLastThingCopied) {
  UIPasteboard& board = UIPasteboard::generalPasteboard();
  board.setString("旅行 live");
  EXPECT_EQ(board.string(), "旅行 live");
  board.setImage(UIImage::imageWithColor(1, 2, 3, 255, {2, 2}));
  // Each write replaces the whole content, so an image leaves no string behind. A URL in turn
  // removes the image and can be read back as a string.
  EXPECT_EQ(board.string(), std::nullopt);
  EXPECT_NE(board.image(), nullptr);
  board.setURL("https://example.com/room/1");
  EXPECT_EQ(board.string(), "https://example.com/room/1");
  EXPECT_EQ(board.image(), nullptr);
  EXPECT_EQ(board.changeCount(), 3);
}

TEST_F(ApplicationFacilitiesTest, TurningTheDevicePostsOncePerChangeWhileGenerating) {
  UIDevice& device = UIDevice::currentDevice();
  std::vector<UIDeviceOrientation> seen;
  // The handler reads the orientation from the device, which must therefore hold the new value
  // before it posts. It captures locals by reference, so the observer is removed before they go
  // out of scope.
  auto observer = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UIDeviceOrientationDidChangeNotification, nullptr, nullptr,
      [&](const foundation::Notification&) { seen.push_back(device.orientation()); });
  // Nothing is posted, yet the value is stored, which is why setting the same orientation again
  // after generation begins counts as no change.
  device.setOrientation(UIDeviceOrientation::LandscapeLeft);  // not generating yet
  device.beginGeneratingDeviceOrientationNotifications();
  device.setOrientation(UIDeviceOrientation::LandscapeLeft);  // no change
  device.setOrientation(UIDeviceOrientation::Portrait);
  device.setOrientation(UIDeviceOrientation::FaceUp);
  device.endGeneratingDeviceOrientationNotifications();
  device.setOrientation(UIDeviceOrientation::Portrait);
  EXPECT_EQ(seen, (std::vector<UIDeviceOrientation>{UIDeviceOrientation::Portrait, UIDeviceOrientation::FaceUp}));
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(device.systemVersion(), UIDevice::kDefaultSystemVersion);
}

// A test environment alone, without a launched app, starts on a new device:
// what one test left on the toolkit's single instances, the next never sees.
TEST(NewDeviceTest, EveryTestEnvironmentStartsWithTheToolkitAsNew) {
  // The starting values are recorded instead of written out, so the test holds whatever the
  // defaults are. Adding 1 to the scale and switching to the other idiom then guarantees a
  // difference from them.
  double scale = 0;
  UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::Pad;
  {
    supporttest::TestEnvironment first;
    scale = UIScreen::mainScreen().scale();
    idiom = UIDevice::currentDevice().userInterfaceIdiom();
    UIScreen::mainScreen().setScale(scale + 1);
    UIDevice::currentDevice().setUserInterfaceIdiom(idiom == UIUserInterfaceIdiom::Pad ? UIUserInterfaceIdiom::Phone
                                                                                        : UIUserInterfaceIdiom::Pad);
    UIPasteboard::generalPasteboard().setString("copied");
    SimulatedKeyboard::shared().show(216);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    std::make_shared<UIAlertView>("提示", "还在", nullptr, "好", std::vector<std::string>{})->showOverView(window);
    // Proves the alert was really showing; otherwise the empty list checked at the end would say
    // nothing about the reset.
    ASSERT_EQ(ButtonAlert::visibleAlerts().size(), 1u);
  }
  supporttest::TestEnvironment second;
  EXPECT_EQ(UIScreen::mainScreen().scale(), scale);
  EXPECT_EQ(UIDevice::currentDevice().userInterfaceIdiom(), idiom);
  EXPECT_FALSE(UIPasteboard::generalPasteboard().string().has_value());
  EXPECT_FALSE(SimulatedKeyboard::shared().isVisible());
  EXPECT_TRUE(ButtonAlert::visibleAlerts().empty());
}

}  // namespace
}  // namespace uikit
