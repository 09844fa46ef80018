/*
 * Drives the guide screen inside a simulated app: a test launches the harness, presents the guide
 * over the root controller, then swipes, scrolls or taps and reads back offsets, page number,
 * button and stored key. present() has to run first, because it fills the harness, root and guide
 * pointers that swipe() and the checks use.
 */
#include "Src/ui/GuideVC.h"

#include <gtest/gtest.h>

#include "Src/core/data/UserDataBasic.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using uikit::CGPointMake;

class GuideVCTest : public testing::Test {
 protected:
  // Launches on a screen of the given size and presents the guide.
  void present(uikit::CGSize screen = {375, 667}, double scale = 2) {
    // Building the harness puts the default screen back, so the size is set after it, and before
    // launch so that the window and the guide are made at that size.
    harness = std::make_unique<supporttest::AppHarness>();  // starts on the default screen
    uikit::UIScreen::mainScreen().setBounds({{0, 0}, screen});
    uikit::UIScreen::mainScreen().setScale(scale);
    harness->launch([] { return std::make_shared<supporttest::WindowDelegate>(); });
    root = harness->keyWindow()->rootViewController();
    guide = std::make_shared<GuideVC>();
    root->presentViewController(guide, false);
    harness->advance(1);
  }
  // Resetting an empty pointer does nothing, so this may also be called by hand before the
  // framework calls it.
  void TearDown() override { harness.reset(); }

  // A slow swipe of most of a page: left (next page) or right (back).
  void swipe(bool toNext) {
    // The finger covers 225 points, 0.6 of a 375-point page, so a slow drag still passes the
    // halfway mark. The numbers fit the default width alone.
    const double from = toNext ? 300 : 75;
    guide->myScrollView->drag({from, 300}, {375 - from, 300}, 1.0);
    harness->advance(1);
  }

  std::unique_ptr<supporttest::AppHarness> harness;
  std::shared_ptr<uikit::UIViewController> root;
  std::shared_ptr<GuideVC> guide;
};

TEST_F(GuideVCTest, FourPagesAndTheButtonOnlyOnTheLast) {
  present();
  EXPECT_EQ(guide->myScrollView->contentSize().width, 4 * 375);
  EXPECT_EQ(guide->bgView->frame().size.width, 3 * 375);
  EXPECT_EQ(guide->view()->subviews().front(), guide->bgView);
  EXPECT_TRUE(guide->clickBtn->isHidden());
  struct Step {
    bool toNext;
    long page;
    bool buttonShown;
  };
  // Going back from the last page and forward again checks that the button is hidden once more,
  // not just shown once.
  const Step steps[] = {{true, 1, false}, {true, 2, false}, {true, 3, true}, {false, 2, false}, {true, 3, true}};
  for (const Step& s : steps) {
    swipe(s.toNext);
    EXPECT_EQ(guide->pageControl->currentPage(), s.page);
    EXPECT_EQ(guide->myScrollView->contentOffset(), CGPointMake(s.page * 375, 0));
    EXPECT_EQ(!guide->clickBtn->isHidden(), s.buttonShown) << "page " << s.page;
  }
  // The background is 1125 wide and has moved 750, which leaves exactly the 375 points the screen
  // shows.
  EXPECT_EQ(guide->bgView->frame().origin.x, -2 * 375) << "the background's right edge meets the screen's";
  EXPECT_TRUE(screens::keyWindowMatchesReference("ui-guide-last-page"));
}

TEST_F(GuideVCTest, TheBackgroundMovesTwoThirdsOfThePagesWay) {
  present();
  // 1.5 pages is 562.5 points, and two thirds of that is 375. The ratio comes from three page
  // turns sharing the background's two spare screen widths.
  guide->myScrollView->setContentOffset({1.5 * 375, 0});
  EXPECT_EQ(guide->bgView->frame().origin.x, -375);
}

TEST_F(GuideVCTest, TheButtonClosesTheGuideAndRecordsItAsSeen) {
  present();
  EXPECT_TRUE(UserDataBasic::getObjectForKey(GuideVC::kShownKey).isNull());
  for (int i = 0; i < 3; ++i) swipe(true);
  ASSERT_TRUE(harness->tap(guide->clickBtn));
  EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed at once, without animation";
  // The key is spelled out instead of taken from kShownKey, so a change to the constant's text
  // fails here.
  EXPECT_EQ(UserDataBasic::getObjectForKey("guideShowKeyNew").stringValue(), "101");
}

TEST_F(GuideVCTest, TheButtonsDistanceFromTheBottomFollowsTheScreen) {
  struct Case {
    uikit::CGSize screen;
    double scale;
    double space;
  };
  const Case cases[] = {
      {{320, 568}, 2, 25}, {{414, 736}, 3, 38}, {{320, 480}, 2, 0}, {{768, 1024}, 2, 0}, {{375, 667}, 2, 50},
  };
  for (const Case& c : cases) {
    present(c.screen, c.scale);
    EXPECT_EQ(guide->btnBottomSpace, c.space) << c.screen.width << "x" << c.screen.height;
    EXPECT_EQ(guide->clickBtn->frame().maxY(), c.screen.height - c.space);
    // Without this, present() would build the next harness while the previous one is still alive,
    // since make_unique runs before the old pointer lets go.
    TearDown();
  }
}

TEST_F(GuideVCTest, PortraitWithoutTheStatusBar) {
  present();
  EXPECT_EQ(guide->supportedInterfaceOrientations(), 2u);
  EXPECT_TRUE(guide->prefersStatusBarHidden());
  EXPECT_FALSE(guide->shouldAutorotate());
}

}  // namespace
