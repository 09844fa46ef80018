// The interface follows the device as it turns only where the screen on
// top agrees: its autorotation, its and the delegate's orientations; the
// screen, the window and the controllers' views turn with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {
namespace {

// A controller whose rotation answers are plain fields. They are read at each question, so a test
// can change its mind between two turns, and each announced turn is written down in order.
class Turnable : public UIViewController {
 public:
  bool shouldAutorotate() const override { return autorotates; }
  unsigned long supportedInterfaceOrientations() const override { return supported; }
  void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override {
    heard.push_back(static_cast<int>(orientation));
    durations.push_back(duration);
  }
  bool autorotates = true;
  // Portrait and both landscapes, so by default it agrees to each turn except upside down.
  unsigned long supported = UIInterfaceOrientationMaskAllButUpsideDown;
  std::vector<int> heard;
  std::vector<double> durations;
};

// Gives the app a `Turnable` root and a second, app-wide say over the orientations. A turn needs
// the agreement of both the delegate and the deciding screen.
class Delegate : public supporttest::WindowDelegate {
 public:
  Delegate() : supporttest::WindowDelegate(std::make_shared<Turnable>()) {}
  unsigned long applicationSupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) override {
    return appSupported;
  }
  // The cast holds because the constructor passes a `Turnable` as the root; a test that put
  // another kind of controller there would break it.
  std::shared_ptr<Turnable> turnable() const { return std::static_pointer_cast<Turnable>(root()); }
  unsigned long appSupported = UIInterfaceOrientationMaskAllButUpsideDown;
};

class RotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main screen is shared by the whole process and turns change its bounds, so each test
    // puts it back to portrait before the app launches.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
    // The app gets the same delegate object the fixture holds, so a test can reach the root screen
    // and change the answers while the app runs.
    harness.launch([this] { return delegate; });
  }
  // Tests look at the result straight after this call, without moving the clock: bounds and
  // orientation change within the turn itself.
  void turn(UIDeviceOrientation orientation) { UIDevice::currentDevice().setOrientation(orientation); }
  UIInterfaceOrientation interface() const { return UIApplication::sharedApplication().statusBarOrientation(); }
  // Presents `navigation` over the root, every navigation controller
  // answering rotation questions as its top screen, as the app installs.
  void presentAnsweringAsItsTop(const std::shared_ptr<UINavigationController>& navigation) {
    // The answers are static, shared by all navigation controllers, so a test that calls this must
    // install empty answers before it ends.
    UINavigationController::installRotationAnswers(
        {[](const UINavigationController& nav) { return nav.topViewController()->shouldAutorotate(); },
         [](const UINavigationController& nav) { return nav.topViewController()->supportedInterfaceOrientations(); }});
    delegate->turnable()->presentViewController(navigation, false);
    // Gives the presentation time to settle, so that the navigation is the top-most screen when
    // the phone turns.
    harness.advance(1);
  }

  supporttest::AppHarness harness;
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

// `heard` stores orientations as ints, so the expected values are cast in the same way.
constexpr int kLandscapeRight = static_cast<int>(UIInterfaceOrientation::LandscapeRight);
constexpr int kLandscapeLeft = static_cast<int>(UIInterfaceOrientation::LandscapeLeft);
constexpr int kPortrait = static_cast<int>(UIInterfaceOrientation::Portrait);

TEST_F(RotationTest, AnAgreeingScreenTurnsWithTheScreenWindowAndItsView) {
  turn(UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(interface(), UIInterfaceOrientation::LandscapeRight) << "the interface's right is the device's left";
  EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{568, 320}));
  EXPECT_EQ(harness.keyWindow()->bounds().size, (CGSize{568, 320}));
  EXPECT_EQ(delegate->turnable()->view()->frame().size, (CGSize{568, 320}));
  turn(UIDeviceOrientation::LandscapeRight);
  EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{568, 320})) << "landscape to landscape keeps the size";
  // Lying face up names no direction for the interface. The three entries expected below show that
  // it causes no turn and is not announced.
  turn(UIDeviceOrientation::FaceUp);
  turn(UIDeviceOrientation::Portrait);
  EXPECT_EQ(delegate->turnable()->heard, (std::vector<int>{kLandscapeRight, kLandscapeLeft, kPortrait}));
  EXPECT_EQ(delegate->turnable()->durations.front(), UIApplication::kRotationSeconds);
  EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{320, 568}));
}

// Each of the first three cases takes away one agreement and leaves the others. In the last,
// everyone gives the default answer, but the device's direction lies outside it.
TEST_F(RotationTest, ARefusalFromTheScreenOrTheDelegateTurnsNothing) {
  struct Case {
    const char* name;
    bool autorotates;
    unsigned long screenSupports;
    unsigned long appSupports;
    UIDeviceOrientation device;
  };
  const Case cases[] = {
      {"no autorotation", false, UIInterfaceOrientationMaskAllButUpsideDown, UIInterfaceOrientationMaskAllButUpsideDown,
       UIDeviceOrientation::LandscapeLeft},
      {"screen portrait only", true, UIInterfaceOrientationMaskPortrait, UIInterfaceOrientationMaskAllButUpsideDown,
       UIDeviceOrientation::LandscapeLeft},
      {"app portrait only", true, UIInterfaceOrientationMaskAllButUpsideDown, UIInterfaceOrientationMaskPortrait,
       UIDeviceOrientation::LandscapeRight},
      {"upside down", true, UIInterfaceOrientationMaskAllButUpsideDown, UIInterfaceOrientationMaskAllButUpsideDown,
       UIDeviceOrientation::PortraitUpsideDown},
  };
  for (const Case& c : cases) {
    delegate->turnable()->autorotates = c.autorotates;
    delegate->turnable()->supported = c.screenSupports;
    delegate->appSupported = c.appSupports;
    turn(c.device);
    EXPECT_EQ(interface(), UIInterfaceOrientation::Portrait) << c.name;
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{320, 568})) << c.name;
    // `heard` is not cleared between the cases, so this also shows that the return to portrait at
    // the end of the case before was not announced.
    EXPECT_TRUE(delegate->turnable()->heard.empty()) << c.name;
    // Puts the device back so that the next case starts with a real change; the first two cases
    // both turn it to the same side.
    turn(UIDeviceOrientation::Portrait);
  }
}

TEST_F(RotationTest, ThePresentedScreenDecidesAndHearsTheTurn) {
  auto presented = std::make_shared<Turnable>();
  // The root still allows landscape, so a refusal can come only from the presented screen.
  presented->supported = UIInterfaceOrientationMaskPortrait;
  delegate->turnable()->presentViewController(presented, false);
  harness.advance(1);
  turn(UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(interface(), UIInterfaceOrientation::Portrait) << "the root agrees, but the presented screen decides";
  presented->supported = UIInterfaceOrientationMaskAllButUpsideDown;
  turn(UIDeviceOrientation::LandscapeRight);
  // The single entry covers both turns: the refused one was not announced, and the second was
  // announced once.
  EXPECT_EQ(presented->heard, (std::vector<int>{kLandscapeLeft}));
  EXPECT_EQ(presented->view()->frame().size, (CGSize{568, 320}));
}

// As the phone asks the top-most presented screen, whichever screen
// presented it: here the top screen of a navigation, itself presented.
TEST_F(RotationTest, AScreenPresentedByAScreenInsideANavigationDecidesAndHearsTheTurn) {
  auto top = std::make_shared<Turnable>();
  top->supported = UIInterfaceOrientationMaskPortrait;
  presentAnsweringAsItsTop(std::make_shared<UINavigationController>(top));
  auto presented = std::make_shared<Turnable>();
  // The chain is now root, navigation, `presented`, with the last presented by the navigation's
  // top rather than by the navigation. Asking the navigation would give portrait, so only a search
  // that follows the chain to its end lets the phone turn.
  top->presentViewController(presented, false);
  harness.advance(1);
  turn(UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(interface(), UIInterfaceOrientation::LandscapeRight) << "the navigation's top says portrait, but it is covered";
  EXPECT_EQ(presented->heard, (std::vector<int>{kLandscapeRight}));
  EXPECT_EQ(presented->view()->frame().size, (CGSize{568, 320}));
  EXPECT_TRUE(top->heard.empty());
  // Empty answers take the installed ones away again, so they do not reach the tests that run
  // after this one.
  UINavigationController::installRotationAnswers({});
}

TEST_F(RotationTest, InstalledAnswersReplaceEveryNavigationControllersOwn) {
  auto top = std::make_shared<Turnable>();
  top->autorotates = false;
  auto navigation = std::make_shared<UINavigationController>(top);
  EXPECT_TRUE(navigation->shouldAutorotate()) << "uninstalled: a controller's own answer";
  UINavigationController::installRotationAnswers(
      {[](const UINavigationController& nav) { return nav.topViewController()->shouldAutorotate(); },
       [](const UINavigationController& nav) { return nav.topViewController()->supportedInterfaceOrientations(); }});
  // The navigation existed before the answers were installed, so they are looked up at each
  // question and not taken when a controller is made.
  EXPECT_FALSE(navigation->shouldAutorotate());
  top->supported = UIInterfaceOrientationMaskPortrait;
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), UIInterfaceOrientationMaskPortrait);
  UINavigationController::installRotationAnswers({});
  EXPECT_TRUE(navigation->shouldAutorotate());
}


// The screen beneath one that turned comes back in an orientation it
// supports, when the turned one goes (dismissed or popped), whichever way
// the phone is held; and a phone turned upright always brings such a
// screen upright, autorotation or not.
TEST_F(RotationTest, TheScreenBeneathATurnedOneComesBackInAnOrientationItSupports) {
  struct Case {
    const char* name;
    bool pushed;  // the turned screen was pushed (else presented)
    UIDeviceOrientation heldAfter;
    UIInterfaceOrientation want;
  };
  const Case cases[] = {
      {"dismissed, phone still sideways", false, UIDeviceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait},
      {"dismissed, phone upright", false, UIDeviceOrientation::Portrait, UIInterfaceOrientation::Portrait},
      {"popped, phone still sideways", true, UIDeviceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait},
  };
  for (const Case& c : cases) {
    auto beneath = std::make_shared<Turnable>();
    // The screen beneath refuses to autorotate and supports only portrait, so it cannot follow the
    // phone sideways and has to be brought back when it is uncovered.
    beneath->autorotates = false;
    beneath->supported = UIInterfaceOrientationMaskPortrait;
    auto navigation = std::make_shared<UINavigationController>(beneath);
    presentAnsweringAsItsTop(navigation);
    auto turned = std::make_shared<Turnable>();
    if (c.pushed) {
      navigation->pushViewController(turned, true);
    } else {
      navigation->presentViewController(turned, true);
    }
    harness.advance(1);
    turn(UIDeviceOrientation::LandscapeLeft);
    // The case means something only if the interface really stands sideways here, hence an
    // assertion that ends the test.
    ASSERT_EQ(interface(), UIInterfaceOrientation::LandscapeRight) << c.name;
    if (c.pushed) {
      navigation->popViewControllerAnimated(true);
    } else {
      turned->dismissViewControllerAnimated(true);
    }
    // The clock has not moved since the animated pop or dismissal began, so the screen must turn
    // upright at the start of the transition, not at its end.
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{320, 568})) << c.name << ": upright from the first frame";
    // Only the width is compared, since the navigation bar is not hidden here and may take part of
    // the height.
    EXPECT_EQ(beneath->view()->frame().size.width, 320) << c.name;
    // For a phone still held sideways this repeats the orientation it already has, and the
    // interface must stay upright all the same.
    turn(c.heldAfter);
    harness.advance(1);
    EXPECT_EQ(interface(), c.want) << c.name;
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{320, 568})) << c.name;
    // Guards the call to `back()` below, which needs at least one entry.
    ASSERT_FALSE(beneath->heard.empty()) << c.name;
    EXPECT_EQ(beneath->heard.back(), kPortrait) << c.name;
    // The cases share one running app, so each one undoes its setup: the root drops the
    // navigation, the installed answers go, and the phone turns upright last. The root agrees to
    // landscape, so without that turn the next case could start sideways.
    delegate->turnable()->dismissViewControllerAnimated(false);
    harness.advance(1);
    UINavigationController::installRotationAnswers({});
    turn(UIDeviceOrientation::Portrait);
  }
}

// A screen pushed beneath a presented one that stands turned, which
// supports only portrait, is laid out upright: when the phone turns upright
// under the turned screen, or when that one goes while the phone is still
// sideways, from its first frame.
TEST_F(RotationTest, AScreenPushedBeneathATurnedOneIsLaidOutForTheOrientationItShowsIn) {
  // Notes the size of the screen at the moment its view loads. A page loaded while the interface
  // stands sideways would note 568 x 320, even if its frame were corrected later.
  class Page : public Turnable {
   public:
    void viewDidLoad() override { loadedIn = UIScreen::mainScreen().bounds().size; }
    CGSize loadedIn;
  };
  for (const bool phoneTurnsUpright : {true, false}) {
    SCOPED_TRACE(phoneTurnsUpright ? "phone turns upright" : "turned screen goes");
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<Turnable>());
    // Without a bar the page can fill the screen, so its frame can be compared with the full 320 x
    // 568.
    navigation->setNavigationBarHidden(true, false);
    presentAnsweringAsItsTop(navigation);
    auto turned = std::make_shared<Turnable>();
    navigation->presentViewController(turned, false);
    harness.advance(1);
    turn(UIDeviceOrientation::LandscapeLeft);
    ASSERT_EQ(interface(), UIInterfaceOrientation::LandscapeRight);

    auto page = std::make_shared<Page>();
    page->supported = UIInterfaceOrientationMaskPortrait;
    // The turned screen still covers the navigation, so the page is pushed out of sight while the
    // interface is in landscape.
    navigation->pushViewController(page, true);
    harness.advance(1);
    if (phoneTurnsUpright) {
      turn(UIDeviceOrientation::Portrait);
    } else {
      turned->dismissViewControllerAnimated(true);
    }
    // Compared before the clock moves, so this is the layout of the first frame; the same check
    // after the advance shows that the transition's end does not spoil it.
    EXPECT_EQ(page->view()->frame().size, (CGSize{320, 568}));
    EXPECT_EQ(page->loadedIn, (CGSize{320, 568})) << "laid out upright, never sideways";
    harness.advance(1);
    EXPECT_EQ(page->view()->frame().size, (CGSize{320, 568}));
    delegate->turnable()->dismissViewControllerAnimated(false);
    harness.advance(1);
    UINavigationController::installRotationAnswers({});
    turn(UIDeviceOrientation::Portrait);
  }
}

TEST_F(RotationTest, AScreenStandingTheWrongWayTurnsUprightWithThePhoneThoughItDoesNotAutorotate) {
  turn(UIDeviceOrientation::LandscapeLeft);
  ASSERT_EQ(interface(), UIInterfaceOrientation::LandscapeRight);
  // The answers change only after the turn, which leaves the screen in an orientation it no longer
  // supports. Refusing autorotation must not trap it there, but it does stop the later turn to
  // landscape.
  delegate->turnable()->autorotates = false;
  delegate->turnable()->supported = UIInterfaceOrientationMaskPortrait;
  turn(UIDeviceOrientation::Portrait);
  EXPECT_EQ(interface(), UIInterfaceOrientation::Portrait);
  EXPECT_EQ(UIScreen::mainScreen().bounds().size, (CGSize{320, 568}));
  turn(UIDeviceOrientation::LandscapeRight);
  EXPECT_EQ(interface(), UIInterfaceOrientation::Portrait) << "upright, it stays so";
}

}  // namespace
}  // namespace uikit
