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

// A bar fixed to the viewport's bottom is drawn there wherever the page is
// scrolled, over the page's text, as a browser keeps it.
TEST(WebPageCssDrawingTest, AFixedBarStaysAtTheViewportsBottomWhateverTheScroll) {
  constexpr double kBar = 40;
  WebPageLayout layout(
      page("<div style='height:3000px'>long page</div>"
           "<div style='position:fixed;left:0;bottom:0;width:100%;height:40px;background:#f00'></div>"),
      "https://a.test/", [](const std::string&) {});
  layout.layOut({kPhoneWidth, kViewHeight, 0, 0, 1}, true);
  for (const double scroll : {0.0, 1000.0, 2300.0}) {
    const WebPageTile tile = layout.draw({kPhoneWidth, kViewHeight, 0, scroll, 1});
    ASSERT_EQ(tile.rect.minY(), scroll);
    EXPECT_EQ(colourAt(tile, 10, scroll + kViewHeight - kBar / 2), kRed) << scroll;
    EXPECT_NE(colourAt(tile, 10, scroll + kViewHeight - kBar * 2), kRed) << scroll;
  }
}

}  // namespace
}  // namespace services
