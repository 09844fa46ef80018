/*
 * Builds small view trees, draws them into images and checks single pixels, the bounds of what was
 * drawn or a whole picture against a reference. Colours are compared as packed 32-bit values, and
 * a plain white background lets the bounds of all other pixels stand for the drawn content.
 * Further tests drive the app harness and the screen recorder, where files written to a folder
 * decide the number of the next picture. The tests share only constants and helpers; each makes
 * its own views, and those that write pictures name their own files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/support/uikit/AppHarness.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace uikit {
namespace {

// Pixels are packed with red in the top byte, then green, blue and alpha, so opaque red is
// 0xff0000ff and a shift by 24 reads the red channel.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kRed = 0xff0000ffu;

// The same name gives the same file, so each test picks a name of its own.
std::string shotPath(const std::string& name) { return testing::TempDir() + "uikit-" + name + ".png"; }

// The smallest pixel rectangle holding every pixel that is not `background`.
struct Ink {
  // The minimums start huge and the maximums at -1, so the first pixel found replaces them all.
  // Both ends are inclusive: a width in pixels is maxX - minX + 1.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  // Only maxX is looked at, so a caller may fill in the x bounds alone and still ask this.
  bool empty() const { return maxX < 0; }
};

// The comparison is exact: a pixel blended even slightly with the background counts as ink, which
// is why callers allow a pixel or so for soft edges.
Ink inkOf(const UIImage& image, uint32_t background) {
  Ink ink;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (image.pixelAt(x, y) == background) continue;
      ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
    }
  }
  return ink;
}

// Shared by the PNG test and the harness test. The PNG test reads pixels at fixed places on the
// button and compares the whole with a reference picture, so moving or recolouring anything here
// changes what both of those checks see.
std::shared_ptr<UIView> smallScreen() {
  auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 240, 160));
  screen->setBackgroundColor(UIColor::whiteColor());
  auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 220, 30));
  label->setText("成都 Chengdu 直播");
  label->setTextColor(UIColor::colorWithRed(0.1, 0.1, 0.4, 1));
  screen->addSubview(label);
  auto image = std::make_shared<UIImageView>(UIImage::imageWithColor(40, 160, 90, 255, {48, 48}));
  image->setFrame(CGRectMake(10, 50, 48, 48));
  // Half of the 48-point side, which makes the square image a circle; clipping to bounds is what
  // cuts the image to that shape.
  image->layer()->setCornerRadius(24);
  image->setClipsToBounds(true);
  screen->addSubview(image);
  auto button = std::make_shared<UIButton>(CGRectMake(80, 60, 140, 36));
  button->setTitle("关注 Follow", UIControlStateNormal);
  button->setBackgroundColor(UIColor::colorWithRed(1, 0.4, 0.3, 1));
  button->layer()->setCornerRadius(18);
  button->layer()->setBorderWidth(2);
  button->layer()->setBorderColor(UIColor::colorWithWhite(0.2, 1));
  screen->addSubview(button);
  return screen;
}

// Drawn at the default scale, written and read back, so the checks cover the file and not just the
// picture in memory. Pixel positions below are points times 2 and hold only for a default scale of
// 2.
TEST(DrawingTest, ASmallScreenIsWrittenAsAPNGOfItsPixelSize) {
  supporttest::TestEnvironment env;
  auto screen = smallScreen();
  const std::string path = shotPath("small-screen");
  ASSERT_TRUE(renderToPNG(*screen, path));
  auto decoded = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->pixelWidth(), 240 * UIScreen::kDefaultScale);
  EXPECT_EQ(decoded->pixelHeight(), 160 * UIScreen::kDefaultScale);
  // The rounded button's corner shows the white screen, its middle the fill.
  EXPECT_EQ(decoded->pixelAt(81 * 2, 61 * 2), kWhite);
  // The point (85, 78) is 5 points inside the button's left edge, past its 2-point border, at
  // mid-height (60 + 18). The fill of 1, 0.4 and 0.3 becomes ff, 66 (102) and 4c (76.5 stored as
  // 76).
  EXPECT_EQ(decoded->pixelAt(85 * 2, 78 * 2), 0xff664cffu);
  // A file that cannot be written is reported by the return value.
  EXPECT_FALSE(renderToPNG(*screen, "/nonexistent-folder/x.png"));
  EXPECT_TRUE(screens::matchesReference(*screen, "uikit-small-screen"));
}

TEST(DrawingTest, TextDrawnLiesInsideTheLabelsMeasuredFrame) {
  // The texts mix ideographs with Latin letters, marks above capitals with descenders, and an
  // emoji, so that high, low and wide shapes all test the measured frame.
  for (const char* text : {"成都 Chengdu 直播", "Ångström jumps, gq!", "表情 😀 ok"}) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 80));
    root->setBackgroundColor(UIColor::whiteColor());
    // The size is left at zero for sizeToFit() to fill in. The origin leaves white room around the
    // label, so ink that strayed outside its frame would show instead of being cut off by the
    // image's edge.
    auto label = std::make_shared<UILabel>(CGRectMake(20, 25, 0, 0));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setText(text);
    label->sizeToFit();
    root->addSubview(label);
    const double scale = 2;
    auto image = renderToImage(*root, scale);
    const Ink ink = inkOf(*image, kWhite);
    // This has to come before the bounds: an empty Ink has huge minimums and maximums of -1, and
    // would pass all four of them.
    ASSERT_FALSE(ink.empty()) << text;
    const CGRect f = label->frame();
    // One pixel of antialiasing either side.
    EXPECT_GE(ink.minX, f.minX() * scale - 1) << text;
    EXPECT_LE(ink.maxX, f.maxX() * scale + 1) << text;
    EXPECT_GE(ink.minY, f.minY() * scale - 1) << text;
    EXPECT_LE(ink.maxY, f.maxY() * scale + 1) << text;
    // And the text fills most of its measured width.
    EXPECT_GT(ink.maxX - ink.minX, f.size.width * scale * 0.8) << text;
  }
}

// Compares two separate paths through the same transform, drawing and hit testing, at every pixel
// that is purely one colour or the other.
TEST(DrawingTest, ATransformedViewIsHitWhereItIsDrawn) {
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 120, 120));
  root->setBackgroundColor(UIColor::whiteColor());
  auto square = std::make_shared<UIView>(CGRectMake(40, 40, 40, 20));
  square->setBackgroundColor(UIColor::redColor());
  // A turn, an unequal scale and a shift together, so that a hit test going by an upright
  // rectangle would disagree with the pixels near the corners.
  square->setTransform(CGAffineTransform::makeRotation(0.6).concat(CGAffineTransform::makeScale(1.5, 1.2))
                           .concat(CGAffineTransform::makeTranslation(7, -5)));
  root->addSubview(square);
  auto image = renderToImage(*root, 1);
  EXPECT_TRUE(screens::matchesReference(*root, "uikit-transformed", 1));
  int red = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      const uint32_t pixel = image->pixelAt(x, y);
      if (pixel != kRed && pixel != kWhite) continue;  // an antialiased edge
      // At scale 1 a pixel is one point wide, and adding 0.5 asks about its centre. Asking about
      // its corner would put the answer half a pixel off along the edges.
      const bool hit = root->hitTest({x + 0.5, y + 0.5}) == square;
      EXPECT_EQ(hit, pixel == kRed) << x << "," << y;
      red += pixel == kRed;
    }
  }
  // Keeps the loop from passing on an empty picture. The square covers about 800 * 1.8 = 1440
  // pixels, so 800 leaves ample room for the skipped edge pixels.
  EXPECT_GT(red, 40 * 20);  // scaled up by 1.8 in area
}

TEST(DrawingTest, AlphaHiddenAndClippingShapeWhatIsDrawn) {
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 40, 20));
  root->setBackgroundColor(UIColor::whiteColor());
  auto faded = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
  faded->setBackgroundColor(UIColor::blackColor());
  faded->setAlpha(0.5);
  auto hidden = std::make_shared<UIView>(CGRectMake(20, 0, 20, 20));
  hidden->setBackgroundColor(UIColor::blackColor());
  hidden->setHidden(true);
  // Lies over the left part of the hidden view. Its child is 20 by 20 and would cover x from 20 to
  // 40 and y from 0 to 20 if the 10 by 10 clip did not hold.
  auto clipper = std::make_shared<UIView>(CGRectMake(20, 0, 10, 10));
  clipper->setClipsToBounds(true);
  auto overflow = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
  overflow->setBackgroundColor(UIColor::redColor());
  clipper->addSubview(overflow);
  for (const auto& v : {faded, hidden, clipper}) root->addSubview(v);
  auto image = renderToImage(*root, 1);
  // Black at half alpha over white leaves 255 * 0.5 = 127.5 in each channel, so the red byte may
  // land on either side of it.
  EXPECT_NEAR(image->pixelAt(5, 5) >> 24, 0x80, 1);
  EXPECT_EQ(image->pixelAt(25, 5), kRed);
  // This pixel and the next lie outside the clip but inside both the overflowing child and the
  // hidden view: red would mean a failed clip, black a hidden view that was drawn.
  EXPECT_EQ(image->pixelAt(25, 15), kWhite);
  EXPECT_EQ(image->pixelAt(35, 5), kWhite);
}

// The card spans y from 20 to 40 and the offset of 10 puts its shadow at 30 to 50. The column x =
// 30 is then read on the card (30), in the shadow (45), just past it (52) and well past it (59).
TEST(DrawingTest, ALayersShadowFallsByItsOffsetAndSpreadsByItsRadius) {
  struct Case {
    double radius;
    // A value of 0 means that no exact colour is expected, since a blurred shadow is not evenly
    // black; the looser check on the red byte still applies.
    uint32_t under;   // inside the shadow, below the view
    bool spreads;     // a pixel just past the shadow's edge is darkened
  } cases[] = {{0, 0x000000ffu, false}, {4, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 60, 60));
    root->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(20, 20, 20, 20));
    card->setBackgroundColor(UIColor::redColor());
    card->layer()->setShadowColor(UIColor::blackColor());
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowOffset({0, 10});
    card->layer()->setShadowRadius(c.radius);
    root->addSubview(card);
    auto image = renderToImage(*root, 1);
    EXPECT_EQ(image->pixelAt(30, 30), kRed);  // the view covers its own shadow
    if (c.under != 0) {
      EXPECT_EQ(image->pixelAt(30, 45), c.under);
    }
    EXPECT_LT(image->pixelAt(30, 45) >> 24, 0x80u);
    EXPECT_EQ(image->pixelAt(30, 52) != kWhite, c.spreads);
    // Nine pixels past the shadow's edge, more than twice the larger radius, the blur must have
    // ended.
    EXPECT_EQ(image->pixelAt(30, 59), kWhite);
  }
}

TEST(DrawingTest, ATextShadowIsBlurredByItsRadius) {
  // The letters themselves are drawn in a clear colour, so the ink measured is the shadow's alone.
  // The result is one less than the pixel count, which does no harm as only differences between
  // two results matter.
  const auto widthOfInk = [](double blur) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 30));
    label->setBackgroundColor(UIColor::whiteColor());
    auto shadow = std::make_shared<NSShadow>();
    shadow->shadowOffset = {0, 0};
    shadow->shadowBlurRadius = blur;
    shadow->shadowColor = UIColor::blackColor();
    label->setAttributedText(NSAttributedString(
        "II", {UIFont::systemFontOfSize(20), UIColor::clearColor(), nullptr, shadow, nullptr}));
    const Ink ink = inkOf(*renderToImage(*label, 1), kWhite);
    return ink.empty() ? 0 : ink.maxX - ink.minX;
  };
  const int sharp = widthOfInk(0);
  EXPECT_GT(sharp, 0);
  // A radius of 3 has to widen the ink by at least 4 pixels in total, about 2 on each side.
  EXPECT_GE(widthOfInk(3), sharp + 4);
}

// The order of the three drawings is the test: regular, bold, then regular from a newly requested
// font. Anything the bold drawing left behind in shared state would show as a difference in the
// pixel bytes.
TEST(DrawingTest, RegularTextStaysRegularOnceBoldTextOfTheSameFontWasDrawn) {
  const auto draw = [](const UIFontPtr& font) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 24));
    label->setBackgroundColor(UIColor::whiteColor());
    label->setFont(font);
    label->setText("直播 live");
    return renderToImage(*label, 1)->rgba();
  };
  const auto regular = draw(UIFont::systemFontOfSize(17));
  const auto bold = draw(UIFont::boldSystemFontOfSize(17));
  // Without a visible difference between the weights, the comparison after it would prove nothing.
  EXPECT_NE(bold, regular);
  EXPECT_EQ(draw(UIFont::systemFontOfSize(17)), regular);
}

// Regression: an attachment's character took the font's width for U+FFFC
// (none), so line fitting left it out and its image was never drawn.
TEST(DrawingTest, AnAttachmentTakesItsWidthInTheLineAndIsDrawnThere) {
  struct Case {
    const char* name;
    // A zero size means that the image's own size counts, hence the width of 8 from an 8 by 8
    // image in the second case.
    CGRect bounds;
    double width;  // the advance and the drawn width, in points
  };
  for (const Case& c : {Case{"sized by its bounds", {{0, -2}, {12, 12}}, 12},
                        Case{"sized by its image", {{0, 0}, {0, 0}}, 8}}) {
    SCOPED_TRACE(c.name);
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = UIImage::imageWithColor(255, 0, 0, 255, {8, 8});
    attachment->bounds = c.bounds;
    const TextAttributes black{UIFont::systemFontOfSize(15), UIColor::blackColor()};
    NSMutableAttributedString text("ab", black);
    text.appendAttributedString(NSAttributedString::attributedStringWithAttachment(attachment));
    text.appendAttributedString(NSAttributedString("c", black));

    const TextLayout layout(text, TextLayout::kUnbounded);
    ASSERT_EQ(layout.lines().size(), 1u);
    // The letters a and b are clusters 0 and 1, so the attachment is 2. Were it left out of the
    // line, c would sit here with another advance.
    const LineCluster& placed = layout.lines()[0].clusters.at(2);
    EXPECT_DOUBLE_EQ(placed.advance, c.width);

    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 24));
    label->setBackgroundColor(UIColor::whiteColor());
    label->setAttributedText(text);
    const auto image = renderToImage(*label, 1);
    // Only the x bounds are filled in, from pure red pixels; the black letters cannot produce that
    // colour, so the bounds belong to the image alone.
    Ink red;
    for (int y = 0; y < image->pixelHeight(); ++y) {
      for (int x = 0; x < image->pixelWidth(); ++x) {
        if (image->pixelAt(x, y) != kRed) continue;
        red.minX = std::min(red.minX, x), red.maxX = std::max(red.maxX, x);
      }
    }
    ASSERT_FALSE(red.empty()) << "the attachment's image is drawn";
    // The layout's x can be compared with a pixel column directly because the label starts at 0
    // and is drawn at scale 1.
    EXPECT_NEAR(red.minX, placed.x, 1);
    // The 1 is added because both bounds are inclusive: columns 15 to 26 make 26 + 1 - 15 = 12.
    EXPECT_NEAR(red.maxX + 1 - red.minX, c.width, 1);
  }
}

TEST(DrawingTest, AScrollViewHidesWhatLiesAboveItsContentUnlessToldNotToClip) {
  for (const bool clips : {true, false}) {
    SCOPED_TRACE(clips ? "clipping (the default)" : "told not to clip");
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    root->setBackgroundColor(UIColor::whiteColor());
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 20, 40, 20));
    if (!clips) list->setClipsToBounds(false);
    // A header parked above the content's top, as a pull-down header waits.
    auto header = std::make_shared<UIView>(CGRectMake(0, -15, 40, 10));
    header->setBackgroundColor(UIColor::redColor());
    list->addSubview(header);
    root->addSubview(list);
    EXPECT_EQ(list->clipsToBounds(), clips);
    auto image = renderToImage(*root, 1);
    // The list starts at y = 20, so the header at -15 falls on rows 5 to 15 of the root, and row
    // 10 is inside it but above the list.
    EXPECT_EQ(image->pixelAt(20, 10), clips ? kWhite : kRed);
  }
}

TEST(DrawingTest, TheHarnessSnapshotsTheKeyWindow) {
  supporttest::AppHarness app;
  // Before launch there is no key window to draw, and the snapshot reports failure.
  EXPECT_FALSE(app.snapshot(shotPath("none")));
  auto root = std::make_shared<UIViewController>();
  root->view()->addSubview(smallScreen());
  app.launch([root] { return std::make_shared<supporttest::WindowDelegate>(root); });
  const std::string path = shotPath("harness");
  ASSERT_TRUE(app.snapshot(path));
  auto decoded = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(decoded, nullptr);
  // The decoded picture gives its size in pixels, twice the screen's width and height in points.
  EXPECT_EQ(decoded->size(), CGSizeMake(UIScreen::kDefaultWidth * 2, UIScreen::kDefaultHeight * 2));
}

}  // namespace
}  // namespace uikit

namespace uikit {
namespace {

// The recorder puts the class name into the file name, so renaming this class changes the path
// expected below.
class NamedScreen : public UIViewController {};

// The first capture writes a picture and returns its path; asking again with the same screen on
// top returns an empty string and writes nothing.
TEST(ScreenRecorderTest, WritesEachScreenThatComesOnTopOnce) {
  supporttest::AppHarness app;
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  ScreenRecorder recorder(app.environment().home() + "/shots");
  EXPECT_NE(recorder.captureIfChanged(), "");
  EXPECT_EQ(recorder.captureIfChanged(), "");
  root->presentViewController(std::make_shared<NamedScreen>(), false);
  // Lets the presentation settle first, so that the presented screen is the one on top when the
  // recorder looks.
  app.runUntilIdle();
  const std::string path = recorder.captureIfChanged();
  EXPECT_EQ(path, app.environment().home() + "/shots/0002-NamedScreen.png");
  EXPECT_NE(UIImage::imageWithContentsOfFile(path), nullptr);
  // The call that returned an empty string is not counted.
  EXPECT_EQ(recorder.written(), 2u);
  // A recorder started again on the folder, as a relaunched app is, numbers on.
  ScreenRecorder again(app.environment().home() + "/shots");
  // A new recorder has written nothing itself, so the 3 can only come from the files already in
  // the folder.
  EXPECT_EQ(again.capture("Again"), app.environment().home() + "/shots/0003-Again.png");
}

// Names are compared as plain text, which follows the numbers only because they are padded with
// zeros: 0099 sorts before 0100, while 99 would sort after 100.
TEST(ScreenRecorderTest, NamesSortInTheOrderThePicturesWereTaken) {
  supporttest::AppHarness app;
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 20, 20));
  window->setRootViewController(std::make_shared<UIViewController>());
  window->makeKeyAndVisible();
  const std::string folder = app.environment().home() + "/shots";
  ScreenRecorder earlier(folder);
  const std::string first = earlier.capture("First");
  // The folder holds 98 pictures; the next two are the 99th and the 100th.
  const std::string ninetyEighth = folder + "/0098-Earlier.png";
  // The folder really holds one file, renamed to number 98. The next number must therefore come
  // from the names and not from a count of files, or 0002-Next would sort ahead of it.
  ASSERT_TRUE(foundation::FileManager::moveItemAtPath(first, ninetyEighth));
  ScreenRecorder recorder(folder);
  // A braced list is evaluated from left to right, so Next is certain to be taken before Last.
  // Both show the same screen: capture() writes whether or not anything changed.
  const std::vector<std::string> taken = {ninetyEighth, recorder.capture("Next"), recorder.capture("Last")};
  std::vector<std::string> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, taken);
}

// An emoji the text faces lack (🌏) or draw as an outline (😀), and one
// shown as text by default but asked for as a picture (❤ with U+FE0F),
// comes in colour from the emoji face, in a label as in a text field, drawn
// over the room its measuring gave it; the variation selector takes no room.
TEST(DrawingTest, EmojiAreDrawnInColourOverTheWidthTheyMeasure) {
  supporttest::TestEnvironment environment;
  constexpr double kSize = 20;
  const auto font = UIFont::systemFontOfSize(kSize);
  using Maker = std::function<UIViewPtr(const std::string&)>;
  // Both makers use the same frame and font, so one set of expectations serves the label and the
  // text field.
  const Maker inLabel = [&](const std::string& text) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 30));
    label->setFont(font);
    label->setText(text);
    return std::static_pointer_cast<UIView>(label);
  };
  const Maker inField = [&](const std::string& text) {
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 60, 30));
    field->setFont(font);
    field->setText(text);
    return std::static_pointer_cast<UIView>(field);
  };
  for (const std::string emoji : {"🌏", "😀", "\u2764\uFE0F"}) {
    SCOPED_TRACE(emoji);
    const double width = TextLayout(NSAttributedString(emoji, {font}), TextLayout::kUnbounded).usedSize().width;
    // The emoji's advance is 1.25 times the font size, 25 points at size 20.
    EXPECT_NEAR(width, kSize * 1.25, 1);
    for (const Maker& make : {inLabel, inField}) {
      auto view = make(emoji);
      view->setBackgroundColor(UIColor::whiteColor());
      const auto image = renderToImage(*view, 1);
      const Ink ink = inkOf(*image, kWhite);
      ASSERT_FALSE(ink.empty());
      // Drawn at scale 1, the ink's pixels compare directly with the width in points; the
      // tolerance of 3 allows for blank margins inside the glyph and soft edges.
      EXPECT_NEAR(ink.maxX - ink.minX + 1, width, 3);
      EXPECT_GE(ink.maxY - ink.minY + 1, kSize * 0.9);
      int coloured = 0;
      for (int y = ink.minY; y <= ink.maxY; ++y) {
        for (int x = ink.minX; x <= ink.maxX; ++x) {
          const uint32_t pixel = image->pixelAt(x, y);
          const int r = pixel >> 24, g = (pixel >> 16) & 0xff, b = (pixel >> 8) & 0xff;
          // Grey, black and white have equal channels and a spread near 0, so an outline drawn in
          // the text colour would add nothing here, soft edges included.
          coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80;
        }
      }
      EXPECT_GT(coloured, 40);
    }
  }
  // A selector after an emoji changes neither its width nor its look.
  const auto measured = [&](const std::string& text) {
    return TextLayout(NSAttributedString(text, {font}), TextLayout::kUnbounded).usedSize().width;
  };
  EXPECT_DOUBLE_EQ(measured("😀\uFE0F"), measured("😀"));
  // Without the selector the heart is text, as its character asks.
  EXPECT_LT(measured("\u2764"), kSize * 1.2);
}

}  // namespace
}  // namespace uikit

namespace uikit {
namespace {

// A text field shows its placeholder in the placeholder colour while empty,
// then its text in the text colour (dots for secure entry).
TEST(TextFieldDrawingTest, DrawsThePlaceholderThenTheText) {
  supporttest::TestEnvironment environment;
  auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
  field->setBackgroundColor(UIColor::whiteColor());
  // With neither text nor placeholder the field adds nothing to its background, so the ink found
  // later comes from what is set afterwards.
  EXPECT_TRUE(inkOf(*renderToImage(*field, 1), kWhite).empty());

  field->setPlaceholder("请输入手机号");
  field->setPlaceholderColor(UIColor::redColor());
  const auto placeholder = renderToImage(*field, 1);
  const Ink ink = inkOf(*placeholder, kWhite);
  ASSERT_FALSE(ink.empty());
  EXPECT_GT(ink.minY, 5);  // centred vertically
  EXPECT_LT(ink.maxY, 35);
  bool red = false;
  // One purely red pixel is enough, as the thin strokes are mostly blended with white; both loops
  // stop once it is found.
  for (int y = ink.minY; y <= ink.maxY && !red; ++y) {
    for (int x = ink.minX; x <= ink.maxX && !red; ++x) red = placeholder->pixelAt(x, y) == kRed;
  }
  EXPECT_TRUE(red);

  // The placeholder and its red colour stay set, so any red pixel in the next picture would mean
  // it is still drawn beneath the text.
  field->setText("138");
  field->setTextColor(UIColor::blackColor());
  const auto typed = renderToImage(*field, 1);
  const Ink textInk = inkOf(*typed, kWhite);
  ASSERT_FALSE(textInk.empty());
  EXPECT_LT(textInk.maxX, ink.maxX);  // three digits are narrower than the placeholder
  bool anyRed = false;
  // Searches the whole picture and not only the ink of the digits, since the placeholder reached
  // further to the right than they do.
  for (int y = 0; y < typed->pixelHeight(); ++y) {
    for (int x = 0; x < typed->pixelWidth(); ++x) anyRed = anyRed || typed->pixelAt(x, y) == kRed;
  }
  EXPECT_FALSE(anyRed);
}

}  // namespace
}  // namespace uikit
