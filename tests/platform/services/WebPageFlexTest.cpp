// Pages laid out with CSS flexible boxes: the rules of the flex layout,
// each on a small page whose boxes' places CSS fixes; and pages of the
// shapes ordinary sites build with flex (card rows, rankings, headers,
// tiles, tab bars, modals and more, flex-pages/), held to what headless
// Chromium measured of the same pages at a phone's width with the page
// engine's faces forced (flex-pages/browser-figures.tsv, written by
// scripts/measure-web-pages flex-pages): the height and links through the
// page program, each marked block's top left through the engine's layout
// of the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/services/webview/engine/WebPageMarkup.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/platform/services/BrowserFigures.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace services {
namespace {

constexpr double kPhoneWidth = 375;
constexpr double kViewHeight = 700;

// How near our figures stay to the browser's: a page's height within a
// few points or a share of it, a block's top and left within a few points
// and a share of how far it lies from the page's top left.
constexpr double kMostHeightPoints = 24;
constexpr double kMostHeightShare = 0.15;
constexpr double kMostPlacePoints = 8;
constexpr double kMostPlaceShare = 0.1;

// The anchors of a page laid out `width` wide, by name.
std::map<std::string, uikit::CGPoint> placesOf(const std::string& html, double width) {
  const std::string url = "https://localhost/page.html";
  WebPageMarkup markup(html, url);
  WebPageLayout layout(markup.html(), url, [](const std::string&) {});
  layout.layOut(WebPageViewport{width, kViewHeight, 0, 0, 1}, true);
  std::map<std::string, uikit::CGPoint> places;
  for (const WebPageAnchor& anchor : layout.anchors()) places[anchor.name] = anchor.origin;
  return places;
}

// One rule: a page and where its box `id` stands by CSS.
struct RuleCase {
  const char* rule;
  std::string html;
  const char* id;
  double x;
  double y;
};

// Each page lays its boxes out in a flex container 300 points wide at the
// page's top left; boxes 50 wide and 20 high unless said.
std::string row(const std::string& style, const std::string& items) {
  return "<body style='margin:0'><div style='display:flex;width:300px;" + style + "'>" + items + "</div></body>";
}
std::string box(const char* id, const std::string& style = "") {
  return std::string("<div id='") + id + "' style='width:50px;height:20px;" + style + "'></div>";
}
std::string flexBox(const char* id, const std::string& style) {
  return std::string("<div id='") + id + "' style='height:20px;" + style + "'></div>";
}

const RuleCase kRules[] = {
    {"packs at the start", row("", box("a") + box("b")), "b", 50, 0},
    {"justify-content: center", row("justify-content:center", box("a") + box("b")), "a", 100, 0},
    {"justify-content: flex-end", row("justify-content:flex-end", box("a") + box("b")), "b", 250, 0},
    {"justify-content: space-between", row("justify-content:space-between", box("a") + box("b") + box("c")), "b",
     125, 0},
    {"justify-content: space-around", row("justify-content:space-around", box("a") + box("b")), "b", 200, 0},
    {"justify-content: space-evenly", row("justify-content:space-evenly", box("a") + box("b")), "b", 183, 0},
    {"column-gap between items", row("column-gap:20px", box("a") + box("b")), "b", 70, 0},
    {"gap shorthand", row("gap:5px 30px", box("a") + box("b")), "b", 80, 0},
    {"flex-grow shares the free space", row("", flexBox("a", "flex:1") + flexBox("b", "flex:2")), "b", 100, 0},
    {"flex shorthand with a basis",
     row("", flexBox("a", "flex:1 1 100px") + flexBox("b", "flex:1 1 0")), "b", 200, 0},
    {"flex-shrink weighs by the basis",
     row("", box("a", "width:200px") + box("b", "width:200px;flex-shrink:3")), "b", 175, 0},
    {"flex: none keeps its size", row("", box("a", "width:200px;flex:none") + box("b", "width:200px")), "b", 200,
     0},
    {"min-width stops shrinking", row("", box("a", "width:200px;min-width:180px") + box("b", "width:200px")), "b",
     180, 0},
    {"max-width stops growing",
     row("", flexBox("a", "flex-grow:1;max-width:100px") + flexBox("b", "flex-grow:1")), "b", 100, 0},
    {"min-width of a flex:1 item",
     row("", flexBox("a", "flex:1 1 0;min-width:200px") + flexBox("b", "flex:1 1 0")), "b", 200, 0},
    {"margin-left: auto pushes right", row("", box("a") + box("b", "margin-left:auto")), "b", 250, 0},
    {"margins: auto centre", row("height:100px", box("a", "margin:auto")), "a", 125, 40},
    {"order moves an item first", row("", box("a") + box("b", "order:-1")), "a", 50, 0},
    {"row-reverse starts at the right", row("flex-direction:row-reverse", box("a") + box("b")), "b", 200, 0},
    {"column stacks", row("flex-direction:column", box("a") + box("b")), "b", 0, 20},
    {"column-reverse starts at the bottom",
     row("flex-direction:column-reverse;height:100px", box("a") + box("b")), "b", 0, 60},
    {"column grows into its height",
     row("flex-direction:column;height:100px", flexBox("a", "flex:1") + box("b")), "b", 0, 80},
    {"column min-height gives room to auto margins",
     row("flex-direction:column;min-height:100px", box("a") + box("b", "margin-top:auto")), "b", 0, 80},
    {"align-items: center", row("align-items:center;height:100px", box("a")), "a", 0, 40},
    {"align-items: flex-end", row("align-items:flex-end;height:100px", box("a")), "a", 0, 80},
    {"align-self overrides", row("align-items:flex-end;height:100px", box("a", "align-self:flex-start")), "a", 0,
     0},
    {"column align-items: center", row("flex-direction:column;align-items:center", box("a")), "a", 125, 0},
    {"wraps onto a second line",
     row("flex-wrap:wrap;gap:10px", box("a", "width:100px") + box("b", "width:100px") + box("c", "width:100px")),
     "c", 0, 30},
    {"wrap-reverse puts the first line last",
     row("flex-wrap:wrap-reverse", box("a", "width:200px") + box("b", "width:200px")), "a", 0, 20},
    {"align-content: center",
     row("flex-wrap:wrap;align-content:center;height:100px", box("a", "width:200px") + box("b", "width:200px")), "a",
     0, 30},
    {"align-content: space-between",
     row("flex-wrap:wrap;align-content:space-between;height:100px", box("a", "width:200px") + box("b", "width:200px")),
     "b", 0, 80},
    {"a right-to-left row starts at the right",
     "<body style='margin:0' dir='rtl'><div style='display:flex;width:300px'>" + box("a") + box("b") + "</div></body>",
     "b", 200, 0},
    {"a negative grow factor is dropped", row("", box("a", "flex-grow:-5") + box("b")), "b", 50, 0},
    {"a huge grow factor takes the space", row("", flexBox("a", "flex-grow:1e300") + box("b", "flex-grow:1")), "b",
     250, 0},
    {"a percentage basis of the container", row("", flexBox("a", "flex:0 0 40%") + box("b")), "b", 120, 0},
    {"nested containers", row("", "<div style='display:flex;flex:1;justify-content:flex-end'>" + box("a") + "</div>" +
                                       box("b")),
     "a", 200, 0},
    {"an inline-flex box sits in its line",
     "<body style='margin:0'><span style='display:inline-flex;width:100px;height:20px;vertical-align:top'></span><span id='b'>x</span>"
     "</body>",
     "b", 100, 0},
    {"display: grid stacks as a block",
     "<body style='margin:0'><div style='display:grid;height:30px'>x</div><div id='b'>y</div></body>", "b", 0, 30},
    {"display: contents stacks as a block",
     "<style>.c{display:block;height:30px} .c.d{display:contents}</style><body style='margin:0'>"
     "<div class='c d'>x</div><div id='b'>y</div></body>",
     "b", 0, 30},
};

void PrintTo(const RuleCase& rule, std::ostream* out) { *out << rule.rule; }

class FlexRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FlexRuleTest, PlacesTheBoxWhereCssDoes) {
  const RuleCase& rule = GetParam();
  const auto places = placesOf(rule.html, kPhoneWidth);
  ASSERT_TRUE(places.contains(rule.id)) << rule.rule;
  EXPECT_NEAR(places.at(rule.id).x, rule.x, 1) << rule.rule;
  EXPECT_NEAR(places.at(rule.id).y, rule.y, 1) << rule.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, FlexRuleTest, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                           std::string name = info.param.rule;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

std::string pagesFolder() { return TL_FLEX_PAGES; }

std::vector<std::string> pageNames() {
  std::vector<std::string> names;
  for (const auto& [name, figures] : readBrowserFigures(pagesFolder())) names.push_back(name);
  return names;
}

std::string pageText(const std::string& name) {
  std::ifstream file(pagesFolder() + "/" + name + ".html");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The pages a person looked at beside the browser's pictures of them.
const std::vector<std::string> kPicturedPages = {"card-row", "header-menu", "tab-bar", "profile-header"};

double placeTolerance(double browser) { return kMostPlacePoints + kMostPlaceShare * browser; }

class FlexPageTest : public WebViewFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    useWhiteView(kPhoneWidth);
  }
};

// Each page, drawn by the page program at a phone's width, as the browser
// lays it out: whole, its height near the browser's, every link the browser
// shows listed over its drawn part and taking a tap; each marked block's
// top left near the browser's.
TEST_P(FlexPageTest, LaysOutAsTheBrowserDoes) {
  const std::string name = GetParam();
  const BrowserFigures browser = readBrowserFigures(pagesFolder()).at(name);
  const std::string path = "/" + name + ".html";
  server_.setPage(path, {pageText(name)});
  waitForLoad([&] { webView_->loadRequest(at("localhost", path)); });
  ASSERT_EQ(delegate_->finished, 1);
  EXPECT_EQ(viewShowing(webView_, WebPageView::kCutNotice), nullptr);
  const auto scroller = webView_->scrollView();
  const double height = scroller->contentSize().height;
  EXPECT_NEAR(height, browser.height, std::max(kMostHeightPoints, kMostHeightShare * browser.height));

  const auto places = placesOf(pageText(name), kPhoneWidth);
  for (const Named& mark : browser.marks) {
    ASSERT_TRUE(places.contains(mark.name)) << mark.name;
    EXPECT_NEAR(places.at(mark.name).y, mark.box.top, placeTolerance(mark.box.top)) << mark.name;
    EXPECT_NEAR(places.at(mark.name).x, mark.box.left, placeTolerance(mark.box.left)) << mark.name;
  }

  webView_->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, std::ceil(height)));
  scroller->setContentOffset({0, 0});
  delegate_->refuseHost = "localhost";
  for (const Named& shown : browser.links) {
    const std::string& text = shown.name;
    const auto link = drawnLink(text);
    ASSERT_NE(link, nullptr) << text;
    const std::size_t asked = delegate_->asked.size();
    EXPECT_TRUE(uikit::TouchDriver::tap(link)) << text;
    foundation::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate_->asked.size(), asked + 1) << text;
  }
  if (std::find(kPicturedPages.begin(), kPicturedPages.end(), name) != kPicturedPages.end()) {
    EXPECT_TRUE(screens::matchesReference(*webView_, "flexpage-" + name, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(FlexPages, FlexPageTest, ::testing::ValuesIn(pageNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace services
