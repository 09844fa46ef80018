/*
 * Checks the helpers for version numbers, screen and system tests, declared property names, the
 * store link and the glass blur. Versions turn into integers digit by digit, one digit for each
 * part, and back again. Tests that change the shared screen, device or application first build a
 * TestEnvironment or AppHarness, then set the state and call the helper. The blur is checked
 * twice, by the view it adds and by the pixels it renders.
 */
#include "Src/ui/SysFun.h"

#include <gtest/gtest.h>

#include "Src/core/data/UserObj.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

TEST(SysFunTest, VersionTextToInteger) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Each part must be a single digit, as 1.0.1 becomes 101 and a part such as 10 would blur the
  // places. Empty text gives 0, while empty parts, letters and a tenth part give
  // kUnrepresentableVersion.
  const Case cases[] = {
      {"1.0.1", 101},  {"2.3", 23},   {"", 0},     {"7", 7},       {"1.0.0", 100},
      {"1.0.10", SysFun::kUnrepresentableVersion}, {"10.1", SysFun::kUnrepresentableVersion},
      {"1..1", SysFun::kUnrepresentableVersion},   {"1.0.", SysFun::kUnrepresentableVersion},
      {"v1.0", SysFun::kUnrepresentableVersion},   {"1.2.3.4.5.6.7.8.9", 123456789},
      {"1.2.3.4.5.6.7.8.9.1", SysFun::kUnrepresentableVersion},
  };
  for (const Case& c : cases) EXPECT_EQ(SysFun::handleTheStringVersionToInt(c.text), c.value) << c.text;
}

TEST(SysFunTest, VersionIntegerToText) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  // A dot goes between every two digits, and a minus sign stays in front without one.
  const Case cases[] = {{101, "1.0.1"}, {100, "1.0.0"}, {12, "1.2"}, {7, "7"}, {0, "0"}, {-12, "-1.2"}};
  for (const Case& c : cases) EXPECT_EQ(SysFun::handleTheIntVersionToString(c.value), c.text) << c.value;
  // The two conversions undo each other for these values, up to nine digits.
  for (std::int32_t v : {101, 23, 987654321}) {
    EXPECT_EQ(SysFun::handleTheStringVersionToInt(SysFun::handleTheIntVersionToString(v)), v);
  }
}

TEST(SysFunTest, TabletScreensRunningThePhoneApp) {
  struct Case {
    double width, height, scale;
    bool pad;
  };
  // The size decides, not the scale or the orientation: 1024 by 768 counts either way round, at
  // scale 1 and at 2.
  const Case cases[] = {
      {1024, 768, 2, true}, {768, 1024, 2, true}, {768, 1024, 1, true}, {1024, 768, 1, true},
      {375, 667, 2, false}, {320, 480, 2, false}, {414, 736, 3, false},
  };
  supporttest::TestEnvironment environment;
  uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  for (const Case& c : cases) {
    screen.setBounds(uikit::CGRect{{0, 0}, {c.width, c.height}});
    screen.setScale(c.scale);
    EXPECT_EQ(SysFun::isPadRunWithJustIPhoneAPP(), c.pad) << c.width << "x" << c.height << "@" << c.scale;
  }
}

TEST(SysFunTest, DeclaredPropertiesAndStoreLink) {
  EXPECT_EQ(SysFun::getVariableWithClass("UserObj"), UserObj::declaredPropertyNames());
  EXPECT_EQ(SysFun::getVariableWithClass("OtherUserObj"),
            (std::vector<std::string>{"is_focus", "is_black", "is_live", "contributionKM"}));
  // An unknown class name gives an empty list, not a failure.
  EXPECT_TRUE(SysFun::getVariableWithClass("NoSuchClass").empty());
  EXPECT_TRUE(SysFun::getAppStoreURL().starts_with("itms-apps://"));
  EXPECT_FALSE(SysFun::identifierForAdvertising());
}

TEST(SysFunTest, GoToAppStoreOpensTheStoreLinkOutside) {
  supporttest::AppHarness harness;
  SysFun::goToAppStore();
  // Compares the whole list, so a second opening would fail as well.
  EXPECT_EQ(uikit::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{SysFun::getAppStoreURL()});
  EXPECT_EQ(SysFun::getAppStoreURL().rfind("itms-apps://", 0), 0u);
}

TEST(SysFunTest, OSVersionIsTheDevicesSystemVersion) {
  supporttest::AppHarness harness;
  EXPECT_EQ(SysFun::getOSVersion(), uikit::UIDevice::kDefaultSystemVersion);
  // The version is changed after a first read, so a cached value would show here.
  uikit::UIDevice::currentDevice().setSystemVersion("8.1");
  EXPECT_EQ(SysFun::getOSVersion(), "8.1");
}

TEST(SysFunTest, GlassBlurCoversTheViewOnlyAfterSystemSeven) {
  struct Case {
    const char* version;
    bool blurs;
  };
  for (const Case c : {Case{"7.1.2", false}, Case{"8.0", true}, Case{"10.3.3", true}}) {
    supporttest::AppHarness harness;
    uikit::UIDevice::currentDevice().setSystemVersion(c.version);
    auto view = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, 40, 20));
    // Gives back() below something to return when no blur is added. When one is added, it must lie
    // above this view.
    view->addSubview(std::make_shared<uikit::UIView>());
    SysFun::handleTheViewToGlassBlur(view, true);
    auto blur = std::dynamic_pointer_cast<uikit::UIVisualEffectView>(view->subviews().back());
    ASSERT_EQ(blur != nullptr, c.blurs) << c.version;
    // Without a blur there is no frame or effect to look at, so the row ends here.
    if (!blur) continue;
    EXPECT_EQ(blur->frame(), view->bounds());
    // Passing true picks the dark style; the next test passes false for the light one.
    EXPECT_EQ(blur->effect()->style(), uikit::UIBlurEffectStyle::Dark);
  }
}

TEST(SysFunTest, GlassBlurBlursWhatLiesUnderIt) {
  supporttest::AppHarness harness;
  // A sharp black and white edge at x = 20 under the light blur.
  auto view = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, 40, 20));
  view->setBackgroundColor(uikit::UIColor::whiteColor());
  auto black = std::make_shared<uikit::UIView>(uikit::CGRectMake(0, 0, 20, 20));
  black->setBackgroundColor(uikit::UIColor::blackColor());
  view->addSubview(black);
  // Drawn before the blur is added, as the sharp picture to compare with.
  const auto sharp = uikit::renderToImage(*view, 1);
  SysFun::handleTheViewToGlassBlur(view, false);
  const auto blurred = uikit::renderToImage(*view, 1);
  EXPECT_TRUE(screens::matchesReference(*view, "ui-sysfun-glass-blur", 4));
  // Reads the top byte of a pixel halfway down the 20-point view. In a black and white picture one
  // channel is enough to tell the shade.
  const auto red = [](const uikit::UIImagePtr& image, int x) { return image->pixelAt(x, 10) >> 24; };
  EXPECT_EQ(red(sharp, 19), 0u);
  EXPECT_EQ(red(sharp, 20), 255u);
  // Across the edge the blur mixes the two sides; far from it each side keeps its shade.
  EXPECT_GT(red(blurred, 19), 60u);
  // Pixel 20 was 255 and must darken, as pixel 19 was 0 and must brighten. The bounds are loose,
  // so they hold the mixing and not exact values.
  EXPECT_LT(red(blurred, 20), 230u);
  // Compares only the order of two pixels far from the edge, so the effect may tint both sides.
  EXPECT_LT(red(blurred, 1), red(blurred, 38));
}

}  // namespace
