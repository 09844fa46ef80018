// The settings and feedback screens over the real login session, the local
// application server and a messaging session whose push-option change is
// scripted.
#include <gtest/gtest.h>

#include "Src/account/settings/FeedbackViewController.h"
#include "Src/account/settings/SettingVC.h"
#include "Src/core/WebSiteSettings.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/PopNewView.h"
#include "Src/ui/SysFun.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using foundation::Value;
using uikit::NSIndexPath;

// The engine's side of the no-disturb change: answers as scripted.
class NoDisturbSession : public appservices::RecordingMessagingSession {
 public:
  explicit NoDisturbSession(appservices::Trace& trace) : RecordingMessagingSession(trace) {}
  // The block is called before this method returns, so a caller gets its answer within the same
  // call. The request is counted whatever the answer, and an empty block is allowed.
  void changeNoDisturbStateAndBlock(LoginBlock block) override {
    ++changes;
    if (block) block(accepts);
  }
  bool accepts = true;
  // Counts the requests that reached the engine; zero means the screen turned the change down by
  // itself.
  int changes = 0;
};

// ServerAPIWorld must stay ahead of AppServicesWorld in the base list: bases are constructed in
// that order, and the second takes a reference to the first in its constructor.
class SettingsTest : public testing::Test,
                     protected servertest::ServerAPIWorld,
                     protected appservices::AppServicesWorld {
 protected:
  SettingsTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  // The order matters. The world is started first, then the scripted session replaces the shared
  // one and the screens are registered, all before launchApp and the login, so that the app runs
  // with them from its start. The login makes account 100 the current one; tests that need nobody
  // logged in log out themselves.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    SharedInstance<MessagingSession>::set(noDisturb);
    SettingVC::registerInterfaceFile();
    FeedbackViewController::registerInterfaceFile();
    travel::destination::registerDestination("BlackListVC",
                                             [] { return std::make_shared<appservices::StandInScreen>(); });
    launchApp();
    ASSERT_TRUE(phoneLogin(loginReply(userDic("100", "我"))));
  }
  void TearDown() override { AppServicesWorld::stop(); }

  // Lets the push animation finish, then lays the view out so that the table has cells for the
  // helpers below to look up. The result is null if settings did not come to the top, hence the
  // assertion in each caller.
  std::shared_ptr<SettingVC> openSettings() {
    rootNav()->pushViewController(travel::destination::instantiateDestination(SettingVC::kInterfaceFile), true);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto screen = top<SettingVC>();
    if (screen) screen->view()->layoutIfNeeded();
    harness.runUntilIdle();
    return screen;
  }

  // Takes the section first and then the row, the reverse of indexPathForRow: cell(screen, 0, 2)
  // is the third row of the first section.
  static uikit::UITableViewCellPtr cell(const std::shared_ptr<SettingVC>& screen, long section, long row) {
    return screen->myTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
  }
  // The switch sits in the first row of section 0 and is found by its tag; a view of another type
  // under that tag gives null.
  static std::shared_ptr<uikit::UISwitch> noDisturbSwitch(const std::shared_ptr<SettingVC>& screen) {
    return std::dynamic_pointer_cast<uikit::UISwitch>(cell(screen, 0, 0)->contentView()->viewWithTag(SettingVC::kSwitchTag));
  }
  static std::shared_ptr<uikit::UILabel> sizeLabel(const std::shared_ptr<SettingVC>& screen) {
    return std::dynamic_pointer_cast<uikit::UILabel>(cell(screen, 0, 1)->contentView()->viewWithTag(SettingVC::kSizeTag));
  }
  // Waits for the size worked out on the global queue.
  void waitForSize(const std::shared_ptr<SettingVC>& screen) {
    // The label stays hidden until a size is known, so its showing is the signal. It is looked up
    // again on each poll, so a cell replaced by a table reload is followed.
    servertest::waitFor([&] { return !sizeLabel(screen)->isHidden(); });
  }
  // Reads the stored row and not the user object in memory, so a test can tell a change that was
  // saved from one that was only made.
  std::string storedNoDisturb() { return accountRows()[0]["noDisturb"].stringValue(); }
  static std::string toast() { return PopNewView::sharedInstance()->message; }

  // Built on the trace inherited from AppServicesWorld, which exists by then because bases are
  // constructed before members. A new one for each test starts accepting, with no changes counted.
  std::shared_ptr<NoDisturbSession> noDisturb = std::make_shared<NoDisturbSession>(trace);
};

// The switch shows the reverse of the stored flag: on means noDisturb is false. A refused change
// goes on, off, on again and leaves user and store as they were; an accepted one ends with the
// switch off, noDisturb true and "1" in the store.
TEST_F(SettingsTest, TheNoDisturbSwitchIsStoredOnlyAfterTheServiceTookIt) {
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->myTableView->numberOfSections(), 3);
  const auto zqSwitch = noDisturbSwitch(screen);
  ASSERT_FALSE(zqSwitch->isHidden());
  EXPECT_TRUE(zqSwitch->isOn());
  // The stored value is compared with what it was before the tap, so the test does not depend on
  // how a new account row writes its default.
  const std::string before = storedNoDisturb();

  noDisturb->accepts = false;
  ASSERT_TRUE(uikit::TouchDriver::tap(zqSwitch));
  harness.runUntilIdle();
  EXPECT_TRUE(zqSwitch->isOn()) << "turned back";
  EXPECT_TRUE(zqSwitch->isEnabled());
  EXPECT_FALSE(session()->loginUser()->noDisturb);
  EXPECT_EQ(toast(), SettingVC::kNoDisturbFailedMessage);
  EXPECT_EQ(storedNoDisturb(), before);

  noDisturb->accepts = true;
  ASSERT_TRUE(uikit::TouchDriver::tap(zqSwitch));
  harness.runUntilIdle();
  EXPECT_FALSE(zqSwitch->isOn());
  EXPECT_TRUE(session()->loginUser()->noDisturb);
  EXPECT_EQ(storedNoDisturb(), "1");
  // The refused attempt counts too: one refused and one accepted make 2.
  EXPECT_EQ(noDisturb->changes, 2);
  harness.advance(5);  // the toast has gone
  waitForSize(screen);  // the cache size is in the picture
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-SettingVC"));
}

// Logging out comes before the screen opens, so the table is built without its third section, the
// one that holds the log out row.
TEST_F(SettingsTest, LoggedOutThereIsNoLogOutRowAndTheSwitchCannotChange) {
  session()->logout();
  harness.runUntilIdle();
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->myTableView->numberOfSections(), 2);
  const auto zqSwitch = noDisturbSwitch(screen);
  EXPECT_TRUE(zqSwitch->isOn());
  // The switch still takes the tap but goes back on with the failure message. As changes stays 0,
  // the refusal comes from the app's side before the engine is asked, although the scripted engine
  // would have accepted.
  ASSERT_TRUE(uikit::TouchDriver::tap(zqSwitch));
  harness.runUntilIdle();
  EXPECT_TRUE(zqSwitch->isOn());
  EXPECT_TRUE(zqSwitch->isEnabled());
  EXPECT_EQ(toast(), SettingVC::kNoDisturbFailedMessage);
  EXPECT_EQ(noDisturb->changes, 0);
}

// The size is in units of 1024 × 1024 bytes with one decimal: 1572864 / 1048576 = 1.5, shown as
// "1.5M".
TEST_F(SettingsTest, TheCacheRowShowsTheDiskSizeAndClearingEmptiesIt) {
  EXPECT_EQ(SettingVC::cacheSizeText(0), "0.0M");
  EXPECT_EQ(SettingVC::cacheSizeText(1572864), "1.5M");
  auto& disk = services::WebImageManager::sharedManager().cache().diskCache();
  // The entry is stored before the screen opens, so that the size worked out for the row includes
  // it.
  ASSERT_TRUE(disk.setData("picture", foundation::Data(1572864, 7)));
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  waitForSize(screen);
  EXPECT_EQ(sizeLabel(screen)->text(), "1.5M");
  // The mark is looked up among the label's neighbours in the same parent view, so the two frames
  // share one coordinate space and can be subtracted.
  const auto accessory = sizeLabel(screen)->superview()->viewWithTag(SettingVC::kAccessoryTag);
  EXPECT_GE(accessory->frame().minX() - sizeLabel(screen)->frame().maxX(), 6) << "a gap between size and mark";

  // The first round cancels and must leave the cache at its full 1572864 bytes; the second
  // confirms.
  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 0, 1)));
  harness.runUntilIdle();
  EXPECT_TRUE(uikit::ButtonAlert::answer(SettingVC::kCancel));
  EXPECT_EQ(disk.totalCost(), 1572864);

  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 0, 1)));
  harness.runUntilIdle();
  ASSERT_FALSE(uikit::ButtonAlert::visibleAlerts().empty());
  EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->title(), SettingVC::kClearCacheTitle);
  EXPECT_TRUE(uikit::ButtonAlert::answer(SettingVC::kConfirm));
  // The message is awaited before the size. The label already shows "1.5M" at this point, so
  // waitForSize alone could return at once with the old text.
  servertest::waitFor([&] { return toast() == SettingVC::kClearedMessage; });
  waitForSize(screen);
  EXPECT_EQ(sizeLabel(screen)->text(), "0.0M");
  EXPECT_EQ(disk.totalCost(), 0);
}

// Regression: the link rows opened fixed addresses no local world serves.
// The site's address is a setting, and the pages lie on the bucket host
// the pictures are stored at, as the login screen's do.
TEST_F(SettingsTest, TheRowsOpenTheBlackListFeedbackAndTheWebPages) {
  // Being constexpr, the address can be read inside the local struct below; a local class may not
  // use an ordinary local variable of the function around it.
  constexpr const char* kSite = "https://127.0.0.1:9/site/";
  // Sets the variable for this test only. A failed ASSERT returns from the function early, and the
  // destructor still unsets it, so later tests in the process do not see this address. It is set
  // before the screen opens.
  struct SiteFromEnvironment {
    SiteFromEnvironment() { ::setenv(WebSiteSettings::kProductSiteVariable, kSite, 1); }
    ~SiteFromEnvironment() { ::unsetenv(WebSiteSettings::kProductSiteVariable); }
  } site;
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 0, 2)));
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<appservices::StandInScreen>(), nullptr);
  // Returning without animation puts settings on top at once, ready for the next tap.
  rootNav()->popToViewController(screen, false);

  // The order follows the rows of section 1 from row 1 on, since row 0 is the feedback row; hence
  // the i + 1 in the loop. The first page is the site itself, the other two are paths appended to
  // the storage address.
  const std::vector<std::pair<std::string, std::string>> pages = {
      {kSite, "关于我们"},
      {UploadImageSettings::defaults().storageBaseURL + SettingVC::kSafetyPath, "安全提示"},
      {UploadImageSettings::defaults().storageBaseURL + SettingVC::kAgreementPath, "用户协议"}};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 1, static_cast<long>(i) + 1)));
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto page = top<appservices::StandInActivityPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url, pages[i].first);
    EXPECT_EQ(page->titleStr, pages[i].second);
    rootNav()->popToViewController(screen, false);
  }
  // Feedback comes last because the test does not return to settings after it.
  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 1, 0)));
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<FeedbackViewController>(), nullptr);
}

// The same row is tapped twice: cancelling must leave the login legal, and only confirming ends
// it.
TEST_F(SettingsTest, LogOutAsksFirstAndGoesThroughTheSession) {
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 2, 0)));
  harness.runUntilIdle();
  EXPECT_TRUE(uikit::ButtonAlert::answer(SettingVC::kCancel));
  EXPECT_TRUE(session()->isLegalLogin());

  // A cookie is planted so that the empty cookie list at the end shows the log-out removed it, and
  // not that there was none.
  services::HTTPCookieStorage::sharedHTTPCookieStorage()->setCookiesFromHeader("sid=7", "https://www.brenvik.com/");
  ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, 2, 0)));
  harness.runUntilIdle();
  ASSERT_FALSE(uikit::ButtonAlert::visibleAlerts().empty());
  EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->title(), SettingVC::kLogoutTitle);
  EXPECT_TRUE(uikit::ButtonAlert::answer(SettingVC::kConfirm));
  harness.advance(1);
  EXPECT_FALSE(session()->isLegalLogin());
  EXPECT_EQ(session()->loginUser(), nullptr);
  // The trace is shared with the messaging session, so this entry shows the engine was logged out
  // as well as the account.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "engine logout"), trace.end());
  EXPECT_EQ(rootNav()->viewControllers().size(), 1u) << "back to the first screen";
  EXPECT_TRUE(services::HTTPCookieStorage::sharedHTTPCookieStorage()->cookies().empty());
}

// Regression: a link or push opened a room over settings while its clear-cache
// or log-out confirmation was up; the confirmation stayed over the room and
// 确定 logged out from inside it. A confirmation is the settings screen's: a
// screen pushed over settings takes it away, as cancelled.
TEST_F(SettingsTest, AConfirmationGoesWhenAScreenCoversSettings) {
  struct Case {
    const char* row;
    long section, item;
    const char* title;
  };
  const Case cases[] = {{"clear the cache", 0, 1, SettingVC::kClearCacheTitle},
                        {"log out", 2, 0, SettingVC::kLogoutTitle}};
  const auto screen = openSettings();
  ASSERT_NE(screen, nullptr);
  // Both confirmations are tried on the same settings screen, so each pass has to end with that
  // screen on top again and no alert left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(uikit::TouchDriver::tap(cell(screen, c.section, c.item)));
    harness.runUntilIdle();
    ASSERT_FALSE(uikit::ButtonAlert::visibleAlerts().empty());
    EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->title(), c.title);

    rootNav()->pushViewController(std::make_shared<uikit::UIViewController>(), false);
    harness.runUntilIdle();
    EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
    // answer returns false when there is no alert to take the answer, so a confirmation that is
    // gone can no longer be confirmed.
    EXPECT_FALSE(uikit::ButtonAlert::answer(SettingVC::kConfirm));
    // The extra second gives a log-out that was wrongly started time to take effect before the
    // login is checked.
    harness.advance(1);
    EXPECT_TRUE(session()->isLegalLogin());
    rootNav()->popToViewController(screen, false);
    harness.runUntilIdle();
  }
}

// Inherits the start, the login and the registered screens from SettingsTest. Tests written for
// the base fixture are not run again for this one.
class FeedbackTest : public SettingsTest {
 protected:
  // The push is not animated, so the screen can be read from the top at once. The run loop is left
  // to the caller, because what follows the first showing, such as the keyboard, is itself under
  // test.
  std::shared_ptr<FeedbackViewController> openFeedback() {
    rootNav()->pushViewController(travel::destination::instantiateDestination(FeedbackViewController::kInterfaceFile),
                                  false);
    const auto screen = top<FeedbackViewController>();
    if (screen) screen->view()->layoutIfNeeded();
    return screen;
  }
  // The simulated keyboard types into whatever has the focus, so the field must become first
  // responder before the text is sent.
  static void typeInto(const std::shared_ptr<uikit::UIResponder>& field, const std::string& text) {
    field->becomeFirstResponder();
    uikit::SimulatedKeyboard::shared().type(text);
  }
};

// The button needs both texts to hold more than blanks: a real text with a blank contact still
// leaves it off. The test then sends twice, first refused (code 0) and then accepted (code 1),
// with the same texts.
TEST_F(FeedbackTest, BlankTextsKeepTheButtonOffAndTrimmedTextsAreSent) {
  const auto screen = openFeedback();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->titleLabel->text(), "意见反馈");
  EXPECT_FALSE(screen->submitBtn->isEnabled());
  harness.runUntilIdle();
  EXPECT_TRUE(screen->inputTextView->isFirstResponder()) << "the keyboard is up once the screen shows";
  EXPECT_TRUE(uikit::SimulatedKeyboard::shared().isVisible());
  typeInto(screen->inputTextView, " \n ");
  typeInto(screen->contactTextField, "  ");
  EXPECT_FALSE(screen->submitBtn->isEnabled()) << "only spaces and line breaks";
  typeInto(screen->inputTextView, "画面 卡顿\n");
  EXPECT_FALSE(screen->submitBtn->isEnabled());
  typeInto(screen->contactTextField, "qq 123 ");
  ASSERT_TRUE(screen->submitBtn->isEnabled());

  server.script("Index", "feedback", peers::AppReply::envelope(0, "请稍后再试"));
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->submitBtn));
  // Checked straight after the tap, before the reply can be handled, so a second tap cannot send
  // the same feedback again.
  EXPECT_FALSE(screen->submitBtn->isEnabled()) << "disabled while it runs";
  servertest::waitUntilTransportIdle(*transport);
  harness.advance(1);
  EXPECT_EQ(top<FeedbackViewController>(), screen) << "a refusal keeps the screen and its texts";
  EXPECT_EQ(toast(), "请稍后再试");
  EXPECT_TRUE(screen->submitBtn->isEnabled());

  server.script("Index", "feedback", peers::AppReply::envelope(1, "感谢反馈"));
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->submitBtn));
  servertest::waitUntilTransportIdle(*transport);
  // Runs only what is due now and does not move time on by a second as after the refusal, so the
  // close delay is still pending and the screen can be seen in place before it closes.
  harness.runUntilIdle();
  EXPECT_EQ(top<FeedbackViewController>(), screen);
  harness.advance(FeedbackViewController::kCloseDelay + uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<FeedbackViewController>(), screen);

  // One request for each of the two taps. The second is the accepted one, and shows that the texts
  // survived the refusal.
  const auto sent = server.requestsTo("Index", "feedback");
  ASSERT_EQ(sent.size(), 2u);
  // Only the ends are trimmed: the line break after the text and the space after "qq 123" are
  // gone, while the spaces inside stay.
  EXPECT_EQ(sent[1].param("cont"), "画面 卡顿");
  EXPECT_EQ(sent[1].param("contact"), "qq 123");
  EXPECT_EQ(sent[1].param("pf"), "2");
  EXPECT_EQ(sent[1].param("app_version"), "1.0.1");
  EXPECT_EQ(sent[1].param("phone_version"), FeedbackViewController::phoneVersion());
  EXPECT_EQ(sent[1].param("system_version"), SysFun::getOSVersion());
}

// Regression: a room opened by a link in the moment between a sent
// feedback and the screen's close was closed in its place, leaving the
// person on the feedback screen. The close takes out only the feedback
// screen, from beneath the room.
TEST_F(FeedbackTest, ASentFeedbackClosesOnlyItsOwnScreenWhenAnotherOpensMeanwhile) {
  const auto screen = openFeedback();
  ASSERT_NE(screen, nullptr);
  typeInto(screen->inputTextView, "画面卡顿");
  typeInto(screen->contactTextField, "qq 123");
  server.script("Index", "feedback", peers::AppReply::envelope(1, "感谢反馈"));
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->submitBtn));
  servertest::waitUntilTransportIdle(*transport);
  // The reply has been handled here but the close delay has not run out; the room must be pushed
  // within this gap for the test to mean anything.
  harness.runUntilIdle();
  const auto room = std::make_shared<appservices::StandInScreen>();
  rootNav()->pushViewController(room, true);
  harness.advance(FeedbackViewController::kCloseDelay + uikit::UIViewController::kTransitionDuration);
  // The stack goes from first screen, feedback, room to first screen, room: two entries, with the
  // room still on top and still counted as appeared.
  const auto& stack = rootNav()->viewControllers();
  EXPECT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack.back(), room);
  EXPECT_EQ(std::find(stack.begin(), stack.end(), screen), stack.end());
  EXPECT_TRUE(room->isAppeared());
}

TEST_F(FeedbackTest, TheContactTextIsInsetInItsBoxInTheFeedbacksType) {
  const auto screen = openFeedback();
  ASSERT_NE(screen, nullptr);
  const auto field = screen->contactTextField;
  // A frame's origin is relative to its parent view, so the field's is converted to the screen's
  // view before it is measured against the box.
  const uikit::CGPoint inView = field->superview()->convertPointToView(field->frame().origin, screen->view().get());
  EXPECT_GE(inView.x - screen->contentView->frame().minX(), 10) << "the text clear of the box's edge";
  EXPECT_EQ(field->font()->pointSize(), screen->inputTextView->font()->pointSize());
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-feedback"));
}

// Three exact sizes have a model name of their own and the other sizes tried fall back to "iPhone
// 4s". The input height follows a separate rule: 360x640 has the fallback name with the normal
// height. Screen height alone does not decide it either, as 768x1024 is taller and still gets the
// small one.
TEST_F(FeedbackTest, ThePhoneModelAndTheInputHeightFollowTheScreen) {
  auto& screen = uikit::UIScreen::mainScreen();
  struct Case {
    double width, height, scale;
    std::string model;
    double contentHeight;
  };
  const std::vector<Case> cases = {{320, 568, 2, "iPhone5", FeedbackViewController::kContentHeight},
                                   {375, 667, 2, "iPhone6", FeedbackViewController::kContentHeight},
                                   {414, 736, 3, "iPhone6P", FeedbackViewController::kContentHeight},
                                   {320, 480, 2, "iPhone 4s", FeedbackViewController::kSmallContentHeight},
                                   {768, 1024, 1, "iPhone 4s", FeedbackViewController::kSmallContentHeight},
                                   {360, 640, 2, "iPhone 4s", FeedbackViewController::kContentHeight}};
  for (const Case& c : cases) {
    // Bounds and scale are set before the controller is made, because its layout is worked out
    // from the screen when the view loads.
    screen.setBounds(uikit::CGRectMake(0, 0, c.width, c.height));
    screen.setScale(c.scale);
    EXPECT_EQ(FeedbackViewController::phoneVersion(), c.model) << c.width << "x" << c.height;
    const auto feedback = std::make_shared<FeedbackViewController>();
    // Asking for the view is what loads it; contentView is not there to be measured before that.
    feedback->view();
    EXPECT_EQ(feedback->contentView->frame().size.height, c.contentHeight) << c.width << "x" << c.height;
  }
  // The main screen is shared by the whole process, so it is put back for the tests that follow.
  // The loop uses only EXPECT, which does not return early, so this line is reached even after a
  // mismatch.
  screen.reset();
}

}  // namespace
