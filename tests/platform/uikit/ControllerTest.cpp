#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"

namespace uikit {
namespace {

// Records its life cycle into a shared log.
class Screen : public UIViewController {
 public:
  Screen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_->push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class TestDelegate : public supporttest::WindowDelegate {
 public:
  explicit TestDelegate(std::vector<std::string>* log)
      : supporttest::WindowDelegate(std::make_shared<Screen>("root", log), Stack::Navigation), log_(log) {}
  void applicationDidEnterBackground(UIApplication&) override { log_->push_back("background"); }
  bool applicationOpenURLOptions(UIApplication&, const std::string& url, const foundation::Value& options) override {
    log_->push_back("open " + url + " from " + options[UIApplicationOpenURLOptionsSourceApplicationKey].stringValue());
    return true;
  }
  void applicationDidReceiveRemoteNotification(UIApplication&, const foundation::Value& userInfo) override {
    log_->push_back("push " + userInfo["goToType"].stringValue());
  }
  void applicationDidBecomeActive(UIApplication&) override { log_->push_back("active"); }

  std::shared_ptr<Screen> root() const { return std::static_pointer_cast<Screen>(WindowDelegate::root()); }

 private:
  std::vector<std::string>* log_;
};

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    harness.launch([this] {
      delegate = std::make_shared<TestDelegate>(&log);
      return delegate;
    });
  }
  std::vector<std::string> take() { return std::exchange(log, {}); }

  supporttest::AppHarness harness;
  std::vector<std::string> log;
  std::shared_ptr<TestDelegate> delegate;
};

TEST_F(ControllerTest, LaunchShowsTheRootOnTheKeyWindowAndBecomesActive) {
  EXPECT_EQ(take(), (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear", "active"}));
  EXPECT_TRUE(harness.keyWindow()->isKeyWindow());
  EXPECT_EQ(delegate->root()->view()->window(), harness.keyWindow().get());
  EXPECT_EQ(UIApplication::sharedApplication().applicationState(), UIApplicationState::Active);
}

TEST_F(ControllerTest, PushPopAndPopToRootWithAppearanceOnTheClock) {
  take();
  auto second = std::make_shared<Screen>("second", &log);
  auto third = std::make_shared<Screen>("third", &log);
  delegate->navigation()->pushViewController(second, true);
  EXPECT_EQ(delegate->navigation()->topViewController(), second);
  EXPECT_EQ(second->navigationController(), delegate->navigation());
  EXPECT_EQ(take(), (std::vector<std::string>{"root.willDisappear", "second.load", "second.willAppear"}));
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(take(), (std::vector<std::string>{"root.didDisappear", "second.didAppear"}));

  delegate->navigation()->pushViewController(third, false);
  harness.runUntilIdle();
  take();
  const auto popped = delegate->navigation()->popToRootViewControllerAnimated(false);
  EXPECT_EQ(popped, (std::vector<UIViewControllerPtr>{second, third}));
  harness.runUntilIdle();
  EXPECT_EQ(take(), (std::vector<std::string>{"third.willDisappear", "root.willAppear", "third.didDisappear",
                                              "root.didAppear"}));
  EXPECT_EQ(third->parentViewController(), nullptr);
  EXPECT_EQ(delegate->navigation()->popViewControllerAnimated(false), nullptr);  // the root stays
}

TEST_F(ControllerTest, InteractivePopFollowsTheRecogniserAndItsDelegate) {
  struct Refusing : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
  };
  auto nav = delegate->navigation();
  nav->setNavigationBarHidden(true);
  EXPECT_FALSE(nav->performInteractivePop());  // nothing to pop at the root
  nav->pushViewController(std::make_shared<Screen>("second", &log), false);
  auto refusing = std::make_shared<Refusing>();
  nav->interactivePopGestureRecognizer()->setDelegate(refusing);
  EXPECT_FALSE(nav->performInteractivePop());
  nav->interactivePopGestureRecognizer()->setDelegate(std::make_shared<UIGestureRecognizerDelegate>());
  EXPECT_TRUE(nav->performInteractivePop());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, PresentAndDismissRunCompletionsAfterTheTransition) {
  take();
  auto modal = std::make_shared<Screen>("modal", &log);
  bool presented = false;
  delegate->navigation()->presentViewController(modal, true, [&] { presented = true; });
  EXPECT_EQ(delegate->navigation()->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), delegate->navigation());
  EXPECT_FALSE(presented);
  harness.advance(UIViewController::kTransitionDuration);
  EXPECT_TRUE(presented);
  EXPECT_EQ(modal->view()->window(), harness.keyWindow().get());

  bool dismissed = false;
  modal->dismissViewControllerAnimated(false, [&] { dismissed = true; });  // the presented one asks
  harness.runUntilIdle();
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(delegate->navigation()->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->window(), nullptr);
  EXPECT_EQ(log.back(), "root.didAppear");
}

TEST_F(ControllerTest, LifeCycleEventsReachTheDelegateAndTheNotificationCenter) {
  take();
  int backgroundNotes = 0;
  auto token = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UIApplicationDidEnterBackgroundNotification, nullptr, nullptr, [&](const foundation::Notification&) {
        ++backgroundNotes;
      });
  auto& app = UIApplication::sharedApplication();
  app.enterBackground();
  app.enterBackground();  // already there: nothing more
  EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
  app.enterForeground();
  EXPECT_EQ(take(), (std::vector<std::string>{"background", "active"}));
  EXPECT_EQ(backgroundNotes, 1);
  foundation::NotificationCenter::defaultCenter().removeObserver(token);

  foundation::Value options = foundation::Value::makeDictionary();
  options.setObject("com.tencent.xin", UIApplicationOpenURLOptionsSourceApplicationKey);
  EXPECT_TRUE(app.openURL("scheme://x", options));
  EXPECT_FALSE(app.openURL("scheme://x", "com.other", foundation::Value()));  // the older form: not answered
  foundation::Value payload = foundation::Value::makeDictionary();
  payload.setObject(3, "goToType");
  app.receiveRemoteNotification(payload);
  EXPECT_EQ(take(), (std::vector<std::string>{"open scheme://x from com.tencent.xin", "push 3"}));
}

TEST(UINibTest, LoadsForItsOwnerTypeOnly) {
  struct Owner {
    UIViewPtr outlet;
  };
  UINib::registerNib<Owner>("Card", [](Owner& owner) {
    owner.outlet = std::make_shared<UIView>();
    return std::vector<UIViewPtr>{owner.outlet};
  });
  Owner owner;
  const auto views = UINib::loadNibNamed("Card", owner);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], owner.outlet);
  int stranger = 0;
  EXPECT_TRUE(UINib::loadNibNamed("Card", stranger).empty());
  EXPECT_TRUE(UINib::loadNibNamed("Missing", owner).empty());
}

TEST_F(ControllerTest, HarnessFindsTapsAndDescribesViews) {
  auto button = std::make_shared<UIButton>(CGRectMake(10, 100, 80, 30));
  button->setTitle("Go", UIControlStateNormal);
  button->setTag(42);
  int taps = 0;
  button->addTarget(this, [&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
  delegate->root()->view()->addSubview(button);

  EXPECT_EQ(harness.findViewWithTag(42), button);
  EXPECT_EQ(harness.findViewWithText("Go"), button);
  EXPECT_EQ(harness.findView<UIButton>(), button);
  EXPECT_TRUE(harness.tap(button));
  EXPECT_EQ(taps, 1);

  auto cover = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
  delegate->root()->view()->addSubview(cover);
  EXPECT_FALSE(harness.tap(button));  // covered: the touch goes elsewhere
  EXPECT_EQ(taps, 1);

  const std::string tree = harness.describe();
  EXPECT_NE(tree.find("UIWindow (0, 0, 375, 667)"), std::string::npos) << tree;
  EXPECT_NE(tree.find("    UIButton (10, 100, 80, 30) tag=42 \"Go\""), std::string::npos) << tree;
}

TEST(UIStoryboardTest, RegisteredScreensAreBuiltFreshAndUnknownNamesGiveNothing) {
  UIStoryboard::registerViewController("Board", "Screen", [] { return std::make_shared<UIViewController>(); });
  auto board = UIStoryboard::storyboardWithName("Board");
  ASSERT_NE(board, nullptr);
  auto a = board->instantiateViewControllerWithIdentifier("Screen");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, board->instantiateViewControllerWithIdentifier("Screen"));
  EXPECT_EQ(board->instantiateViewControllerWithIdentifier("Missing"), nullptr);
  EXPECT_EQ(UIStoryboard::storyboardWithName("NoSuchBoard"), nullptr);
}

}  // namespace
}  // namespace uikit
