/*
 * Checks a single zoomable page of the viewer: its zoom limits, the steps of a double tap and the
 * reports of loading. Most tests build a 320 x 568 page through pageWith, which loads a picture of
 * a given size and counts successes in loaded; doubleTaps then walks through the zoom levels. The
 * picture is laid out at twice its size, and the scales that fit its width and its height decide
 * the levels. The remaining tests cover failed loads, a page released during an animation and an
 * answer that comes too late.
 */
#include "Src/media/PictureViewerImageScrollView.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "tests/Src/media/MediaTestSupport.h"

namespace {

class PictureViewerPageTest : public picturetest::MediaTest {
 protected:
  std::shared_ptr<PictureViewerImageScrollView> pageWith(int width, int height) {
    auto page = PictureViewerImageScrollView::initWithFrame({{0, 0}, {320, 568}});
    delegate->root()->view()->addSubview(page);
    page->getImageContentWithImage(uikit::UIImage::imageWithColor(9, 9, 9, 255, {double(width), double(height)}), 0,
                                   [this](bool success, const uikit::UIImagePtr&) { loaded += success ? 1 : 0; });
    // Lets the opening zoom step of a tall picture finish, so the caller reads settled scales.
    harness.advance(1);
    return page;
  }
  // Runs the zoom step of a double tap the given number of times and returns the scale after each.
  // The clock advances between steps, because the scale should be read after its animation has
  // ended.
  std::vector<float> doubleTaps(const std::shared_ptr<PictureViewerImageScrollView>& page, int count) {
    std::vector<float> scales;
    for (int i = 0; i < count; ++i) {
      page->handleWhenScaleWithAnimation(true, nullptr);
      harness.advance(1);
      scales.push_back(static_cast<float>(page->zoomScale()));
    }
    return scales;
  }
  int loaded = 0;
};

TEST_F(PictureViewerPageTest, AScreenSizedPictureTogglesBetweenFitAndFullSize) {
  auto page = pageWith(640, 1136);
  EXPECT_EQ(loaded, 1);
  // 640 x 1136 doubles to 1280 x 2272. Then 320 / 1280 and 568 / 2272 are both 0.25, so the
  // fitting scale and the full size are the only two levels.
  EXPECT_EQ(page->imageView->bounds().size, (uikit::CGSize{1280, 2272}));
  EXPECT_FLOAT_EQ(page->xScale, 0.25f);
  EXPECT_FLOAT_EQ(page->yScale, 0.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(page->minimumZoomScale()), 0.25f);
  EXPECT_FLOAT_EQ(page->middleLevelScale, 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(page->zoomScale()), 0.25f);
  // At the fitting scale there is nothing to scroll. Three taps end at 1.0, where scrolling is on
  // again.
  EXPECT_FALSE(page->isScrollEnabled());
  EXPECT_EQ(doubleTaps(page, 3), (std::vector<float>{1.0f, 0.25f, 1.0f}));
  EXPECT_TRUE(page->isScrollEnabled());
}

// Doubled to 200 x 200 the picture still fits the page, so both limits are 1 and a double tap
// leaves scale and level unchanged. It is centred at (60, 184).
TEST_F(PictureViewerPageTest, ASmallPictureDoesNotZoomAndSitsCentred) {
  auto page = pageWith(100, 100);
  EXPECT_EQ(page->minimumZoomScale(), 1.0);
  EXPECT_EQ(page->maximumZoomScale(), 1.0);
  EXPECT_EQ(doubleTaps(page, 1), (std::vector<float>{1.0f}));
  EXPECT_EQ(page->sizeLevel, 0);
  EXPECT_EQ(page->imageView->frame(), (uikit::CGRect{{60, 184}, {200, 200}}));
}

// The picture is laid out at 1280 x 8000, so the width fits at 320 / 1280 = 0.25 and the height at
// 568 / 8000 = 0.071. The smaller value is the minimum and the width's value the middle level,
// where the page opens. From there the taps go to 1.0, then 0.071, then back to 0.25.
TEST_F(PictureViewerPageTest, ATallPictureOpensAtTheMiddleLevelAndStepsThroughThree) {
  auto page = pageWith(640, 4000);
  EXPECT_FLOAT_EQ(page->xScale, 0.25f);
  EXPECT_NEAR(page->yScale, 0.071, 0.001);
  EXPECT_NEAR(page->minimumZoomScale(), 0.071, 1e-9);
  EXPECT_FLOAT_EQ(page->middleLevelScale, 0.25f);
  EXPECT_EQ(page->sizeLevel, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(page->zoomScale()), 0.25f);
  EXPECT_EQ(page->contentOffset().y, 0);  // the top of the picture
  const auto scales = doubleTaps(page, 3);
  EXPECT_FLOAT_EQ(scales[0], 1.0f);
  EXPECT_NEAR(scales[1], 0.071, 1e-6);
  EXPECT_FLOAT_EQ(scales[2], 0.25f);
}

// A tall picture opens with an animated zoom step; a page that goes before
// the step ends (the viewer rebuilds its pages as the phone turns) is left alone.
TEST_F(PictureViewerPageTest, APageGoneBeforeItsZoomStepEndsIsLeftAlone) {
  auto page = PictureViewerImageScrollView::initWithFrame({{0, 0}, {320, 568}});
  delegate->root()->view()->addSubview(page);
  page->getImageContentWithImage(uikit::UIImage::imageWithColor(9, 9, 9, 255, {640, 4000}), 0, nullptr);
  // Level 1 shows that the opening step has begun, so the page is released while its animation is
  // still pending.
  ASSERT_EQ(page->sizeLevel, 1);
  page->removeFromSuperview();
  // With the parent's hold gone, this drops the test's own reference. Advancing the clock then
  // runs the end of the animation, and the test passes if that does not touch the released page.
  page.reset();
  harness.advance(1);
}

TEST_F(PictureViewerPageTest, PinchingToTheMaximumThenDoubleTappingGoesToTheSmallest) {
  auto page = pageWith(640, 1136);
  // Sets the scale the way a pinch would, without the double-tap step. The level has to follow the
  // scale, or the next tap would start from the wrong level.
  page->setZoomScale(1.0, true);
  harness.advance(1);
  EXPECT_EQ(page->sizeLevel, 1);
  EXPECT_EQ(doubleTaps(page, 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(page->sizeLevel, 0);
}

TEST_F(PictureViewerPageTest, AnEmptyOrTinyPictureCountsAsAFailure) {
  auto page = PictureViewerImageScrollView::initWithFrame({{0, 0}, {320, 568}});
  std::vector<bool> outcomes;
  auto record = [&](bool success, const uikit::UIImagePtr&) { outcomes.push_back(success); };
  // A picture 4 pixels wide decodes properly but is still reported as a failure.
  const auto thin = uikit::UIImagePNGRepresentation(*uikit::UIImage::imageWithColor(1, 1, 1, 255, {4, 300}));
  server.addPicture("thin.png", std::string(thin.begin(), thin.end()), "image/png");
  page->getImageContentWithURL(server.url("thin.png"), 0, record);
  waitFor([&] { return !outcomes.empty(); });
  EXPECT_EQ(outcomes, (std::vector<bool>{false}));
  page->getImageContentWithURL(foundation::FileManager::documentsDirectory() + "/missing.png", 0, record);
  // A missing local file is reported before the call returns, so no wait is needed.
  EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
  // Zoom limits of an empty picture are all 1: the double tap does nothing.
  page->getImageContentWithImage(std::make_shared<uikit::UIImage>(0, 0, std::vector<uint8_t>{}), 0, nullptr);
  EXPECT_EQ(page->minimumZoomScale(), 1.0);
  EXPECT_EQ(page->maximumZoomScale(), 1.0);
  EXPECT_FLOAT_EQ(page->middleLevelScale, 1.0f);
}

// A page that has been given a new picture must ignore the answer to its earlier request.
// Otherwise the slow picture would replace the one now shown and cause a second report.
TEST_F(PictureViewerPageTest, ALateAnswerForAReusedPageIsIgnored) {
  auto page = PictureViewerImageScrollView::initWithFrame({{0, 0}, {320, 568}});
  std::vector<uikit::UIImagePtr> arrivals;
  auto record = [&](bool, const uikit::UIImagePtr& image) { arrivals.push_back(image); };
  server.setDelayMs("big.png", 300);
  page->getImageContentWithURL(server.url("big.png"), 0, record);
  auto shown = uikit::UIImage::imageWithColor(7, 7, 7, 255, {50, 50});
  page->getImageContentWithImage(shown, 1, record);
  // A picture handed over directly is reported at once, so this one arrival belongs to the second
  // load.
  ASSERT_EQ(arrivals.size(), 1u);
  waitFor([&] { return server.requestCount("big.png") > 0; });
  // Let the slow answer arrive and be delivered.
  waitFor([&] { return YYWebGetImage::theImageIsInCache(server.url("big.png")); });
  harness.advance(1);
  EXPECT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(page->imageView->image(), shown);
}

}  // namespace
