/*
 * Draws controls into images and checks the result, first by single pixels and then against stored
 * reference pictures. Small controls go through drawn(), which renders one view on white, while
 * alerts and sheets need a window because they cover it. Pixel checks use bounds on the colour
 * channels where edges or shades may vary, and exact values where the fill is plain. The spinner
 * depends on time, so tests move the environment's clock before reading or drawing it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace uikit {
namespace {

constexpr uint32_t kWhite = 0xffffffffu;

// Channels of a pixel packed as 0xRRGGBBAA.
int red(uint32_t pixel) { return static_cast<int>(pixel >> 24); }
// The mask drops the channels above the wanted one: for 0xff0000ff the shift leaves 0xff00, and
// masking gives green 0.
int green(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int blue(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

class ControlDrawingTest : public testing::Test {
 protected:
  // `view` drawn alone at one pixel per point on white.
  static UIImagePtr drawn(const UIViewPtr& view) {
    // The root reaches just to the view's far corner, so image coordinates are the view's own when
    // its origin is zero. The view's frame must have its final size before this call.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, view->frame().maxX(), view->frame().maxY()));
    root->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(view);
    return renderToImage(*root, 1);
  }

  supporttest::TestEnvironment env;
};

TEST_F(ControlDrawingTest, TheSpinnerTurnsWithTheClockWhileItAnimates) {
  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  spinner->setHidesWhenStopped(false);
  EXPECT_EQ(spinner->leadingSpoke(), 0);
  spinner->startAnimating();
  struct Step {
    double after;
    // The delays add up, as the clock is never set back: the readings come at 0, 0.09, 0.5, 1.0
    // and 1.25 seconds. The expected values fit twelve spokes and one turn a second: 0.09 * 12 =
    // 1.08 gives 1, 1.0 * 12 = 12 wraps to 0, and 1.25 * 12 = 15 wraps to 3.
    int leading;
  } steps[] = {{0, 0}, {0.09, 1}, {0.41, 6}, {0.5, 0}, {0.25, 3}};
  for (const Step& step : steps) {
    env.advance(step.after);
    EXPECT_EQ(spinner->leadingSpoke(), step.leading) << step.after;
  }
  // The leading spoke (at three o'clock now) is darker than the one after it.
  spinner->setFrame(CGRectMake(0, 0, 20, 20));
  // In a 20-point spinner the centre is (10, 10), so (17, 10) lies to its right and (10, 17) below
  // it. On white, a lower red value means a darker spoke.
  auto image = drawn(spinner);
  EXPECT_LT(red(image->pixelAt(17, 10)), red(image->pixelAt(10, 17)));
  EXPECT_NE(image->pixelAt(10, 2), kWhite);  // every spoke shows
  spinner->stopAnimating();
  EXPECT_EQ(spinner->leadingSpoke(), 0);
}

TEST_F(ControlDrawingTest, SwitchSliderAndSegmentsDrawTheirState) {
  // The empty frame is deliberate: the control has to supply its own size, which drawn() then uses
  // for the image.
  auto off = std::make_shared<UISwitch>(CGRectMake(0, 0, 0, 0));
  auto offImage = drawn(off);
  EXPECT_EQ(offImage->pixelAt(46, 15), kWhite);                 // empty white track
  EXPECT_EQ(offImage->pixelAt(15, 15), kWhite);                 // the thumb at the left
  EXPECT_LT(red(offImage->pixelAt(25, 1)), 250);                // its grey border
  auto on = std::make_shared<UISwitch>(CGRectMake(0, 0, 0, 0));
  on->setOn(true);
  on->setOnTintColor(UIColor::colorWithRed(1, 0, 0, 1));
  auto onImage = drawn(on);
  EXPECT_EQ(onImage->pixelAt(8, 15), 0xff0000ffu);              // the track in the on colour
  EXPECT_EQ(onImage->pixelAt(36, 15), kWhite);                  // the thumb at the right

  auto slider = std::make_shared<UISlider>(CGRectMake(0, 0, 200, 30));
  slider->setValue(0.75f);
  auto sliderImage = drawn(slider);
  EXPECT_GT(blue(sliderImage->pixelAt(40, 15)), 200);           // tinted left of the thumb
  EXPECT_LT(red(sliderImage->pixelAt(40, 15)), 50);
  // Equal red and green tell a neutral grey from the blue tint without fixing the shade.
  EXPECT_EQ(red(sliderImage->pixelAt(190, 15)), green(sliderImage->pixelAt(190, 15)));  // grey right of it
  EXPECT_EQ(sliderImage->pixelAt(143, 15), kWhite);             // the thumb at three quarters

  auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"热门", "最新"});
  segments->setFrame(CGRectMake(0, 0, 120, 30));
  segments->setSelectedSegmentIndex(1);
  auto segmentImage = drawn(segments);
  // Two segments share 120 points, so x = 30 and x = 90 are their middles. The row y = 4 lies near
  // the top edge, away from the titles, and reads only the fill.
  EXPECT_EQ(segmentImage->pixelAt(30, 4), kWhite);               // the other segment is clear
  EXPECT_GT(blue(segmentImage->pixelAt(90, 4)), 200);            // the selected one filled
  EXPECT_LT(red(segmentImage->pixelAt(90, 4)), 50);
  int tintedTitle = 0;
  // Each comparison adds 0 or 1, counting the pixels in the middle row that are clearly bluer than
  // red. The margin of 60 leaves out white and grey pixels, and asking for more than five avoids
  // depending on exact glyph shapes.
  for (int x = 10; x < 50; ++x) tintedTitle += blue(segmentImage->pixelAt(x, 15)) > red(segmentImage->pixelAt(x, 15)) + 60;
  EXPECT_GT(tintedTitle, 5);  // the other title in the tint
}

TEST_F(ControlDrawingTest, AlertsAndSheetsAreDrawnOverTheWindowWhileShown) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window->setBackgroundColor(UIColor::whiteColor());
  const CGRect b = window->bounds();
  // Renders the window afresh on every call, so each check sees the alert or sheet as it stands at
  // that moment.
  const auto at = [&](double x, double y) { return renderToImage(*window, 1)->pixelAt(static_cast<int>(x), static_cast<int>(y)); };
  EXPECT_EQ(at(5, 5), kWhite);

  auto alert = std::make_shared<UIAlertView>("确定结束直播", "", nullptr, "取消", std::vector<std::string>{"确定"});
  alert->showOverView(window);
  EXPECT_LT(red(at(5, 5)), 170);                       // the screen dimmed
  EXPECT_GT(red(at(b.midX() - 120, b.midY())), 240);   // the card in the middle
  // Answering by the button's title closes the alert, and the white corner below proves that the
  // dimming went with it. The sheet can then be judged by its own dimming.
  ButtonAlert::answer("取消");
  EXPECT_EQ(at(5, 5), kWhite);

  auto sheet = std::make_shared<UIActionSheet>("", nullptr, "取消", "举报", std::vector<std::string>{"拉黑"});
  sheet->showInView(window);
  EXPECT_LT(red(at(5, 5)), 170);
  EXPECT_GT(red(at(40, b.maxY() - 30)), 240);          // the cancel card at the bottom
  EXPECT_GT(red(at(40, b.maxY() - 150)), 240);         // the buttons' card above it
  // Still dimmed this high up, so the sheet's cards end somewhere between 150 and 200 points from
  // the bottom.
  EXPECT_LT(red(at(40, b.maxY() - 200)), 170);
}

TEST_F(ControlDrawingTest, TheControlsLookAsTheReferenceShows) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window->setBackgroundColor(UIColor::colorWithWhite(0.94, 1));
  // Moves a view to its place but keeps the size it already has, which matters for the switches,
  // since they are made without a frame.
  auto add = [&](const UIViewPtr& view, double x, double y) {
    view->setFrame({{x, y}, view->frame().size});
    window->addSubview(view);
  };
  auto off = std::make_shared<UISwitch>();
  auto on = std::make_shared<UISwitch>();
  on->setOn(true);
  add(off, 20, 30);
  add(on, 90, 30);
  auto slider = std::make_shared<UISlider>(CGRectMake(0, 0, 200, 30));
  slider->setValue(0.3f);
  add(slider, 20, 80);
  auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"热门", "最新", "关注"});
  segments->setFrame(CGRectMake(0, 0, 240, 29));
  segments->setSelectedSegmentIndex(0);
  add(segments, 20, 130);
  auto pages = std::make_shared<UIPageControl>(CGRectMake(0, 0, 120, 20));
  pages->setNumberOfPages(4);
  pages->setCurrentPage(1);
  pages->setBackgroundColor(UIColor::colorWithWhite(0.3, 1));
  add(pages, 20, 180);
  auto wait = std::make_shared<UIView>(CGRectMake(0, 0, 80, 80));
  wait->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
  wait->layer()->setCornerRadius(10);
  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
  spinner->setCenter({40, 40});
  wait->addSubview(spinner);
  add(wait, 260, 20);
  spinner->startAnimating();
  // Fixes the spinner's phase for the picture: at twelve spokes a second, 0.3 * 12 = 3.6 puts the
  // leading spoke at 3. Another delay could change the image.
  env.advance(0.3);
  auto title = std::make_shared<UILabel>(CGRectMake(0, 0, 150, 20));
  title->setTextAlignment(NSTextAlignment::Center);
  // Sixteen full-width characters in 150 points would leave under 10 points each, so the picture
  // also records how a centred title that does not fit is cut.
  title->setText("一段很长的直播标题不会被两边切掉");
  add(title, 20, 220);
  auto alert = std::make_shared<UIAlertView>("确定结束直播", "结束后观众将无法继续观看", nullptr, "取消",
                                             std::vector<std::string>{"确定"});
  alert->showOverView(window);
  EXPECT_TRUE(screens::matchesReference(*window, "uikit-controls-and-alert"));
  // The alert has to go before the sheet is shown, or the second picture would hold both.
  ButtonAlert::answer("取消");
  auto sheet = std::make_shared<UIActionSheet>("更换头像", nullptr, "取消", "", std::vector<std::string>{"拍照", "从相册选择"});
  sheet->showInView(window);
  EXPECT_TRUE(screens::matchesReference(*window, "uikit-action-sheet"));
}

}  // namespace
}  // namespace uikit
