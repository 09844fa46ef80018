// Turning decoded and captured frames into the toolkit's images.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <string>

#include "platform/av/RgbaPictures.h"
#include "platform/uikit/UIImage.h"

namespace {

// Regression: at a width that is not a multiple of 16 (the world's small
// streams are 180 wide) the converter's vector code left the last columns
// unwritten, a dark strip down the right edge of the picture.
TEST(RgbaPicturesTest, EveryColumnOfAPictureOfAnyWidthIsConverted) {
  for (const int width : {540, 180, 182, 100}) {
    SCOPED_TRACE(std::to_string(width));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = 64;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    const std::uint8_t values[3] = {180, 100, 160};
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : frame->height / 2;
      const int columns = plane == 0 ? width : (width + 1) / 2;
      for (int y = 0; y < rows; ++y) std::memset(frame->data[plane] + y * frame->linesize[plane], values[plane], columns);
    }
    av::RgbaPictureMaker maker;
    const auto image = maker.picture(*frame);
    av_frame_free(&frame);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixelWidth(), width);
    const std::uint32_t first = image->pixelAt(0, 0);
    EXPECT_EQ(first & 0xff, 0xffu);
    for (int y : {0, 31, 63}) {
      for (int x = 0; x < width; ++x) ASSERT_EQ(image->pixelAt(x, y), first) << x << "," << y;
    }
  }
}

}  // namespace
