// Pages of the shapes real sites build (cards and framework layouts tens of
// elements deep, lists, nested tables, paragraphs in plain divs, margins set
// and unset, spans in spans), loaded through the page program and held to
// what headless Chromium measured of the same pages at the same width
// (ordinary-pages/browser-figures.tsv, written by scripts/measure-web-pages).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace services {
namespace {

// The browser's viewport: a phone's width, at one device pixel a point.
constexpr double kPhoneWidth = 375;
// The view's height while marked blocks are scrolled to: a short view
// scrolls to nearly every block's top, the page's end limiting it least.
constexpr double kMarkViewHeight = 40;

// How near our figures stay to the browser's. Fonts differ (the browser
// draws Liberation Serif and Sans, the engine one typeface with taller
// lines), so a page's height may differ by a share of it; a block's top
// by a few points and a share of how far down it lies. Both stay below
// what one margin not collapsed (16 points) or one block lost moves.
constexpr double kMostHeightPoints = 24;
constexpr double kMostHeightShare = 0.15;
constexpr double kMostTopPoints = 8;
constexpr double kMostTopShare = 0.1;

double heightTolerance(double browser) { return std::max(kMostHeightPoints, kMostHeightShare * browser); }
double topTolerance(double browser) { return kMostTopPoints + kMostTopShare * browser; }

struct BrowserFigures {
  double height = 0;
  std::vector<std::pair<std::string, double>> marks;  // id, top
  std::vector<std::string> links;
};

std::string pagesFolder() { return TL_ORDINARY_PAGES; }

std::map<std::string, BrowserFigures> readBrowserFigures() {
  std::map<std::string, BrowserFigures> pages;
  std::ifstream file(pagesFolder() + "/browser-figures.tsv");
  for (std::string line; std::getline(file, line);) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) continue;
    BrowserFigures& page = pages[fields[0]];
    if (fields[1] == "height") page.height = std::stod(fields[2]);
    if (fields[1] == "mark" && fields.size() == 4) page.marks.emplace_back(fields[2], std::stod(fields[3]));
    if (fields[1] == "link") page.links.push_back(fields[2]);
  }
  return pages;
}

std::vector<std::string> pageNames() {
  std::vector<std::string> names;
  for (const auto& [name, figures] : readBrowserFigures()) names.push_back(name);
  return names;
}

std::string pageText(const std::string& name) {
  std::ifstream file(pagesFolder() + "/" + name + ".html");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The pages a person looked at beside the browser's pictures of them.
const std::vector<std::string> kPicturedPages = {"card-33", "framework-30", "margins", "tables-6"};

class BrowserReferenceTest : public WebViewFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    useView(settings, kPhoneWidth);
    webView_->setBackgroundColor(uikit::UIColor::whiteColor());
  }

  void resize(double height) { webView_->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, height)); }
};

// Each page, drawn by the page program at a phone's width, as the browser
// lays it out: whole (no notice of a part cut), its height and its marked
// blocks' tops near the browser's, every link the browser shows listed
// over its drawn part and taking a tap.
TEST_P(BrowserReferenceTest, LaysOutAsTheBrowserDoes) {
  const std::string name = GetParam();
  const BrowserFigures browser = readBrowserFigures().at(name);
  const std::string path = "/" + name + ".html";
  const std::string page = at("localhost", path);
  server_.setPage(path, {pageText(name)});
  resize(kMarkViewHeight);
  waitForLoad([&] { webView_->loadRequest(page); });
  ASSERT_EQ(delegate_->finished, 1);
  EXPECT_EQ(viewShowing(webView_, WebPageView::kCutNotice), nullptr);
  const auto scroller = webView_->scrollView();
  const double height = scroller->contentSize().height;
  EXPECT_NEAR(height, browser.height, heightTolerance(browser.height));

  const double lowest = std::max(0.0, height - kMarkViewHeight);
  for (const auto& [mark, top] : browser.marks) {
    webView_->loadRequest(page + "#" + mark);
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(scroller->contentOffset().y, std::min(top, lowest), topTolerance(top)) << mark;
  }

  resize(std::ceil(height));
  scroller->setContentOffset({0, 0});
  delegate_->refuseHost = "localhost";
  for (const std::string& text : browser.links) {
    const auto link = drawnLink(text);
    ASSERT_NE(link, nullptr) << text;
    const std::size_t asked = delegate_->asked.size();
    EXPECT_TRUE(uikit::TouchDriver::tap(link)) << text;
    foundation::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate_->asked.size(), asked + 1) << text;
    EXPECT_EQ(delegate_->asked.back().second, UIWebViewNavigationType::LinkClicked) << text;
  }
  if (std::find(kPicturedPages.begin(), kPicturedPages.end(), name) != kPicturedPages.end()) {
    EXPECT_TRUE(screens::matchesReference(*webView_, "webpage-" + name, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(OrdinaryPages, BrowserReferenceTest, ::testing::ValuesIn(pageNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace services
