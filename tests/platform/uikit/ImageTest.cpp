/*
 * Checks that images survive encoding and decoding, that point sizes and pixel sizes relate
 * through the scale, and that unusable input gives a null image. A small two-colour picture serves
 * the pixel checks, since its halves show which part of it ended up where.
 */
#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"

namespace uikit {
namespace {

// The scale of 2 makes these 4 x 2 pixels an image of 2 x 1 points.
std::shared_ptr<UIImage> checker() {
  // 4 x 2 pixels: left half red, right half blue.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      rgba.insert(rgba.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255});
    }
  }
  return std::make_shared<UIImage>(4, 2, rgba, 2);
}

TEST(UIImageTest, PNGRoundTripKeepsPixelsAndScaleGivesPointSize) {
  auto image = checker();
  EXPECT_EQ(image->size(), CGSizeMake(2, 1));
  auto decoded = UIImage::imageWithData(UIImagePNGRepresentation(*image), 2);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->rgba(), image->rgba());
  EXPECT_EQ(decoded->pixelAt(3, 1), 0x0000ffffu);
}

TEST(UIImageTest, JPEGEncodesDecodableBytes) {
  auto image = UIImage::imageWithColor(10, 200, 30, 255, {16, 16});
  // JPEG is lossy, so the green channel is compared within a tolerance.
  auto decoded = UIImage::imageWithData(UIImageJPEGRepresentation(*image, 0.8));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->pixelWidth(), 16);
  EXPECT_NEAR(decoded->rgba()[1], 200, 4);
}

TEST(UIImageTest, ScaleAndCrop) {
  auto image = checker();
  // The size is in points and the scale of 2 is kept, so 4 x 2 points come out as 8 x 4 pixels.
  auto scaled = image->scaledToSize({4, 2});
  EXPECT_EQ(scaled->pixelWidth(), 8);
  EXPECT_EQ(scaled->pixelHeight(), 4);
  // Here the rectangle counts pixels: x = 2 is the start of the blue half, and the width of 10 is
  // cut to the 2 columns left. A rectangle wholly outside gives null.
  auto right = image->croppedToRect(CGRectMake(2, 0, 10, 10));  // clipped to the image
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->pixelWidth(), 2);
  EXPECT_EQ(right->pixelAt(0, 0), 0x0000ffffu);
  EXPECT_EQ(image->croppedToRect(CGRectMake(10, 10, 5, 5)), nullptr);
}

// Bytes of no picture the app takes (PNG, JPEG, GIF) give none: the 15
// bytes of a 16-bit PNM header, which an earlier decoder read far past, and
// a BMP.
TEST(UIImageTest, BytesThatAreNoImageGiveNoImage) {
  const foundation::Data pnm{'P', '5', '5', '\n', '\n', '\n', '5', '5', '5', '\n', '\n', '5', '0', '5', '\n'};
  const foundation::Data bmp{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1,
                             0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  for (const foundation::Data& bytes : {foundation::Data{}, foundation::Data{0x89, 'P', 'N', 'G', 1, 2, 3},
                                        foundation::Data(100, 0xAB), pnm, bmp}) {
    EXPECT_EQ(UIImage::imageWithData(bytes), nullptr);
  }
  EXPECT_EQ(UIImage::imageWithContentsOfFile("/nonexistent/file.png"), nullptr);
}

}  // namespace
}  // namespace uikit
