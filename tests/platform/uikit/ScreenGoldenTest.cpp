/*
 * Checks the helpers that compare rendered screens with stored reference pictures. Small pictures
 * are built in memory, altered pixel by pixel and passed through comparison, reduction, and
 * writing and reading of files. The last test walks one reference through its life: missing,
 * accepted, matched and then differing. Files go to folders emptied at the start, so results of an
 * earlier run cannot count.
 */
#include "tests/platform/uikit/golden/ScreenGolden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/uikit/UIImage.h"

namespace screens {
namespace {

// A flat picture of one colour.
Picture flat(int width, int height, uint8_t grey, uint8_t alpha = 255) {
  Picture p{width, height, {}};
  for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), {grey, grey, grey, alpha});
  return p;
}

void setPixel(Picture& p, int x, int y, uint8_t grey) {
  // Four bytes per pixel, row by row. The cast comes first so that the product is not computed in
  // int; alpha is left as it was.
  uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  px[0] = px[1] = px[2] = grey;
}

std::string folder(const std::string& name) {
  const std::string path = testing::TempDir() + "golden-" + name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

TEST(ScreenGoldenTest, ComparesPixelsWithinTheToleranceAndCountsTheRest) {
  constexpr int kSide = 100;  // 10 000 pixels: 2 may differ
  struct Case {
    const char* what;
    int changed;
    int by;
    bool matches;
  } cases[] = {
      {"identical", 0, 0, true},
      {"every pixel off by the tolerance", kSide * kSide, kChannelTolerance, true},
      {"two pixels beyond it", 2, kChannelTolerance + 1, true},
      {"three pixels beyond it", 3, kChannelTolerance + 1, false},
      {"one pixel far off, many a little", kSide * kSide, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture reference = flat(kSide, kSide, 100);
    Picture actual = reference;
    // Walks the pixels row by row, so `changed` distinct pixels differ; with kSide * kSide the
    // whole picture does.
    for (int i = 0; i < c.changed; ++i) setPixel(actual, i % kSide, i / kSide, static_cast<uint8_t>(100 + c.by));
    const Comparison result = compare(actual, reference);
    EXPECT_EQ(result.matches(), c.matches);
    EXPECT_EQ(result.differentPixels, c.by > kChannelTolerance ? c.changed : 0);
  }
  // Both hold 20 pixels and equally long buffers, so only a check of width and height tells them
  // apart.
  EXPECT_FALSE(compare(flat(4, 5, 0), flat(5, 4, 0)).matches());
  // Alpha counts like any channel.
  EXPECT_FALSE(compare(flat(1, 1, 0, 0), flat(1, 1, 0, 255)).matches());
}

TEST(ScreenGoldenTest, ReducesToOnePixelPerPointAndStoresPicturesLosslessly) {
  // A 2x image of 2 x 1 points: a black-and-white checker, then red.
  std::vector<uint8_t> rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                               255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const Picture small = reduced(uikit::UIImage(4, 2, rgba, 2));
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 1);
  // Each 2 x 2 block becomes one pixel: two black and two white average 127.5, rounded up to 128.
  EXPECT_EQ(small.rgba, (std::vector<uint8_t>{128, 128, 128, 255, 255, 0, 0, 255}));

  const std::string dir = folder("store");
  // The half-transparent round shows that colour survives storage when alpha is not full.
  for (uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
    Picture p = flat(3, 2, 200, alpha);
    setPixel(p, 1, 1, 10);
    ASSERT_TRUE(writePicture(p, dir + "/p.png"));
    Picture back;
    ASSERT_TRUE(readPicture(dir + "/p.png", &back));
    EXPECT_TRUE(compare(back, p).matches());
    // `compare` forgives small differences, so one byte is checked exactly: pixel (1, 1) starts at
    // byte 16.
    EXPECT_EQ(back.rgba[(1 * 3 + 1) * 4], 10);
  }
  Picture none;
  EXPECT_FALSE(readPicture(dir + "/missing.png", &none));
}

TEST(ScreenGoldenTest, AcceptsOnRequestThenComparesAndWritesTheDifference) {
  const std::string dir = folder("accept");
  const std::string reference = dir + "/refs/screen.png";
  const std::string out = dir + "/screen";
  std::vector<uint8_t> white(16 * 4, 255);
  const uikit::UIImage image(4, 4, white, 1);

  // Without a reference and without acceptance the check fails, but it names the variable to set
  // and leaves the reduced picture to look at.
  const testing::AssertionResult missing = matchesReferenceAt(image, reference, out, false);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find(kAcceptVariable), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out + "-reduced.png"));

  // `folder` did not create `refs`, so accepting must make the reference's folder as well as the
  // file.
  EXPECT_TRUE(matchesReferenceAt(image, reference, out, true));
  EXPECT_TRUE(std::filesystem::exists(reference));
  EXPECT_TRUE(matchesReferenceAt(image, reference, out, false));
  EXPECT_TRUE(std::filesystem::exists(out + ".png"));

  std::vector<uint8_t> marked = white;
  marked[0] = marked[1] = 0;  // the top left pixel turns blue
  EXPECT_FALSE(matchesReferenceAt(uikit::UIImage(4, 4, marked, 1), reference, out, false));
  Picture difference;
  ASSERT_TRUE(readPicture(out + "-diff.png", &difference));
  // A differing pixel is painted opaque red in the difference picture.
  EXPECT_EQ(std::vector<uint8_t>(difference.rgba.begin(), difference.rgba.begin() + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(difference.rgba[4], 255);  // white stays white, greyed
}

}  // namespace
}  // namespace screens
