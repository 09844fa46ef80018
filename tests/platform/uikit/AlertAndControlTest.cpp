/*
 * Checks how alerts, action sheets and value controls answer simulated input. Alerts and sheets
 * share ButtonAlert, whose static calls list those on screen, answer one by its button's title and
 * dismiss those over a view. The alert tests show a modal over a view, answer it or take that view
 * away, then compare what a recording delegate heard. The control test taps a switch, segments, a
 * page control and a slider through TouchDriver, and keeps one running count of their
 * value-changed events.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {

class AlertTest : public testing::Test {
 protected:
  // GoogleTest builds a fixture object for each test, so the environment is in place before a
  // test's first view is made and goes after its body ends.
  supporttest::TestEnvironment env;
};

TEST_F(AlertTest, AnAlertIsAnsweredByButtonTitleAndTellsItsDelegate) {
  // Each callback also looks at isVisible() and records "?" when it is wrong, so comparing one
  // list checks both the order of the calls and that the alert leaves the screen between "will
  // dismiss" and "did dismiss".
  struct Log : UIAlertViewDelegate {
    std::vector<std::string> calls;
    void alertViewClickedButtonAtIndex(UIAlertView&, long i) override { calls.push_back("clicked " + std::to_string(i)); }
    void alertViewWillDismissWithButtonIndex(UIAlertView& a, long) override {
      calls.push_back(a.isVisible() ? "will dismiss" : "?");
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView& a, long i) override {
      calls.push_back(a.isVisible() ? "?" : "did dismiss " + std::to_string(i));
    }
  };
  auto log = std::make_shared<Log>();
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto alert = std::make_shared<UIAlertView>("提示", "需要相机权限", log, "取消", std::vector<std::string>{"去设置"});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  EXPECT_FALSE(ButtonAlert::answer("去设置"));  // not shown yet
  alert->showOverView(window);
  ASSERT_EQ(ButtonAlert::visibleAlerts().size(), 1u);
  EXPECT_EQ(ButtonAlert::visibleAlerts()[0]->message(), "需要相机权限");
  // A title the alert doesn't have is refused and leaves the alert up, so the next answer still
  // finds it.
  EXPECT_FALSE(ButtonAlert::answer("好"));
  EXPECT_TRUE(ButtonAlert::answer("去设置"));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 1", "will dismiss", "did dismiss 1"}));
  EXPECT_TRUE(ButtonAlert::visibleAlerts().empty());
}

TEST_F(AlertTest, AnActionSheetOrdersDestructiveOthersThenCancel) {
  struct Log : UIActionSheetDelegate {
    std::vector<long> clicked;
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override { clicked.push_back(i); }
  };
  auto log = std::make_shared<Log>();
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto over = std::make_shared<UIView>();
  window->addSubview(over);
  // Indexes run in display order, not argument order: 举报 is 0, 拍照 1, 从相册中选取 2, and 取消, though
  // passed before them, is 3.
  auto sheet = std::make_shared<UIActionSheet>("", log, "取消", "举报", std::vector<std::string>{"拍照", "从相册中选取"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "从相册中选取");
  sheet->showInView(over);
  EXPECT_EQ(sheet->shownInView(), over);
  // The newest alert is answered first.
  auto alert = std::make_shared<UIAlertView>("t", "", nullptr, "好", std::vector<std::string>{});
  alert->showOverView(over);
  // 拍照 is on the sheet, which is still up, but only the newest modal is asked. Once 好 has closed
  // the alert, the same title reaches the sheet.
  EXPECT_FALSE(ButtonAlert::answer("拍照"));
  EXPECT_TRUE(ButtonAlert::answer("好"));
  EXPECT_TRUE(ButtonAlert::answer("拍照"));
  EXPECT_EQ(log->clicked, std::vector<long>{1});
  EXPECT_EQ(sheet->shownInView(), nullptr);
}

// An alert or an action sheet is modal: while it is up, the window's hit
// test answers it for every point, so a finger reaches nothing beneath.
// What holds the view an alert or sheet was shown over closes it with that
// view: dismissed with its cancel index, no click heard; an alert shown over
// another view stays.
TEST_F(AlertTest, AlertsShownOverAViewGoWhenWhatHoldsItCloses) {
  // One object is the delegate of both kinds, so a single list shows whatever either of them
  // reports.
  struct Log : UIActionSheetDelegate, UIAlertViewDelegate {
    std::vector<std::string> calls;
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override { calls.push_back("sheet clicked " + std::to_string(i)); }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long i) override {
      calls.push_back("sheet dismissed " + std::to_string(i));
    }
    void alertViewClickedButtonAtIndex(UIAlertView&, long i) override { calls.push_back("alert clicked " + std::to_string(i)); }
  };
  auto log = std::make_shared<Log>();
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto screen = std::make_shared<UIView>();
  auto card = std::make_shared<UIView>();
  screen->addSubview(card);
  auto other = std::make_shared<UIView>();
  window->addSubview(screen);
  window->addSubview(other);
  auto sheet = std::make_shared<UIActionSheet>("", log, "取消", "", std::vector<std::string>{"举报"});
  // The card is a child of the screen, so dismissing what is over the screen has to find modals on
  // views inside it as well as on the screen itself.
  sheet->showInView(card);
  auto confirm = std::make_shared<UIAlertView>("确定", "", log, "取消", std::vector<std::string>{"确定"});
  confirm->showOverView(screen);
  auto elsewhere = std::make_shared<UIAlertView>("别处", "", log, "好", std::vector<std::string>{});
  elsewhere->showOverView(other);

  ButtonAlert::dismissAlertsOver(*screen);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(confirm->isVisible());
  EXPECT_EQ(sheet->shownInView(), nullptr);
  // The sheet reports its cancel index, 1. The confirm alert adds no entry because Log does not
  // override the alert's dismissal callback; a click on either would have shown up here.
  EXPECT_EQ(log->calls, std::vector<std::string>{"sheet dismissed 1"});
  EXPECT_EQ(ButtonAlert::visibleAlerts(), (std::vector<std::shared_ptr<ButtonAlert>>{elsewhere}));
}

// An alert lives with the view it was shown over: once that view leaves the
// screen by any route it goes, as cancelled, and one put up over a view no
// longer on screen goes at once; one over another view stays.
TEST_F(AlertTest, AnAlertGoesOnceTheViewItWasShownOverLeavesTheScreen) {
  struct Log : UIAlertViewDelegate {
    std::vector<long> dismissed;
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long i) override { dismissed.push_back(i); }
  };
  struct Case {
    const char* route;
    // Takes the panel (inside the screen) off the screen, or not.
    std::function<void(const UIViewPtr& screen, const UIViewPtr& panel)> leave;
    // Whether the alert should be dismissed by this route; false means it stays visible and its
    // delegate hears nothing.
    bool goes;
  };
  // Never added to the window, so whatever is moved under it is off screen. It is declared outside
  // the loop because a case captures it by reference and the last check shows an alert over it.
  auto detached = std::make_shared<UIView>();
  // Three routes take the panel off screen. The last adds it again to the parent it already has,
  // which must not count as leaving.
  const Case cases[] = {
      {"its screen leaves the window", [](const UIViewPtr& screen, const UIViewPtr&) { screen->removeFromSuperview(); },
       true},
      {"it leaves its screen", [](const UIViewPtr&, const UIViewPtr& panel) { panel->removeFromSuperview(); }, true},
      {"it moves into a tree off screen",
       [&](const UIViewPtr&, const UIViewPtr& panel) { detached->addSubview(panel); }, true},
      {"it moves within the screen", [](const UIViewPtr& screen, const UIViewPtr& panel) { screen->addSubview(panel); },
       false},
  };
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    auto log = std::make_shared<Log>();
    auto screen = std::make_shared<UIView>();
    auto panel = std::make_shared<UIView>();
    auto inner = std::make_shared<UIView>();
    panel->addSubview(inner);
    screen->addSubview(panel);
    window->addSubview(screen);
    auto alert = std::make_shared<UIAlertView>("余额不足", "", log, "取消", std::vector<std::string>{"充值"});
    // The alert is over the innermost view, while each route moves one of its ancestors, so the
    // alert has to follow the whole chain up to the window and not just its own view's parent.
    alert->showOverView(inner);
    auto beside = std::make_shared<UIView>();
    window->addSubview(beside);
    auto besideAlert = std::make_shared<UIAlertView>("别处", "", nullptr, "好", std::vector<std::string>{});
    besideAlert->showOverView(beside);
    c.leave(screen, panel);
    EXPECT_EQ(alert->isVisible(), !c.goes);
    EXPECT_EQ(log->dismissed, c.goes ? std::vector<long>{0} : std::vector<long>{});
    EXPECT_TRUE(besideAlert->isVisible());
    // The window serves every case, so each one takes its views out again. In the last case the
    // alert is still up at this point, since moving within the screen kept it.
    beside->removeFromSuperview();
    ButtonAlert::reset();
    screen->removeFromSuperview();
  }
  // Put up over a view no longer on screen: gone at once, as cancelled.
  auto log = std::make_shared<Log>();
  auto late = std::make_shared<UIAlertView>("余额不足", "", log, "取消", std::vector<std::string>{"充值"});
  late->showOverView(detached);
  EXPECT_FALSE(late->isVisible());
  EXPECT_EQ(log->dismissed, std::vector<long>{0});
}

TEST_F(AlertTest, WhileAnAlertOrSheetIsUpNoTouchReachesTheViewsBeneath) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto button = std::make_shared<UIButton>(CGRectMake(20, 300, 280, 44));
  int taps = 0;
  button->addTarget(&taps, [&taps](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  window->addSubview(button);
  const std::vector<std::shared_ptr<ButtonAlert>> modals = {
      std::make_shared<UIAlertView>("清理缓存", "", nullptr, "取消", std::vector<std::string>{"确定"}),
      std::make_shared<UIActionSheet>("", nullptr, "取消", "", std::vector<std::string>{"拍照"})};
  for (const auto& modal : modals) {
    if (auto alert = std::dynamic_pointer_cast<UIAlertView>(modal)) alert->showOverView(window);
    if (auto sheet = std::dynamic_pointer_cast<UIActionSheet>(modal)) sheet->showInView(window);
    // The button spans x 20 to 300 and y 300 to 344, so (160, 322) is its centre, while (5, 5) is
    // bare window. The modal has to take both.
    for (const CGPoint point : {CGPoint{160, 322}, CGPoint{5, 5}}) {
      EXPECT_EQ(window->hitTest(point), modal) << modal->title();
    }
    EXPECT_FALSE(TouchDriver::tap(button)) << modal->title();
    EXPECT_EQ(taps, 0) << modal->title();
    // Asserted, not just expected: a modal left up would cover the button and spoil every check
    // after it.
    ASSERT_TRUE(ButtonAlert::answer("取消"));
    EXPECT_EQ(window->hitTest({160, 322}), button) << modal->title();
  }
  EXPECT_TRUE(TouchDriver::tap(button));
  EXPECT_EQ(taps, 1);
}

class ControlTapTest : public testing::Test {
 protected:
  // A template, so the caller gets back its own control type and can call that type's methods
  // without a cast.
  template <class C>
  std::shared_ptr<C> add(std::shared_ptr<C> control, const CGRect& frame) {
    control->setFrame(frame);
    control->addTarget(&changes, [this](UIControl&) { ++changes; }, UIControlEventValueChanged);
    root->addSubview(control);
    return control;
  }
  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  // Never set back to zero during a test, so each expected value includes the events of the
  // controls before it.
  int changes = 0;
};

TEST_F(ControlTapTest, TapsChangeSwitchSegmentsPagesAndSliders) {
  // The switch keeps the origin it is given but not the size: 10 by 10 becomes 51 by 31.
  EXPECT_EQ(UISwitch(CGRectMake(5, 5, 10, 10)).frame(), CGRectMake(5, 5, 51, 31));
  auto toggle = add(std::make_shared<UISwitch>(), CGRectMake(0, 0, 51, 31));
  TouchDriver::tap(toggle);
  EXPECT_TRUE(toggle->isOn());
  // Setting the switch from code raises no event, so the count stays at the 1 from the tap.
  toggle->setOn(false);
  EXPECT_EQ(changes, 1);

  auto segments = add(std::make_shared<UISegmentedControl>(std::vector<std::string>{"热门", "最新", "关注"}),
                      CGRectMake(0, 50, 300, 30));
  // Three segments share 300 points, 100 each, so x = 250 falls in the third, index 2.
  TouchDriver::tap(segments, {250, 15});
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  EXPECT_EQ(segments->describedText(), "关注");
  // Inserting before the selected segment moves the selection along with its title, from 2 to 3,
  // without an event.
  segments->insertSegmentWithTitle("附近", 0, false);
  EXPECT_EQ(segments->selectedSegmentIndex(), 3);
  EXPECT_EQ(changes, 2);

  auto pages = add(std::make_shared<UIPageControl>(), CGRectMake(0, 100, 200, 37));
  pages->setNumberOfPages(3);
  // x = 150 is right of the middle of the 200-point control, so a tap goes one page forward: 0 to
  // 1, then 1 to 2. These two events bring the count from 2 to 4.
  TouchDriver::tap(pages, {150, 10});
  TouchDriver::tap(pages, {150, 10});
  TouchDriver::tap(pages, {150, 10});  // already on the last page: nothing changes
  EXPECT_EQ(pages->currentPage(), 2);
  EXPECT_EQ(changes, 4);

  auto slider = add(std::make_shared<UISlider>(), CGRectMake(0, 150, 200, 30));
  slider->setMaximumValue(10);
  // A tap sets the value by its place along the track: 50 of 200 points is a quarter, and a
  // quarter of 10 is 2.5.
  TouchDriver::tap(slider, {50, 15});
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  // 42 is held to the maximum, 10. Unlike setOn above, this call does raise an event, so the tap
  // and the move bring the count from 4 to 6.
  slider->moveThumbToValue(42);
  EXPECT_FLOAT_EQ(slider->value(), 10);
  EXPECT_EQ(changes, 6);
}

}  // namespace
}  // namespace uikit
