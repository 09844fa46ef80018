#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/support/TestEnvironment.h"

namespace uikit {
namespace {

constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kGreen = 0x00ff00ffu;
constexpr uint32_t kBlue = 0x0000ffffu;
constexpr uint32_t kWhite = 0xffffffffu;

// 3 x 2 stored pixels:  R G B
//                       W W W
std::shared_ptr<UIImage> marker() {
  std::vector<uint8_t> rgba;
  for (uint32_t p : {kRed, kGreen, kBlue, kWhite, kWhite, kWhite}) {
    rgba.insert(rgba.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  }
  return std::make_shared<UIImage>(3, 2, rgba);
}

// The image drawn upright into a context of its own size.
std::shared_ptr<UIImage> upright(const UIImage& image) {
  UIGraphicsBeginImageContextWithOptions(image.size(), false, 1);
  image.drawInRect({{0, 0}, image.size()});
  auto result = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return result;
}

TEST(ImageOrientationTest, EachOrientationDrawsTheStoredPixelsUpright) {
  struct Case {
    UIImageOrientation orientation;
    CGSize size;
    // Where the stored red (top-left) and blue (top-right) pixels land.
    int redX, redY, blueX, blueY;
  };
  const Case cases[] = {
      {UIImageOrientation::Up, {3, 2}, 0, 0, 2, 0},
      {UIImageOrientation::Down, {3, 2}, 2, 1, 0, 1},
      {UIImageOrientation::Left, {2, 3}, 0, 2, 0, 0},
      {UIImageOrientation::Right, {2, 3}, 1, 0, 1, 2},
      {UIImageOrientation::UpMirrored, {3, 2}, 2, 0, 0, 0},
      {UIImageOrientation::DownMirrored, {3, 2}, 0, 1, 2, 1},
      {UIImageOrientation::LeftMirrored, {2, 3}, 0, 0, 0, 2},
      {UIImageOrientation::RightMirrored, {2, 3}, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    auto image = UIImage::imageWithCGImage(*marker(), 1, c.orientation);
    EXPECT_EQ(image->size(), c.size) << int(c.orientation);
    auto drawn = upright(*image);
    EXPECT_EQ(drawn->pixelAt(c.redX, c.redY), kRed) << int(c.orientation);
    EXPECT_EQ(drawn->pixelAt(c.blueX, c.blueY), kBlue) << int(c.orientation);
  }
}

// A JPEG whose APP1 segment carries `orientation` in its EXIF data.
foundation::Data jpegWithOrientation(uint16_t orientation, bool bigEndian) {
  const foundation::Data plain = UIImageJPEGRepresentation(*UIImage::imageWithColor(0, 0, 0, 255, {4, 2}), 0.9);
  foundation::Data tiff = bigEndian ? foundation::Data{'M', 'M', 0, 42, 0, 0, 0, 8} : foundation::Data{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto u16 = [&](uint16_t v) {
    if (bigEndian) tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
    else tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  u16(1);       // one entry
  u16(0x0112);  // orientation
  u16(3);       // SHORT
  u16(1), u16(0);  // count 1 (as 32 bits)
  u16(orientation), u16(0);
  tiff.insert(tiff.end(), {0, 0, 0, 0});  // no next IFD
  foundation::Data app1{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const size_t length = app1.size() - 2;
  app1[2] = uint8_t(length >> 8), app1[3] = uint8_t(length);
  foundation::Data out(plain.begin(), plain.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), plain.begin() + 2, plain.end());
  return out;
}

TEST(ImageOrientationTest, JPEGDataTakesItsEXIFOrientation) {
  struct Case {
    uint16_t exif;
    UIImageOrientation orientation;
  };
  const Case cases[] = {{1, UIImageOrientation::Up},           {2, UIImageOrientation::UpMirrored},
                        {3, UIImageOrientation::Down},         {4, UIImageOrientation::DownMirrored},
                        {5, UIImageOrientation::LeftMirrored}, {6, UIImageOrientation::Right},
                        {7, UIImageOrientation::RightMirrored}, {8, UIImageOrientation::Left},
                        {0, UIImageOrientation::Up},           {9, UIImageOrientation::Up}};
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      auto image = UIImage::imageWithData(jpegWithOrientation(c.exif, bigEndian));
      ASSERT_NE(image, nullptr) << c.exif;
      EXPECT_EQ(image->imageOrientation(), c.orientation) << c.exif << " big-endian " << bigEndian;
    }
  }
  EXPECT_EQ(UIImage::imageWithData(jpegWithOrientation(6, false))->size(), CGSizeMake(2, 4));
  // A cut-short EXIF segment is ignored, not read past its end.
  foundation::Data cut = jpegWithOrientation(6, false);
  cut[5] = 12;
  auto image = UIImage::imageWithData(cut);
  if (image) {
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::Up);
  }
}

TEST(ImageContextTest, ComposeTintCropAndScale) {
  auto red = UIImage::imageWithColor(255, 0, 0, 255, {2, 2});
  auto blue = UIImage::imageWithColor(0, 0, 255, 255, {2, 2});
  // Compose: side by side.
  UIGraphicsBeginImageContextWithOptions({4, 2}, false, 1);
  red->drawInRect(CGRectMake(0, 0, 2, 2));
  blue->drawInRect(CGRectMake(2, 0, 2, 2));
  auto pair = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(pair->pixelAt(1, 1), kRed);
  EXPECT_EQ(pair->pixelAt(2, 0), kBlue);

  // Tint: the shape keeps its coverage and takes the colour.
  std::vector<uint8_t> halfClear(4 * 2 * 4, 0);
  for (int i = 0; i < 4; ++i) halfClear[i * 4 + 3] = 255, halfClear[i * 4] = 10;  // top row opaque
  UIImage shape(4, 2, halfClear);
  UIGraphicsBeginImageContextWithOptions(shape.size(), false, 1);
  CGContext* context = UIGraphicsGetCurrentContext();
  context->setFillColor(UIColor::colorWithRed(0, 1, 0, 1));
  context->fillRect({{0, 0}, shape.size()});
  shape.drawInRect({{0, 0}, shape.size()}, CGBlendMode::DestinationIn, 1);
  auto tinted = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(tinted->pixelAt(0, 0), kGreen);
  EXPECT_EQ(tinted->pixelAt(0, 1) & 0xff, 0u);

  auto cropped = pair->croppedToRect(CGRectMake(1, 0, 2, 2));
  EXPECT_EQ(cropped->pixelAt(0, 0), kRed);
  EXPECT_EQ(cropped->pixelAt(1, 0), kBlue);

  // Scale: the context's scale multiplies the pixels.
  UIGraphicsBeginImageContextWithOptions({4, 2}, true, 3);
  pair->drawInRect(CGRectMake(0, 0, 4, 2));
  auto big = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(big->pixelWidth(), 12);
  EXPECT_EQ(big->scale(), 3);
  EXPECT_EQ(big->size(), CGSizeMake(4, 2));
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
  EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
}

TEST(AnimatedImageTest, GIFFramesAreDecodedWithTheirDuration) {
  // A 2 x 1 GIF of two frames, 10 and 20 hundredths of a second: black, then white.
  const foundation::Data gif{
      'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  // screen, 2-colour table
      0, 0, 0, 255, 255, 255,                                // black, white
      0x21, 0xF9, 4, 0, 10, 0, 0, 0,                         // 0.10 s
      0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x04, 0x0A, 0,  // frame of index 0
      0x21, 0xF9, 4, 0, 20, 0, 0, 0,                         // 0.20 s
      0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x4C, 0x0A, 0,  // frame of index 1
      0x3B};
  auto animated = UIImage::animatedImageWithGIFData(gif);
  ASSERT_NE(animated, nullptr);
  ASSERT_EQ(animated->images().size(), 2u);
  EXPECT_NEAR(animated->duration(), 0.3, 1e-9);
  EXPECT_EQ(animated->images()[0]->pixelAt(0, 0), 0x000000ffu);
  EXPECT_EQ(animated->images()[1]->pixelAt(1, 0), kWhite);
  EXPECT_EQ(animated->size(), CGSizeMake(2, 1));
  for (const foundation::Data& bad : {foundation::Data{}, foundation::Data{'G', 'I', 'F', '8'},
                                      foundation::Data(gif.begin(), gif.begin() + 20),
                                      UIImagePNGRepresentation(*animated)}) {
    EXPECT_EQ(UIImage::animatedImageWithGIFData(bad), nullptr);
  }
}

// Each frame is drawn over what the one before left by its disposal: kept,
// put back as it was before it, or cleared; a transparent index draws
// nothing.
TEST(AnimatedImageTest, GIFFramesFollowTheirDisposalAndTransparency) {
  // 2 x 1, black and white; one-pixel frames are index 1 (white).
  const foundation::Data gif{
      'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
      0x21, 0xF9, 4, 0x04, 0, 0, 0, 0,                       // kept
      0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x04, 0x0A, 0,  // both black
      0x21, 0xF9, 4, 0x0C, 0, 0, 0, 0,                       // put back afterwards
      0x2C, 1, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,  // white on the right
      0x21, 0xF9, 4, 0x08, 0, 0, 0, 0,                       // cleared afterwards
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,  // white on the left
      0x21, 0xF9, 4, 0x01, 0, 0, 1, 0,                       // index 1 transparent
      0x2C, 1, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,  // nothing on the right
      0x3B};
  constexpr uint32_t kBlack = 0x000000ffu;
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {kBlack, kBlack}, {kBlack, kWhite}, {kWhite, kBlack}, {0, kBlack}};
  const auto animated = UIImage::animatedImageWithGIFData(gif);
  ASSERT_NE(animated, nullptr);
  ASSERT_EQ(animated->images().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(animated->images()[i]->pixelAt(0, 0), expected[i].first) << i;
    EXPECT_EQ(animated->images()[i]->pixelAt(1, 0), expected[i].second) << i;
  }
}

// A picture of any side draws: in an image view sized to it, whose drawing
// is made at a scale that fits the limits, and drawn small into a context.
TEST(ImageContextTest, PicturesOfAnySideDrawInViewsAndContexts) {
  supporttest::TestEnvironment environment;
  struct Side {
    int width;
    int height;
  };
  for (const Side side : {Side{1, 100000}, Side{100000, 1}, Side{40000, 3}}) {
    const auto picture = std::make_shared<UIImage>(side.width, side.height, std::vector<uint8_t>{});
    UIImageView view(picture);
    const auto drawn = renderToImage(view, 2);
    ASSERT_NE(drawn, nullptr) << side.width << " x " << side.height;
    EXPECT_LE(drawn->pixelWidth(), UIImage::kMaxPixelSide);
    EXPECT_LE(drawn->pixelHeight(), UIImage::kMaxPixelSide);
    EXPECT_TRUE(renderToPNG(view, environment.home() + "/picture.png", 2));

    UIGraphicsBeginImageContextWithOptions({8, 8}, false, 1);
    picture->drawInRect({{0, 0}, {8, 8}});
    EXPECT_NE(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();
  }
}

// A context asked for past the limits is made at the scale that fits them;
// one of no size at all holds a pixel. Each draws, blurs and gives its image.
TEST(ImageContextTest, ContextsPastTheLimitsAreMadeAtAScaleThatFits) {
  struct Case {
    CGSize size;
    double scale;
    int width;
    int height;
  };
  const Case cases[] = {
      {{1, 100000}, 2, 1, UIImage::kMaxPixelSide},
      {{100000, 10}, 1, UIImage::kMaxPixelSide, 2},
      {{NAN, -4}, 2, 1, 1},
      {{20, 10}, INFINITY, 20, 10},
  };
  for (const Case& c : cases) {
    CGContext context(c.size, c.scale);
    EXPECT_EQ(context.pixelWidth(), c.width) << c.size.width << " x " << c.size.height;
    EXPECT_EQ(context.pixelHeight(), c.height) << c.size.width << " x " << c.size.height;
    ASSERT_TRUE(context.isUsable());
    context.setFillColor(UIColor::redColor());
    context.fillRect({{0, 0}, {4, 4}});
    context.blurBackdrop({{0, 0}, {4, 4}}, 2, nullptr);
    EXPECT_NE(context.makeImage(), nullptr);
  }
  // Past the pixel budget in all: a square of the budget.
  const CGContext vast({1e12, 1e12}, 3);
  EXPECT_EQ(vast.pixelWidth(), 4096);
  EXPECT_EQ(vast.pixelHeight(), 4096);
  EXPECT_TRUE(vast.isUsable());
}

}  // namespace
}  // namespace uikit
