// CSS 2.1 rules ordinary pages lean on, one cause a page, laid out by the
// page engine's layout and held to what headless Chromium measured of the
// same page at the same width. The blocks have fixed heights, so no font
// hides or forgives a layout: each figure is Chromium's within a couple of
// points.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIColor.h"

namespace services {
namespace {

constexpr double kPhoneWidth = 375;
constexpr double kViewHeight = 700;
// How near each figure stays to Chromium's.
constexpr double kMostPoints = 2;

// The page a case's markup makes: blocks 20 high (.b), cards 40 high with
// 12 of margin above and below and 8 of padding below (.c), no margin on
// the body, inside a wrapper whose padding keeps its children's margins
// from the page's top.
std::string page(const std::string& body) {
  return "<!DOCTYPE html><html><head><style>.b{height:20px;background:#ccc}"
         ".c{height:40px;margin:12px 0;padding-bottom:8px;background:#ccc}</style></head>"
         "<body style='margin:0'><div style='padding-top:1px'>" +
         body + "</div></body></html>";
}

struct LayoutCase {
  const char* name;
  const char* body;
  double height;  // the page's, as Chromium measured it; 0 where a line's baseline, not a margin, sets it
  std::vector<std::pair<std::string, double>> tops;  // marked blocks' tops, as Chromium measured them
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class WebPageCssRulesTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WebPageCssRulesTest, LaysOutAsChromiumDoes) {
  const LayoutCase& c = GetParam();
  WebPageLayout layout(page(c.body), "https://a.test/", [](const std::string&) {});
  const uikit::CGSize size = layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
  if (c.height > 0) EXPECT_NEAR(size.height, c.height, kMostPoints);
  std::map<std::string, double> tops;
  for (const WebPageAnchor& anchor : layout.anchors()) tops[anchor.name] = anchor.origin.y;
  for (const auto& [id, top] : c.tops) {
    ASSERT_TRUE(tops.contains(id)) << id;
    EXPECT_NEAR(tops[id], top, kMostPoints) << id;
  }
}

// CSS 2.1 section 8.3.1, case by case.
const LayoutCase kMarginCases[] = {
    {"SiblingsWithPaddingBetween",
     R"(<div class="c"></div><div class="c"></div><div class="c" id="m-3"></div>)",
     193,
     {{"m-3", 133}}},
    {"SiblingsWithBorderBetween",
     R"(<div class="c" style="padding:0;border-bottom:2px solid #000"></div>)"
     R"(<div class="c" style="padding:0;border-bottom:2px solid #000" id="m-2"></div>)",
     121,
     {{"m-2", 67}}},
    {"EmptyBlockAfterEachParagraph",
     R"(<p class="b"></p><div></div><p class="b"></p><div></div><p class="b" id="m-3"></p><div></div>)",
     125,
     {{"m-3", 89}}},
    {"EmptyParagraph",
     R"(<div class="b" style="margin:10px 0"></div><p></p><div class="b" id="m-2" style="margin:10px 0"></div>)",
     77,
     {{"m-2", 47}}},
    {"BlockLinksAroundCards",
     R"(<a href="#a" style="display:block"><div class="c"></div></a><a href="#b" style="display:block"><div class="c"></div></a>)"
     R"(<a href="#c" style="display:block" id="m-3"><div class="c"></div></a>)",
     193,
     {{"m-3", 133}}},
    {"NegativeMargins",
     R"(<div class="b" style="margin-bottom:20px"></div><div class="b" id="m-2" style="margin-top:-10px;margin-bottom:-10px"></div>)"
     R"(<div class="b" id="m-3" style="margin-top:-5px"></div>)",
     61,
     {{"m-2", 31}, {"m-3", 41}}},
    {"ClearanceTakesTheMargin",
     R"(<div style="float:left;width:100px;height:50px"></div><div class="b" style="height:10px"></div>)"
     R"(<div class="b" id="m-2" style="clear:both;margin-top:20px"></div>)"
     R"(<div style="float:left;width:100px;height:20px"></div><div class="b" style="height:10px"></div>)"
     R"(<div class="b" id="m-4" style="clear:left;margin-top:30px"></div>)",
     131,
     {{"m-2", 51}, {"m-4", 111}}},
    {"FixedHeightKeepsLastChildsMargin",
     R"(<div style="height:50px"><p class="b" id="m-1"></p></div><div class="b" id="m-2"></div>)",
     87,
     {{"m-1", 17}, {"m-2", 67}}},
    {"OverflowHiddenKeepsChildrensMargins",
     R"(<div style="overflow:hidden" id="m-1"><p class="b" id="m-2"></p></div><div class="b" id="m-3"></div>)",
     73,
     {{"m-1", 1}, {"m-2", 17}, {"m-3", 53}}},
    {"InlineBlockKeepsChildrensMargins",
     R"(<div style="font-size:0"><div style="display:inline-block;width:100px" id="m-1">)"
     R"(<p class="b" id="m-2" style="margin:16px 0"></p></div></div>)",
     0,
     {{"m-1", 1}, {"m-2", 17}}},
    {"LeadingEmptyBlockPassesMarginsToParent",
     R"(<div class="b" style="margin-bottom:16px"></div><div id="m-2"><div></div><p class="b" id="m-3"></p></div>)",
     73,
     {{"m-2", 37}, {"m-3", 37}}},
    {"TrailingEmptyBlockPassesMarginsOut",
     R"(<div><p class="b"></p><div></div></div><div class="b" id="m-2" style="margin-top:16px"></div>)",
     73,
     {{"m-2", 53}}},
};

INSTANTIATE_TEST_SUITE_P(Margins, WebPageCssRulesTest, ::testing::ValuesIn(kMarginCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The colour drawn at (x, y) of a drawn part, in page points.
std::uint32_t colourAt(const WebPageTile& tile, double x, double y) {
  const auto column = static_cast<std::size_t>((x - tile.rect.minX()) * tile.scale);
  const auto row = static_cast<std::size_t>((y - tile.rect.minY()) * tile.scale);
  const std::size_t at = (row * static_cast<std::size_t>(tile.pixelWidth) + column) * 4;
  return (std::uint32_t{tile.rgba.at(at)} << 16) | (std::uint32_t{tile.rgba.at(at + 1)} << 8) | tile.rgba.at(at + 2);
}

constexpr std::uint32_t kRed = 0xff0000;

// A bar fixed to the viewport's bottom is no part of the page's cells: the
// fixed layer draws it there wherever the page is scrolled, on a clear
// ground that leaves the page's text to show, as a browser keeps it.
TEST(WebPageCssDrawingTest, AFixedBarStaysAtTheViewportsBottomWhateverTheScroll) {
  constexpr double kBar = 40;
  WebPageLayout layout(
      page("<div style='height:3000px'>long page</div>"
           "<div style='position:fixed;left:0;bottom:0;width:100%;height:40px;background:#f00'></div>"),
      "https://a.test/", [](const std::string&) {});
  layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
  EXPECT_TRUE(layout.hasFixedBoxes());
  const auto alphaAt = [](const WebPageTile& tile, double x, double y) {
    const auto at = (static_cast<std::size_t>(y - tile.rect.minY()) * static_cast<std::size_t>(tile.pixelWidth) +
                     static_cast<std::size_t>(x)) * 4;
    return tile.rgba.at(at + 3);
  };
  for (const double scroll : {0.0, 1000.0, 2300.0}) {
    const WebPageViewport viewport{kPhoneWidth, kViewHeight, 0, scroll, 1};
    const WebPageTile fixed = layout.draw(viewport, WebPageLayer::Fixed);
    ASSERT_EQ(fixed.rect.minY(), scroll);
    EXPECT_EQ(colourAt(fixed, 10, scroll + kViewHeight - kBar / 2), kRed) << scroll;
    EXPECT_EQ(alphaAt(fixed, 10, scroll + kViewHeight - kBar * 2), 0) << scroll;
    const WebPageTile cell = layout.draw(viewport);
    EXPECT_NE(colourAt(cell, 10, scroll + kViewHeight - kBar / 2), kRed) << scroll;
  }
}

// The right edge of what is drawn along the row at `y`.
double drawnRightEdge(const WebPageTile& tile, double y) {
  const auto row = static_cast<std::size_t>((y - tile.rect.minY()) * tile.scale);
  double right = 0;
  for (int column = 0; column < tile.pixelWidth; ++column) {
    const std::size_t alpha = (row * static_cast<std::size_t>(tile.pixelWidth) + column) * 4 + 3;
    if (tile.rgba.at(alpha) != 0) right = (column + 1) / tile.scale;
  }
  return right;
}

WebPageTile drawn(const std::string& body) {
  WebPageLayout layout("<body style='margin:0'>" + body + "</body>", "https://a.test/", [](const std::string&) {});
  layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
  return layout.draw({kPhoneWidth, kViewHeight, 0, 0, 1});
}

struct WidthCase {
  const char* name;
  const char* body;  // a block 20 high whose width is checked, its background drawn
  double width;
};

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

class WebPageCssWidthTest : public ::testing::TestWithParam<WidthCase> {};

// calc() of lengths and percentages and viewport lengths are computed as
// Chromium computes them; a width of a function no browser knows is
// dropped, so the one before it holds.
TEST_P(WebPageCssWidthTest, ComputesOrDropsAWidthAsChromiumDoes) {
  const WidthCase& c = GetParam();
  EXPECT_NEAR(drawnRightEdge(drawn(c.body), 10), c.width, kMostPoints);
}

const WidthCase kWidthCases[] = {
    {"CalcOfPercentAndLength", "<div style='height:20px;background:#0f0;width:200px;width:calc(100% - 20px)'></div>",
     355},
    {"CalcOfItsContainingBlock",
     "<div style='width:300px'><div style='height:20px;background:#0f0;width:calc(50% + 10px)'></div></div>", 160},
    {"CalcWithProductsAndEms",
     "<div style='height:20px;background:#0f0;width:calc((100% - 2 * 10px) / 3 + 1em)'></div>", 134},
    {"ViewportWidth", "<div style='height:20px;background:#0f0;width:200px;width:50vw'></div>", 188},
    {"CalcInAMaximum", "<div style='height:20px;background:#0f0;max-width:calc(100% - 100px)'></div>", 275},
    {"CalcInASheetsMediaRule",
     "<style>@media screen { .x{width:120px;width:calc(20px + 10vw)} }</style>"
     "<div class='x' style='height:20px;background:#0f0'></div>",
     58},
    {"UnknownFunctionDropped", "<div style='height:20px;background:#0f0;width:200px;width:foo(1px)'></div>", 200},
};

INSTANTIATE_TEST_SUITE_P(Widths, WebPageCssWidthTest, ::testing::ValuesIn(kWidthCases),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

struct ColourCase {
  const char* name;
  const char* body;  // a block drawn from the page's top left
  double x;
  double y;
  std::uint32_t colour;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class WebPageCssColourTest : public ::testing::TestWithParam<ColourCase> {};

// How far a gradient's channel may stray from the one worked out by hand
// (where in a pixel the colour is taken).
constexpr int kMostChannelDifference = 8;

// A linear gradient is drawn as the browser draws it; a colour the engine
// cannot read is dropped, so the one before it holds: never black.
TEST_P(WebPageCssColourTest, PaintsTheBackgroundAsCssSays) {
  const ColourCase& c = GetParam();
  const std::uint32_t drawnColour = colourAt(drawn(c.body), c.x, c.y);
  for (const int shift : {16, 8, 0}) {
    const int channel = static_cast<int>((drawnColour >> shift) & 0xff);
    const int expected = static_cast<int>((c.colour >> shift) & 0xff);
    EXPECT_NEAR(channel, expected, kMostChannelDifference) << std::hex << drawnColour;
  }
}

const ColourCase kColourCases[] = {
    {"GradientDown", "<div style='height:100px;background:#0f0;background:linear-gradient(#f00,#00f)'></div>", 10, 50,
     0x800080},
    {"GradientToTheRight", "<div style='height:20px;background:linear-gradient(to right,#f00,#00f)'></div>", 281, 10,
     0x4000c0},
    {"GradientWithHardStops",
     "<div style='height:20px;background-image:linear-gradient(90deg,#f00 0%,#f00 50%,#00f 50%)'></div>", 300, 10,
     0x0000ff},
    {"GradientInASheet",
     "<style>.x{background:#0f0}.x{background:linear-gradient(to bottom,#fff,#000)}</style>"
     "<div class='x' style='height:100px'></div>",
     10, 75, 0x404040},
    {"GradientInATableCell",
     "<table><tr><td style='height:20px;width:100px;background:#0f0;background:linear-gradient(#f00,#f00)'></td></tr>"
     "</table>",
     10, 10, 0xff0000},
    {"UnknownVariableDropped", "<div style='height:20px;background-color:#0f0;background-color:var(--x)'></div>", 10,
     10, 0x00ff00},
    {"CurrentColourDropped",
     "<div style='height:20px;color:#00f;background-color:#0f0;background-color:currentColor'></div>", 10, 10,
     0x00ff00},
};

INSTANTIATE_TEST_SUITE_P(Colours, WebPageCssColourTest, ::testing::ValuesIn(kColourCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// A stranger's style the filter cannot read is dropped whole, within its
// bounds: the width before it holds.
TEST(WebPageCssHostileTest, UnreadableValuesAreDroppedAndTheWidthBeforeThemHolds) {
  constexpr int kDeep = 100000;
  const std::string deepCalc = "calc(" + std::string(kDeep, '(') + "1px" + std::string(kDeep, ')') + ")";
  const std::string values[] = {deepCalc, "calc(100% -", "calc(1px / 0)", "calc(2 * 3)", "linear-gradient(#f00,"};
  for (const std::string& value : values) {
    const std::string body = "<div style='height:20px;background:#0f0;width:200px;width:" + value + "'></div>";
    EXPECT_NEAR(drawnRightEdge(drawn(body), 10), 200, kMostPoints) << value.substr(0, 40);
  }
}

// A picture of one colour, `width` by `height` points.
uikit::UIImagePtr solidPicture(double width, double height, const uikit::UIColorPtr& colour) {
  uikit::CGContext context({width, height}, 1);
  context.setFillColor(colour);
  context.fillRect(uikit::CGRectMake(0, 0, width, height));
  return context.makeImage();
}

// A block inside a link (a picture shown as a block, a card with a
// background picture) paints over the link's background, which goes under
// it as CSS 2.1 Appendix E gives: the picture shows, not the link's colour.
TEST(WebPageCssDrawingTest, ABlockInsideALinkPaintsOverTheLinksBackground) {
  const char* pages[] = {
      "<a href='/x' style='background:#00f'><img src='/p.png' style='display:block' width='100' height='50'></a>",
      "<a href='/x' style='background:#00f'><div style='height:50px;width:100px;background-image:url(/p.png)'></div></a>",
  };
  const uikit::UIImagePtr red = solidPicture(100, 50, uikit::UIColor::colorWithRed(1, 0, 0, 1));
  for (const char* html : pages) {
    std::vector<std::string> asked;
    WebPageLayout layout(std::string("<body style='margin:0'>") + html + "</body>", "https://a.test/",
                         [&](const std::string& url) { asked.push_back(url); });
    layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
    ASSERT_EQ(asked.size(), 1u) << html;
    ASSERT_TRUE(layout.pictureArrived(asked.front(), red)) << html;
    layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
    EXPECT_EQ(colourAt(layout.draw({kPhoneWidth, kViewHeight, 0, 0, 1}), 50, 25), kRed) << html;
  }
}

// White space between inline boxes is as wide as its own font makes it:
// under a font size of 0 a row of inline blocks has no gaps, and its line
// is as high as the blocks (Chromium's figures).
TEST(WebPageCssInlineTest, WhiteSpaceUnderAFontSizeOfZeroTakesNoRoom) {
  const std::string block = "style='display:inline-block;width:100px;height:20px'";
  WebPageLayout layout("<body style='margin:0'><div style='font-size:0'><span id='m-1' " + block +
                           "></span> <span id='m-2' " + block + "></span>\n<span id='m-3' " + block +
                           "></span></div><div id='m-4'></div></body>",
                       "https://a.test/", [](const std::string&) {});
  layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
  std::map<std::string, uikit::CGPoint> origins;
  for (const WebPageAnchor& anchor : layout.anchors()) origins[anchor.name] = anchor.origin;
  EXPECT_NEAR(origins["m-1"].x, 0, kMostPoints);
  EXPECT_NEAR(origins["m-2"].x, 100, kMostPoints);
  EXPECT_NEAR(origins["m-3"].x, 200, kMostPoints);
  EXPECT_NEAR(origins["m-4"].y, 20, kMostPoints);
}

}  // namespace
}  // namespace services
