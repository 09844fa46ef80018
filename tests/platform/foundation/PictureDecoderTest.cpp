#include "platform/foundation/PictureDecoder.h"

#include <gtest/gtest.h>

#include "tests/peers/pictures/HostilePictures.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/DecodeClocks.h"

namespace {

using foundation::Data;
using foundation::decodePicture;
using foundation::PictureFormat;
using foundation::PictureFrames;
using foundation::PictureLimits;

Data dataOf(const std::string& bytes) { return Data(bytes.begin(), bytes.end()); }

// A picture of each format the decoder takes, 48 x 48 pixels.
struct Sample {
  const char* name;
  PictureFormat format;
  Data bytes;
};
std::vector<Sample> samples() {
  return {{"png", PictureFormat::PNG, dataOf(peers::blankOneBitPng(48, 48))},
          {"jpeg", PictureFormat::JPEG, dataOf(peers::emptyScansJpeg(48, 3))},
          {"gif", PictureFormat::GIF, dataOf(peers::PictureServer::solidGif(48, 48, {0xff0000u}, 10))}};
}

// A 2 x 1 CMYK JPEG (as Adobe's programs store inks, inverted): one pixel
// of no ink, one of full cyan.
Data cmykJpeg() {
  constexpr int kBestQuality = 100;
  return dataOf(peers::inkJpeg({255, 255, 255, 255, 0, 255, 255, 255}, 1, false, kBestQuality));
}

// Only PNG, JPEG and GIF are decoded, known by their signature; any other
// bytes are refused before a decoder sees them. The 15 bytes a fuzz run
// found (a PNM header stb read far past) sit alone in a heap block of their
// size, so the sanitizers catch any read beyond them.
TEST(PictureDecoderTest, OnlyPngJpegAndGifAreTakenBySignature) {
  for (const Sample& sample : samples()) {
    EXPECT_EQ(foundation::pictureFormat(sample.bytes), sample.format) << sample.name;
    const auto picture = decodePicture(sample.bytes, PictureFrames::First);
    ASSERT_TRUE(picture) << sample.name;
    EXPECT_EQ(picture->format, sample.format);
    EXPECT_EQ(picture->width, 48);
    ASSERT_EQ(picture->frames.size(), 1u);
    EXPECT_EQ(picture->frames[0].size(), 48u * 48 * 4);
  }
  const std::string pnm = peers::fifteenBytePnm();
  ASSERT_EQ(pnm.size(), 15u);
  const Data bmp{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (const Data& refused : {dataOf(pnm), bmp, Data{}, Data{0x89, 'P', 'N', 'G'}, Data{0xFF, 0xD8}, dataOf("GIF8"),
                              dataOf("#?RADIANCE\n")}) {
    EXPECT_EQ(foundation::pictureFormat(refused), PictureFormat::Unknown);
    std::string error;
    EXPECT_FALSE(decodePicture(refused, PictureFrames::All, {}, &error));
    EXPECT_EQ(error, "not a PNG, JPEG or GIF picture");
  }
}

// Each format meets the sides and the pixel budget through the one check,
// from its header, and says which limit it passed.
TEST(PictureDecoderTest, EveryFormatMeetsTheLimitsThroughOneCheck) {
  struct Case {
    std::int64_t maxPixels;
    int maxSide;
    const char* error;
  };
  const Case cases[] = {
      {48 * 48, 48, ""},
      {48 * 48 - 1, 48, "picture of 48 x 48 pixels is past the limit of 2303 pixels"},
      {48 * 48, 47, "picture of 48 x 48 pixels has a side past 47 pixels"},
  };
  for (const Sample& sample : samples()) {
    for (const Case& c : cases) {
      for (PictureFrames frames : {PictureFrames::None, PictureFrames::First, PictureFrames::All}) {
        PictureLimits limits;
        limits.maxPixels = c.maxPixels;
        limits.maxSide = c.maxSide;
        std::string error;
        const auto picture = decodePicture(sample.bytes, frames, limits, &error);
        EXPECT_EQ(picture.has_value(), *c.error == '\0') << sample.name << " " << c.error;
        EXPECT_EQ(error, c.error) << sample.name;
      }
    }
  }
}

// The header alone gives the size, without a frame; a still picture is a
// GIF's first frame; an animation has every frame, their pixels counted
// together against the budget.
TEST(PictureDecoderTest, FramesAsAsked) {
  const Data gif = dataOf(peers::PictureServer::solidGif(16, 16, {0xff0000u, 0x0000ffu, 0x00ff00u}, 10));
  const struct {
    PictureFrames frames;
    std::int64_t maxPixels;
    std::size_t count;
  } cases[] = {{PictureFrames::None, 256, 0}, {PictureFrames::First, 256, 1}, {PictureFrames::All, 3 * 256, 3}};
  for (const auto& c : cases) {
    PictureLimits limits;
    limits.maxPixels = c.maxPixels;
    const auto picture = decodePicture(gif, c.frames, limits);
    ASSERT_TRUE(picture) << c.count;
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->frames.size(), c.count);
  }
  PictureLimits limits;
  limits.maxPixels = 3 * 256 - 1;
  std::string error;
  EXPECT_FALSE(decodePicture(gif, PictureFrames::All, limits, &error));
  EXPECT_EQ(error, "picture of 3 frames of 16 x 16 pixels is past the limit of 767 pixels");
  limits = {};
  limits.maxFrames = 2;
  EXPECT_FALSE(decodePicture(gif, PictureFrames::All, limits, &error));
  EXPECT_EQ(error, "animation of more than 2 frames");
}

// A progressive JPEG decodes up to the scan limit and is refused past it,
// however empty its scans.
TEST(PictureDecoderTest, JpegScansStopAtTheLimit) {
  struct Case {
    int limit;
    int scans;
    bool decoded;
  };
  for (const Case& c : {Case{foundation::kPictureMaxJpegScans, foundation::kPictureMaxJpegScans, true},
                        Case{foundation::kPictureMaxJpegScans, foundation::kPictureMaxJpegScans + 1, false},
                        Case{3, 3, true}, Case{3, 4, false}}) {
    PictureLimits limits;
    limits.maxJpegScans = c.limit;
    std::string error;
    const auto picture =
        decodePicture(dataOf(peers::emptyScansJpeg(64, c.scans)), PictureFrames::First, limits, &error);
    ASSERT_EQ(picture.has_value(), c.decoded) << c.scans << " scans: " << error;
    if (picture) {
      EXPECT_EQ(picture->frames[0][0], 128);  // mid-grey
      EXPECT_EQ(picture->frames[0][3], 255);
    } else {
      EXPECT_EQ(error, "JPEG of more than " + std::to_string(c.limit) + " scans");
    }
  }
}

// Image data far beyond what the rows could hold is refused before it is
// inflated: a 1 x 1 PNG of a gibibyte.
TEST(PictureDecoderTest, PngDataPastItsRowsIsRefused) {
  std::string error;
  EXPECT_FALSE(decodePicture(dataOf(peers::inflatingPng(1ULL << 30)), PictureFrames::First, {}, &error));
  EXPECT_EQ(error, "PNG whose image data holds far more than its 1 rows");
  // A little more than the row (a mebibyte from a kilobyte) still shows.
  const auto small = decodePicture(dataOf(peers::inflatingPng(1 << 20)), PictureFrames::First);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->frames[0], (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

// Every decoder stops once its time is up.
TEST(PictureDecoderTest, EveryDecoderStopsPastItsTime) {
  PictureLimits limits;
  limits.maxSeconds = 0;
  for (const Sample& sample : samples()) {
    std::string error;
    EXPECT_FALSE(decodePicture(sample.bytes, PictureFrames::All, limits, &error)) << sample.name;
    EXPECT_EQ(error, "decoding took longer than 0 s") << sample.name;
  }
}

// The time runs to the last converted pixel, checked as the rows come, in
// every format and conversion: 16 bits cut to 8 and an interlaced picture's
// passes put in place, inks turned to colours, a GIF's frames composed. A
// decode whose time passes at a reading of its clock stops there, reading no
// more; one whose time passes at its very last reading, once every pixel is
// converted, is refused all the same.
TEST(PictureDecoderTest, TheTimeHoldsToTheLastConvertedPixel) {
  std::vector<Sample> cases = samples();
  cases.push_back({"cmyk.jpg", PictureFormat::JPEG, cmykJpeg()});
  for (const peers::HostilePicture& costly : peers::costlyPictures()) {
    cases.push_back({costly.name.c_str(), foundation::pictureFormat(dataOf(costly.bytes)), dataOf(costly.bytes)});
  }
  for (const Sample& sample : cases) {
    PictureLimits limits;
    const auto counting = std::make_shared<supporttest::ReadingClock>();
    limits.clock = counting;
    const auto picture = decodePicture(sample.bytes, PictureFrames::All, limits);
    ASSERT_TRUE(picture) << sample.name;  // within every other limit
    const std::uint64_t readings = counting->readings();
    EXPECT_GT(readings, static_cast<std::uint64_t>(picture->height)) << sample.name;
    for (const std::uint64_t passesAt : {readings / 2 + 1, readings}) {
      const auto clock = std::make_shared<supporttest::ReadingClock>(passesAt);
      limits.clock = clock;
      std::string error;
      EXPECT_FALSE(decodePicture(sample.bytes, PictureFrames::All, limits, &error)) << sample.name << " " << passesAt;
      EXPECT_EQ(error.rfind("decoding took longer than ", 0), 0u) << sample.name << ": " << error;
      EXPECT_EQ(clock->readings(), passesAt) << sample.name;
    }
  }
}

// A PNG's clock is read as its decode starts, before every row of every
// pass (libpng converts each row inside its read), and once more after the
// last row: the verdict.
TEST(PictureDecoderTest, APngReadsItsClockBeforeEveryRowAndAfterTheLast) {
  const struct {
    std::string bytes;
    std::uint64_t rowsRead;
  } cases[] = {{peers::blankOneBitPng(48, 48), 48}, {peers::sixteenBitInterlacedPng(64), 7 * 64}};
  for (const auto& c : cases) {
    PictureLimits limits;
    const auto counting = std::make_shared<supporttest::ReadingClock>();
    limits.clock = counting;
    ASSERT_TRUE(decodePicture(dataOf(c.bytes), PictureFrames::First, limits));
    EXPECT_EQ(counting->readings(), 1 + c.rowsRead + 1);
  }
}

TEST(PictureDecoderTest, CmykJpegComesOutAsItsColours) {
  const auto picture = decodePicture(cmykJpeg(), PictureFrames::First);
  ASSERT_TRUE(picture);
  const std::vector<std::uint8_t>& pixels = picture->frames[0];
  EXPECT_NEAR(pixels[0], 255, 2);  // no ink: white
  EXPECT_NEAR(pixels[1], 255, 2);
  EXPECT_NEAR(pixels[4], 0, 2);  // full cyan: no red
  EXPECT_NEAR(pixels[5], 255, 2);
  EXPECT_EQ(pixels[7], 255);
}

TEST(PictureDecoderTest, BrokenPicturesFailWithTheDecodersWord) {
  std::string png = peers::blankOneBitPng(8, 8);
  png.resize(png.size() - 20);
  std::string jpeg = peers::emptyScansJpeg(8, 1).substr(0, 30);
  const std::string gif = "GIF89a";
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {{png, "broken PNG: "}, {jpeg, "broken JPEG: "}, {gif, "broken GIF: "}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decodePicture(dataOf(c.bytes), PictureFrames::First, {}, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
