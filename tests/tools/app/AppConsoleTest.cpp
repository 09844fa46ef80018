// The console does what a person can do to a small app of plain screens, and
// a command that cannot be done fails and says why.
#include "tools/app/AppConsole.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Src/account/social/SocialManager.h"
#include "Src/ui/BaseViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/camera/AssetsLibrary.h"
#include "platform/services/camera/UIImagePickerController.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/peers/common/LocalHttpServer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

using foundation::Value;

// A step that is meant to fail looks this long, in wall-clock seconds.
constexpr double kStepSeconds = 0.2;
// Steps that reach a local server look this long (they end when done).
constexpr double kServerStepSeconds = 10;
constexpr int kRows = 60;
constexpr double kRowHeight = 44;

// A screen with a long list of rows "row 0" .. "row 59".
class ListScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    list = std::make_shared<uikit::UIScrollView>(view()->bounds());
    for (int i = 0; i < kRows; ++i) {
      auto row = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, i * kRowHeight, 320, kRowHeight));
      row->setText("row " + std::to_string(i));
      list->addSubview(row);
    }
    list->setContentSize({320, kRows * kRowHeight});
    view()->addSubview(list);
  }
  bool shouldAutorotate() const override { return false; }
  std::shared_ptr<uikit::UIScrollView> list;
};

// A log-in screen of the app's kind: a number field, a code field, a
// send-code button that starts its countdown and a log-in button that takes
// the screen away, noting the number and code it was given.
class CodeLoginScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    mobile = field("请输入手机号", uikit::CGRectMake(20, 100, 280, 44));
    code = field("请输入验证码", uikit::CGRectMake(20, 150, 170, 44));
    button("获取验证码", uikit::CGRectMake(200, 150, 100, 44), [](uikit::UIButton& send) {
      send.setTitle("等待(60秒)", uikit::UIControlStateNormal);
    });
    button("登录", uikit::CGRectMake(20, 200, 280, 44), [this](uikit::UIButton&) {
      loggedIn = mobile->text() + " " + code->text();
      navigationController()->popViewControllerAnimated(false);
    });
  }
  std::shared_ptr<uikit::UITextField> mobile;
  std::shared_ptr<uikit::UITextField> code;
  std::string loggedIn;

 private:
  std::shared_ptr<uikit::UITextField> field(const std::string& placeholder, const uikit::CGRect& frame) {
    auto made = std::make_shared<uikit::UITextField>(frame);
    made->setPlaceholder(placeholder);
    view()->addSubview(made);
    return made;
  }
  void button(const std::string& title, const uikit::CGRect& frame, std::function<void(uikit::UIButton&)> action) {
    auto made = std::make_shared<uikit::UIButton>(frame);
    made->setTitle(title, uikit::UIControlStateNormal);
    made->addTarget(this, [action](uikit::UIControl& control) { action(static_cast<uikit::UIButton&>(control)); },
                    uikit::UIControlEventTouchUpInside);
    view()->addSubview(made);
  }
};

class AnswerTaker : public uikit::UIAlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(uikit::UIAlertView& alert, long index) override {
    clicked.push_back(alert.buttonTitleAtIndex(index));
  }
  std::vector<std::string> clicked;
};

class PictureTaker : public services::UIImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingMediaWithInfo(services::UIImagePickerController&,
                                                          const services::UIImagePickerMediaInfo& info) override {
    picked = info.originalImage;
  }
  uikit::UIImagePtr picked;
};

class Delegate : public supporttest::WindowDelegate {
 public:
  // As the app's own stack: the screens fill the window.
  Delegate() : supporttest::WindowDelegate(std::make_shared<ListScreen>(), Stack::NavigationBarHidden) {}
  void applicationDidReceiveRemoteNotification(uikit::UIApplication& application, const Value& payload) override {
    const bool inactive = application.applicationState() == uikit::UIApplicationState::Inactive;
    heard.push_back(std::string(inactive ? "opened " : "active ") + payload.objectForKey("goToType").stringValue());
  }
  bool applicationOpenURLOptions(uikit::UIApplication&, const std::string& url, const Value&) override {
    heard.push_back("url " + url);
    return url.rfind("travel://", 0) == 0;
  }
  // Another app's own callback: this small app takes none.
  bool applicationOpenURLSourceApplicationAnnotation(uikit::UIApplication&, const std::string& url,
                                                     const std::string& source, const Value&) override {
    heard.push_back("url " + url + " from " + source);
    return false;
  }
  std::shared_ptr<ListScreen> list() const { return std::static_pointer_cast<ListScreen>(root()); }
  std::vector<std::string> heard;
};

class AppConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit::UIScreen::mainScreen().setBounds(uikit::CGRectMake(0, 0, 320, 568));
    // The app's own answers: the navigation stack turns as its top screen says.
    UINavigationController_Rotate::install();
    harness.launch([this] { return delegate; });
  }

  // Runs each command; expects each answer to begin with its wanted start.
  void expectAnswers(const std::vector<std::pair<std::string, std::string>>& table) {
    for (const auto& [command, wanted] : table) {
      const std::string answer = console.execute(command);
      EXPECT_EQ(answer.substr(0, wanted.size()), wanted) << command << " answered: " << answer;
    }
  }

  supporttest::AppHarness harness;
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  const std::string shots = (std::filesystem::path(harness.environment().home()) / "shots").string();
  AppConsole console{shots, kStepSeconds, TextMessageBox("")};
};

TEST_F(AppConsoleTest, ScrollToAndDragMoveTheListAsAFingerWould) {
  expectAnswers({
      {"wait row 45", "fail \"row 45\" did not show"},
      {"scroll-to row 45", "ok"},
      {"wait row 45", "ok"},
      {"scroll-to row 3", "ok"},
      {"scroll-to row 99", "fail no list on screen shows \"row 99\""},
      {"scroll-to", "fail scroll-to wants the text"},
  });
  delegate->list()->list->setContentOffset({0, 0});
  expectAnswers({
      {"drag 160 400 160 100", "ok"},
      {"drag 160 400 160", "fail drag wants X1 Y1 X2 Y2"},
      {"drag 160 400 160 100 0", "fail a drag takes some time"},
      {"drag 160 400 160 900", "fail the drag leaves the screen"},
  });
  EXPECT_GT(delegate->list()->list->contentOffset().y, 200);
}

TEST_F(AppConsoleTest, BackSwipesOnlyWhereThereIsSomethingToGoBackTo) {
  expectAnswers({{"back", "fail the first screen has nothing to go back to"}});
  delegate->navigation()->pushViewController(std::make_shared<ListScreen>(), false);
  harness.advance(1);
  expectAnswers({{"back", "ok"}});
  EXPECT_EQ(delegate->navigation()->viewControllers().size(), 1u);
  delegate->navigation()->presentViewController(std::make_shared<ListScreen>(), false);
  harness.advance(1);
  expectAnswers({{"back", "fail the screen on top was presented over the others"}});
}

// A screen leaving the stack gives the swipe back in work still to come on
// the main queue; a swipe refused for good still fails.
TEST_F(AppConsoleTest, BackWaitsForTheSwipeToBeGivenBack) {
  const auto navigation = delegate->navigation();
  navigation->pushViewController(std::make_shared<ListScreen>(), false);
  harness.advance(1);
  const auto swipe = navigation->interactivePopGestureRecognizer();
  swipe->setEnabled(false);
  // The work that gives it back is still waiting on the main queue.
  foundation::RunLoop::main().enqueue([swipe] { swipe->setEnabled(true); });
  expectAnswers({{"back", "ok"}});
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  navigation->pushViewController(std::make_shared<ListScreen>(), false);
  harness.advance(1);
  swipe->setEnabled(false);
  expectAnswers({{"back", "fail the screen on top refuses the back swipe"}});
}

TEST_F(AppConsoleTest, AlertAnswersTheAlertOnTopByItsButton) {
  auto taker = std::make_shared<AnswerTaker>();
  expectAnswers({{"alert 好", "fail no alert or action sheet is showing"}});
  auto alert = std::make_shared<uikit::UIAlertView>("提示", "确定吗", taker, "取消", std::vector<std::string>{"好"});
  alert->showOverView(delegate->list()->view());
  expectAnswers({
      {"back", "fail an alert is up"},
      {"wait 确定吗", "ok"},
      {"alert 不好", "fail the alert has no button \"不好\" (<取消> <好>)"},
      {"alert 好", "ok"},
      {"wait-gone 确定吗", "ok"},
  });
  EXPECT_EQ(taker->clicked, (std::vector<std::string>{"好"}));
}

// An alert is modal: while it is up no touch reaches the list beneath it,
// by title, by point or by a drag; answered, the list takes touches again.
TEST_F(AppConsoleTest, WhileAnAlertIsUpTouchesReachNothingBeneathIt) {
  auto alert = std::make_shared<uikit::UIAlertView>("清理缓存", "", nullptr, "取消", std::vector<std::string>{"确定"});
  alert->showOverView(delegate->list()->view());
  expectAnswers({
      {"tap row 2", "fail nothing showing \"row 2\" takes a tap"},
      {"tap-at 160 100", "fail an alert is up and takes the touch"},
      {"drag 160 400 160 100", "fail an alert is up and takes the touch"},
      {"tap 取消", "ok"},
      {"tap-at 160 100", "ok"},
      {"drag 160 400 160 100", "ok"},
  });
  EXPECT_GT(delegate->list()->list->contentOffset().y, 200);
}

// clear empties the focused field as a person would, and login puts the
// number and the code from the text message in place of what the fields hold.
TEST_F(AppConsoleTest, ClearEmptiesTheFocusedFieldAndLoginReplacesWhatTheFieldsHold) {
  peers::LocalHttpServer messages({peers::LocalHttpServer::Method::Get},
                                  [](const httplib::Request& request, httplib::Response& response) {
                                    if (request.get_param_value("mobile") == "13800000000") {
                                      response.set_content("您的验证码是 4321", "text/plain");
                                    } else {
                                      response.status = 404;
                                    }
                                  });
  ASSERT_TRUE(messages.start(0));
  auto screen = std::make_shared<CodeLoginScreen>();
  delegate->navigation()->pushViewController(screen, false);
  harness.advance(1);
  expectAnswers({
      {"clear", "fail no text field has the focus"},
      {"tap 请输入手机号", "ok"},
      {"type 139", "ok"},
      {"clear", "ok"},
      {"wait 请输入手机号", "ok"},
      {"type 139", "ok"},
      {"tap 请输入验证码", "ok"},
      {"type 0000", "ok"},
  });
  AppConsole withMessages{shots, kServerStepSeconds, TextMessageBox(messages.origin() + "/messages")};
  const std::string answer = withMessages.execute("login 13800000000");
  EXPECT_EQ(answer.substr(0, 2), "ok") << answer;
  EXPECT_EQ(screen->loggedIn, "13800000000 4321");
  messages.stop();
}

TEST_F(AppConsoleTest, LifeCyclePushAndURLsReachTheDelegateAsOnThePhone) {
  expectAnswers({
      {"foreground", "fail the app is in the foreground already"},
      {"push {\"goToType\":\"1\"}", "ok"},
      {"background", "ok"},
      {"background", "fail the app is in the background already"},
      {"push {\"goToType\":\"2\"}", "ok"},
      {"push [1]", "fail push wants a JSON object"},
      {"push {oops", "fail push wants a JSON object"},
      {"background", "ok"},
      {"open travel://page", "ok"},
      {"open https://elsewhere.example/", "fail the app does not open https://elsewhere.example/"},
      {"open", "fail open wants a URL"},
  });
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"active 1", "opened 2", "url travel://page",
                                                        "url https://elsewhere.example/"}));
  EXPECT_EQ(uikit::UIApplication::sharedApplication().applicationState(), uikit::UIApplicationState::Active);
}

TEST_F(AppConsoleTest, CommandsThatCannotBeDoneSayWhy) {
  expectAnswers({
      {"shake", "fail nothing on screen listens for a shake"},
      {"rotate sideways", "fail rotate wants left, right or portrait"},
      {"rotate left", "fail the screen on top does not turn left"},
      {"rotate left", "fail the screen on top does not turn left"},
      {"login 13800000000", "fail login reads codes from the phone's text messages: set TL_TEXT_MESSAGES_URL"},
      {"wait-gone row 0", "fail \"row 0\" still shows"},
      {"wait-gone nothing like it", "ok"},
      {"tap-at 10", "fail tap-at wants two numbers"},
      {"fly away", "fail unknown command \"fly\""},
  });
  EXPECT_EQ(uikit::UIDevice::currentDevice().orientation(), uikit::UIDeviceOrientation::Portrait)
      << "a turn the screen refused leaves the phone upright";
}

// "memory" says the bytes the heap holds, which a block the app holds raises.
TEST_F(AppConsoleTest, MemorySaysTheBytesTheHeapHolds) {
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  const auto heldNow = [this] {
    const std::string answer = console.execute("memory");
    EXPECT_EQ(answer.substr(answer.find(' ', 3)), " bytes in use") << answer;
    return std::stoull(answer.substr(3));
  };
  const std::size_t before = heldNow();
  auto block = std::make_unique<char[]>(kBlock);
  std::fill_n(block.get(), kBlock, 'x');
  // The block escapes, so an optimising build keeps the writes that make its
  // pages resident.
  asm volatile("" : : "r"(block.get()) : "memory");
  EXPECT_GT(heldNow(), before + kBlock / 2);
}

// "memory" reads the heap once the app is at rest: a screen on its way out, a
// view on its way and a request on its way still hold what they take with
// them.
TEST_F(AppConsoleTest, MemoryReadsTheHeapOnceTheAppIsAtRest) {
  constexpr double kFlightSeconds = 3;
  const auto navigation = delegate->navigation();
  auto leaving = std::make_shared<ListScreen>();
  const std::weak_ptr<ListScreen> left = leaving;
  navigation->pushViewController(leaving, false);
  harness.advance(1);
  leaving.reset();
  navigation->popViewControllerAnimated(true);
  expectAnswers({{"memory", "fail the app is still busy"}});
  EXPECT_FALSE(left.expired());
  harness.advance(uikit::UIViewController::kTransitionDuration);
  expectAnswers({{"memory", "ok "}});
  EXPECT_TRUE(left.expired());

  auto flying = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, 30, 30));
  navigation->topViewController()->view()->addSubview(flying);
  const std::weak_ptr<uikit::UIView> flown = flying;
  uikit::UIView::animateWithDuration(kFlightSeconds, [&] { flying->setAlpha(0); }, [flown](bool) {
    if (const auto view = flown.lock()) view->removeFromSuperview();
  });
  flying.reset();
  expectAnswers({{"memory", "fail the app is still busy"}});
  harness.advance(kFlightSeconds);
  expectAnswers({{"memory", "ok "}});
  EXPECT_TRUE(flown.expired());

  auto& app = uikit::UIApplication::sharedApplication();
  app.setNetworkActivityIndicatorVisible(true);
  expectAnswers({{"memory", "fail the app is still busy"}});
  app.setNetworkActivityIndicatorVisible(false);
  expectAnswers({{"memory", "ok "}});
}

// An input bar of the room's kind: a text box, a button squeezed to no width
// (the one the bar does not offer now) and one that has room.
class InputBarScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    box = std::make_shared<uikit::UITextView>(uikit::CGRectMake(20, 100, 200, 80));
    view()->addSubview(box);
    for (const auto& [title, width] : {std::pair<const char*, double>{"表", 0}, {"发送", 60}}) {
      auto button = std::make_shared<uikit::UIButton>(uikit::CGRectMake(230, 100, width, 44));
      button->setTitle(title, uikit::UIControlStateNormal);
      button->addTarget(this, [this, title = std::string(title)](uikit::UIControl&) { tapped.push_back(title); },
                        uikit::UIControlEventTouchUpInside);
      view()->addSubview(button);
    }
  }
  std::shared_ptr<uikit::UITextView> box;
  std::vector<std::string> tapped;
};

// The console sees and touches only what a person could: a button with no
// width neither shows nor takes a tap, and a tap on a text box's point
// focuses it as a finger would.
TEST_F(AppConsoleTest, OnlyWhatHasRoomShowsAndAPointTapFocusesATextBox) {
  auto bar = std::make_shared<InputBarScreen>();
  delegate->navigation()->pushViewController(bar, false);
  harness.advance(1);
  const std::string shown = console.execute("show");
  EXPECT_EQ(shown.find("表"), std::string::npos) << shown;
  EXPECT_NE(shown.find("发送"), std::string::npos) << shown;
  expectAnswers({
      {"tap 表", "fail nothing showing \"表\" takes a tap"},
      {"tap 发送", "ok"},
      {"tap-at 100 140", "ok"},
      {"type 你好", "ok"},
  });
  EXPECT_EQ(bar->tapped, std::vector<std::string>{"发送"});
  EXPECT_TRUE(bar->box->isFirstResponder());
  EXPECT_EQ(bar->box->text(), "你好");
}

// "focus N" taps a text box that shows, counting round past the last.
TEST_F(AppConsoleTest, FocusTapsATextBoxThatShows) {
  expectAnswers({{"focus", "fail no text box shows"}});
  auto bar = std::make_shared<InputBarScreen>();
  delegate->navigation()->pushViewController(bar, false);
  harness.advance(1);
  expectAnswers({{"focus 0", "fail focus wants a number, from 1"}, {"focus 3", "ok"}, {"type 你好", "ok"}});
  EXPECT_TRUE(bar->box->isFirstResponder());
  EXPECT_EQ(bar->box->text(), "你好");
}

// A button under a clear cover that closes on a tap, as a sliding panel's
// outside area lies over the room's buttons until the panel has gone.
class CoveredButtonScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    auto button = std::make_shared<uikit::UIButton>(uikit::CGRectMake(230, 100, 60, 44));
    button->setTitle("发送", uikit::UIControlStateNormal);
    button->addTarget(this, [this](uikit::UIControl&) { ++buttonTaps; }, uikit::UIControlEventTouchUpInside);
    view()->addSubview(button);
    cover = std::make_shared<uikit::UIView>(view()->bounds());
    cover->addGestureRecognizer(
        std::make_shared<uikit::UITapGestureRecognizer>([this](uikit::UIGestureRecognizer&) { ++coverTaps; }));
    view()->addSubview(cover);
  }
  std::shared_ptr<uikit::UIView> cover;
  int buttonTaps = 0;
  int coverTaps = 0;
};

// A text under a cover cannot be tapped: the console neither touches the
// cover in its place nor says it tapped; once the cover goes, it taps.
TEST_F(AppConsoleTest, ATapNeverLandsOnWhatCoversTheText) {
  auto screen = std::make_shared<CoveredButtonScreen>();
  delegate->navigation()->pushViewController(screen, false);
  harness.advance(1);
  expectAnswers({{"tap 发送", "fail nothing showing \"发送\" takes a tap"}});
  EXPECT_EQ(screen->coverTaps, 0);
  screen->cover->removeFromSuperview();
  expectAnswers({{"tap 发送", "ok"}});
  EXPECT_EQ(screen->buttonTaps, 1);
  EXPECT_EQ(screen->coverTaps, 0);
}

// A text field at the top and a button at the bottom, where the keyboard
// rises when the field takes the focus.
class FieldOverButtonScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    field = std::make_shared<uikit::UITextField>(uikit::CGRectMake(20, 100, 280, 44));
    view()->addSubview(field);
    auto button = std::make_shared<uikit::UIButton>(uikit::CGRectMake(20, 480, 280, 44));
    button->setTitle("用户协议", uikit::UIControlStateNormal);
    button->addTarget(
        this, [this](uikit::UIControl&) { ++buttonTaps; }, uikit::UIControlEventTouchUpInside);
    view()->addSubview(button);
  }
  std::shared_ptr<uikit::UITextField> field;
  int buttonTaps = 0;
};

// The keyboard covers what lies under it, as it does a finger: no tap,
// point or drag reaches the button there, and it is not read as shown; once
// the keyboard has gone the button takes the tap.
TEST_F(AppConsoleTest, TheKeyboardCoversWhatLiesUnderIt) {
  auto screen = std::make_shared<FieldOverButtonScreen>();
  delegate->navigation()->pushViewController(screen, false);
  harness.advance(1);
  expectAnswers({{"focus", "ok"}});
  ASSERT_TRUE(uikit::SimulatedKeyboard::shared().isVisible());
  const std::string shown = console.execute("show");
  EXPECT_EQ(shown.find("用户协议"), std::string::npos) << shown;
  expectAnswers({
      {"tap 用户协议", "fail nothing showing \"用户协议\" takes a tap"},
      {"tap-at 160 500", "fail the keyboard is up there and takes the touch"},
      {"drag 160 500 160 200", "fail the keyboard is up there and takes the touch"},
      {"type 你好", "ok"},
  });
  EXPECT_EQ(screen->buttonTaps, 0);
  screen->field->resignFirstResponder();
  harness.advance(1);
  expectAnswers({{"tap 用户协议", "ok"}});
  EXPECT_EQ(screen->buttonTaps, 1);
}

// Rows in a list of the chat's kind: 200 points tall, clipping its rows.
class ClippingListScreen : public uikit::UIViewController {
 public:
  void viewDidLoad() override {
    list = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 100, 320, 200));
    list->setClipsToBounds(true);
    view()->addSubview(list);
  }
  // A row of `title` at `frame` in the list, counting its taps.
  void addRow(const std::string& title, const uikit::CGRect& frame) {
    auto row = std::make_shared<uikit::UIButton>(frame);
    row->setTitle(title, uikit::UIControlStateNormal);
    row->addTarget(
        this, [this, title](uikit::UIControl&) { tapped.push_back(title); }, uikit::UIControlEventTouchUpInside);
    list->addSubview(row);
  }
  std::shared_ptr<uikit::UIView> list;
  std::vector<std::string> tapped;
};

// A row shows when a part of it a person can read lies in the list: a row
// taller than the list (its middle far below the list's end) shows and takes
// a tap in its seen part; a sliver at the list's edge or a row parked above
// it does not; a row smaller than a line shows when it is seen whole.
TEST_F(AppConsoleTest, AViewShowsWhenAPartOfItAPersonCanReadIsSeen) {
  struct Case {
    const char* title;
    uikit::CGRect frame;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"Mia:bbbbbbbb", uikit::CGRectMake(0, 20, 320, 600), true},
      {"sliver", uikit::CGRectMake(0, 196, 160, 44), false},
      {"parked", uikit::CGRectMake(0, -44, 320, 44), false},
      {"dot", uikit::CGRectMake(200, 4, 8, 8), true},
  };
  auto screen = std::make_shared<ClippingListScreen>();
  delegate->navigation()->pushViewController(screen, false);
  harness.advance(1);
  for (const Case& c : cases) screen->addRow(c.title, c.frame);
  const std::string shown = console.execute("show");
  for (const Case& c : cases) {
    EXPECT_EQ(shown.find(c.title) != std::string::npos, c.shown) << c.title << " in " << shown;
    const std::string wanted = c.shown ? "ok" : "fail";
    expectAnswers({{std::string("wait ") + c.title, wanted}, {std::string("tap ") + c.title, wanted}});
  }
  expectAnswers({{"wait ~Mia:b", "ok"}});
  EXPECT_EQ(screen->tapped, (std::vector<std::string>{"Mia:bbbbbbbb", "dot"}));
}

// A screen that does not turn refuses at once, whatever the step time.
TEST_F(AppConsoleTest, RotateOnAScreenThatCannotTurnFailsAtOnce) {
  constexpr double kLongStepSeconds = 30;
  AppConsole patient{shots, kLongStepSeconds, TextMessageBox("")};
  const auto started = std::chrono::steady_clock::now();
  const std::string answer = patient.execute("rotate left");
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(answer.rfind("fail the screen on top does not turn left", 0), 0u) << answer;
  EXPECT_LT(waited, kLongStepSeconds / 4) << "a refusal does not wait out the step";
}

// The photo library's picker and the platform apps: the console acts only
// where there is something to act on, and an answer reaches the app by the
// platform's callback URL, as the phone delivers it.
TEST_F(AppConsoleTest, PickAndAnswerActOnlyOnWhatIsThereAndAnswerThroughTheCallbackURL) {
  expectAnswers({
      {"pick", "fail pick wants the number of a picture, from 1"},
      {"pick 0", "fail pick wants the number of a picture, from 1"},
      {"pick 1x", "fail pick wants the number of a picture, from 1"},
      {"pick 1", "fail no picture picker on screen"},
      {"answer wechat pay", "fail answer wants PLATFORM login|pay|share ok|cancel"},
      {"answer wechat pay maybe", "fail answer wants PLATFORM login|pay|share ok|cancel"},
      {"answer qq pay ok", "fail no qq pay to answer"},
      {"answer wechat pay ok", "fail the app sent nothing to WeChat"},
      {"answer wechat login ok", "fail the app sent nothing to WeChat"},
      {"answer weibo share ok", "fail the app sent nothing to Weibo"},
  });

  const auto roll = std::filesystem::path(services::PhotoLibraryDevice::shared().rootFolder()) /
                    services::PhotoLibraryDevice::kCameraRollFolderName;
  std::filesystem::create_directories(roll);
  servicestest::writePng((roll / "venice.png").string(), 8, 6);
  auto picker = std::make_shared<services::UIImagePickerController>();
  auto taker = std::make_shared<PictureTaker>();
  picker->delegate = taker;
  delegate->list()->presentViewController(picker, false);
  expectAnswers({{"pick 2", "fail the library has no picture 2"}, {"pick 1", "ok"}});
  ASSERT_NE(taker->picked, nullptr);
  EXPECT_EQ(taker->picked->size().width, 8);

  const auto weChat = SocialManager::sharedInstance()->clients().weChat;
  ASSERT_TRUE(weChat->sendPayRequest({"partner", "prepay1", "nonce", 1, "Sign=WXPay", "signed"}));
  // This small app takes no WeChat callback: the console says so.
  expectAnswers({{"answer wechat pay ok", "fail the app did not take WeChat's answer"}});
  ASSERT_FALSE(delegate->heard.empty());
  EXPECT_EQ(delegate->heard.back(), "url " + weChat->callbackURL("pay", services::WeChatPlatform::kErrCodeSuccess) +
                                        " from " + services::WeChatPlatform::kSourceApplication);

  // A log-in confirmed in WeChat needs the code WeChat's server hands the
  // phone's WeChat app; one cancelled there needs none.
  ASSERT_TRUE(weChat->sendAuthRequest("snsapi_userinfo,snsapi_base", "2015"));
  expectAnswers({{"answer wechat login ok", "fail no WeChat account on the phone: set TL_WECHAT_AUTHORIZE_URL"},
                 {"answer wechat login cancel", "fail the app did not take WeChat's answer"}});
  EXPECT_EQ(delegate->heard.back(), "url " + weChat->callbackURL("oauth", services::WeChatPlatform::kErrCodeUserCancel) +
                                        " from " + services::WeChatPlatform::kSourceApplication);
}

}  // namespace
