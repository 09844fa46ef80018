/*
 * Checks the image helpers, from collage layout and drawing to solid colours, blur and named
 * filters. The layout and box size tests compare plain numbers, while the others read single
 * pixels back as 0xRRGGBBAA, which is why a shift by 24 leaves the red channel.
 */
#include "Src/ui/ImageFun.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIScreen.h"

namespace {

using uikit::CGRect;

TEST(ImageFunTest, CollageTilesFollowTheTable) {
  auto two = ImageFun::tileFrames(2, {100, 100});
  ASSERT_EQ(two.size(), 2u);
  // Two tiles of 49.25 and a gap of 1.5 fill the width of 100, and (100 - 49.25) / 2 = 25.375
  // centres the row vertically.
  EXPECT_EQ(two[0], (CGRect{{0, 25.375}, {49.25, 49.25}}));
  EXPECT_EQ(two[1], (CGRect{{50.75, 25.375}, {49.25, 49.25}}));

  EXPECT_EQ(ImageFun::tileFrames(1, {100, 80}), (std::vector<CGRect>{{{25, 25}, {50, 40}}}));
  auto five = ImageFun::tileFrames(5, {99, 99});
  // The fifth tile is second in the lower row: a 32-point tile plus the gap gives 33.5. Two rows
  // take 65.5, so the upper one starts at (99 - 65.5) / 2 = 16.75.
  EXPECT_FLOAT_EQ(five[4].origin.x, 33.5f);
  EXPECT_FLOAT_EQ(five[4].origin.y, 16.75f + 33.5f);

  auto twelve = ImageFun::tileFrames(12, {99, 99});
  // Tiles past the ninth are dropped; the ninth ends at 67 + 32 = 99, the canvas edge.
  ASSERT_EQ(twelve.size(), 9u);
  EXPECT_EQ(twelve[8], (CGRect{{67, 67}, {32, 32}}));
}

TEST(ImageFunTest, CollageDrawsTilesOverTheGreyCanvas) {
  supporttest::TestEnvironment environment;
  // At scale 1 the tile frames can be read as pixel positions: (10, 50) lies in the first tile,
  // which starts at y 25.375, and (10, 5) lies above it on bare canvas.
  uikit::UIScreen::mainScreen().setScale(1);
  EXPECT_EQ(ImageFun::drawMultImage({}, {10, 10}), nullptr);
  auto red = uikit::UIImage::imageWithColor(255, 0, 0, 255, {4, 4});
  auto collage = ImageFun::drawMultImage({red, red}, {100, 100});
  ASSERT_NE(collage, nullptr);
  EXPECT_EQ(collage->pixelAt(10, 50), 0xff0000ffu);
  EXPECT_EQ(collage->pixelAt(10, 5), 0xe6e6e6ffu);
}

TEST(ImageFunTest, SolidColourImagesHaveTheirSizeAtScaleOne) {
  supporttest::TestEnvironment environment;
  auto one = ImageFun::createImageWithColor(uikit::UIColor::redColor());
  EXPECT_EQ(one->size(), (uikit::CGSize{1, 1}));
  auto wide = ImageFun::createImageWithColorAndSize(uikit::UIColor::redColor(), {30, 2});
  EXPECT_EQ(wide->size(), (uikit::CGSize{30, 2}));
  EXPECT_EQ(wide->scale(), 1);
  EXPECT_EQ(wide->pixelAt(29, 1), 0xff0000ffu);
}

TEST(ImageFunTest, BlurBoxFromTheLevel) {
  // Levels outside 0 to 1 count as 0.5, so 2 and -1 both give 49. Otherwise an even hundredfold
  // drops by one to stay odd, as 0.3 gives 30 and then 29.
  const std::pair<double, int> rows[] = {{0.5, 49}, {0.7, 69}, {2, 49}, {-1, 49}, {0.3, 29}, {0.01, -1}};
  for (auto [level, box] : rows) EXPECT_EQ(ImageFun::blurBoxSize(level), box) << level;
}

TEST(ImageFunTest, BlurSpreadsAnEdgeAndKeepsFlatAreas) {
  std::vector<uint8_t> pixels(100 * 10 * 4, 255);
  for (int y = 0; y < 10; ++y) {
    for (int x = 50; x < 100; ++x) pixels[(y * 100 + x) * 4] = 0;  // right half cyan, left white
  }
  auto image = std::make_shared<uikit::UIImage>(100, 10, pixels, 2);
  auto blurred = ImageFun::blurryImage(image, 0.1);  // a 9-pixel box
  ASSERT_NE(blurred, nullptr);
  EXPECT_EQ(blurred->scale(), 1);
  EXPECT_EQ(blurred->pixelAt(0, 5) >> 24, 255u);
  EXPECT_EQ(blurred->pixelAt(99, 5) >> 24, 0u);
  const uint32_t middle = blurred->pixelAt(50, 5) >> 24;
  // A single 9-pixel box around x 50 holds four white columns, so red would be about 4/9 of 255,
  // or 113; the bounds leave room for repeated passes.
  EXPECT_GT(middle, 80u);
  EXPECT_LT(middle, 150u);
}

TEST(ImageFunTest, FiltersByName) {
  auto image = uikit::UIImage::imageWithColor(200, 200, 200, 255, {40, 40});
  EXPECT_EQ(ImageFun::filteredImage(image, "Original"), image);
  EXPECT_EQ(ImageFun::filteredImage(image, "CINoSuchFilter"), nullptr);
  auto vignette = ImageFun::filteredImage(image, "CIVignetteEffect");
  ASSERT_NE(vignette, nullptr);
  EXPECT_EQ(vignette->pixelAt(20, 20), image->pixelAt(20, 20));
  EXPECT_LT(vignette->pixelAt(0, 0) >> 24, 200u);
}

}  // namespace
