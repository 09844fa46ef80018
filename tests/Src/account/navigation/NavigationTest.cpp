// The account screens' top bar and their ways onto the root navigation stack,
// over the real application delegate.
#include <gtest/gtest.h>

#include "Src/account/navigation/RootStack.h"
#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/core/DestinationScreens.h"
#include "tests/Src/core/AppServicesTestSupport.h"

namespace {

class NavigationTest : public testing::Test,
                       protected servertest::ServerAPIWorld,
                       protected appservices::AppServicesWorld {
 protected:
  NavigationTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    // A fatal failure inside launchApp leaves only that function; the macro carries it on, so no
    // test runs on a half started app.
    ASSERT_NO_FATAL_FAILURE(launchApp());
  }
  void TearDown() override { AppServicesWorld::stop(); }

  void settle() { harness.advance(uikit::UIViewController::kTransitionDuration); }
};

TEST_F(NavigationTest, TopBarShowsTheTitleAndItsBackButtonGoesBack) {
  const auto screen = std::make_shared<BaseViewController>();
  ASSERT_TRUE(travel::rootstack::push(screen));
  settle();
  int wentBack = 0;
  const auto bar = ScreenTopBar::draw(*screen, "我的关注", [&wentBack] { ++wentBack; });

  EXPECT_EQ(harness.findViewWithText("我的关注"), bar.titleLabel);
  // The bar must end at or above the line where the screens' content begins, or it would cover the
  // content.
  EXPECT_GE(kScreenContentTop, bar.navTopContentView->frame().size.height);
  ASSERT_TRUE(harness.tap(bar.backBtn));
  EXPECT_EQ(wentBack, 1);
}

TEST_F(NavigationTest, PushesOnlyWhatThereIs) {
  // A missing screen is reported through the result, false or null, so callers can pass on what
  // they have without checking it first.
  EXPECT_FALSE(travel::rootstack::push(nullptr));
  EXPECT_EQ(travel::rootstack::pushInterfaceFile("NoSuchScreen"), nullptr);

  const auto pushed = travel::rootstack::pushInterfaceFile(travel::destination::kFocusAndFansVC);
  settle();
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(rootNav()->topViewController(), pushed);
  EXPECT_NE(top<appservices::StandInFocusAndFans>(), nullptr);
}

TEST_F(NavigationTest, ToastShowsOverTheRootStack) {
  travel::rootstack::toast("已关注");
  harness.runUntilIdle();
  const auto toast = harness.findViewWithText("已关注");
  ASSERT_NE(toast, nullptr);
  bool overRootStack = false;
  // Climbs from the label towards the window, since the toast may sit several views deep; reaching
  // the root stack's view on the way proves that it belongs to the stack.
  for (auto view = toast->superview(); view && !overRootStack; view = view->superview()) {
    overRootStack = view == rootNav()->view();
  }
  EXPECT_TRUE(overRootStack);
}

}  // namespace
