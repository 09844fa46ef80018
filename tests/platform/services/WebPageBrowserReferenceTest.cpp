// Pages of the shapes real sites and the app's activity pages build:
// ordinary pages (cards and framework layouts tens of elements deep,
// agreements, rankings, prize tables, FAQs, news, forms, lists, tables,
// floats, fixed bars), pages laid out with flex, and pages their own
// scripts build (lists from the DOM and from JSON the page fetches from
// its site, timers, tabs and accordions, a checked form, stored places,
// the page's query and fragment, modern script). Each is loaded through
// the WebKit page host program at a phone's width and held to what
// headless Chromium measured of the same page at the same width with the
// same fonts file (<folder>/browser-figures.tsv, written by
// scripts/measure-web-pages; page-figures.js reads both engines' figures):
// the page's height, where each marked block and each link lies, and that
// a tap at the middle of each link asks for its address. One host a suite
// loads its folder's pages one after another.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/BrowserFigures.h"
#include "tests/platform/services/WebPageHostTesting.h"
#include "tests/support/Timeouts.h"

namespace services {
namespace {

using supporttest::kRoundTripLimit;

// The browser's viewport: a phone's width at one device pixel a point, and
// its height.
constexpr WebPageViewport kPhoneViewport{375, 700, 0, 0, 1};
// A load may start WebKit's web and network processes.
constexpr supporttest::Limit kPageLimit = supporttest::kBulkLimit;

// How near WebKit's figures stay to the browser's. Both engines draw the
// same faces, so what is left is how each rounds and places glyphs: a
// page's height may differ by a share of it, a block's top by a few points
// and a share of how far down it lies; its left and width by a point or
// two. Each stays below what one margin not collapsed (16 points), one
// line lost or one block left out moves.
constexpr double kMostHeightPoints = 12;
constexpr double kMostHeightShare = 0.05;
constexpr double kMostTopPoints = 6;
constexpr double kMostTopShare = 0.03;
constexpr double kMostLeftPoints = 2;
constexpr double kMostWidthPoints = 4;
constexpr double kMostWidthShare = 0.03;

double heightTolerance(double browser) { return std::max(kMostHeightPoints, kMostHeightShare * browser); }
double topTolerance(double browser) { return kMostTopPoints + kMostTopShare * browser; }
double widthTolerance(double browser) { return kMostWidthPoints + kMostWidthShare * browser; }

// A box WebKit laid out where the browser placed it: its top, left and
// width near the browser's.
void expectPlacedAsTheBrowsers(const Box& laid, const Box& browser, const std::string& what) {
  const auto text = [](const Box& box) {
    std::ostringstream out;
    out << box.left << "," << box.top << " " << box.width << "x" << box.height;
    return out.str();
  };
  const std::string boxes = " at " + text(laid) + ", the browser's at " + text(browser);
  EXPECT_NEAR(laid.top, browser.top, topTolerance(browser.top)) << what << "'s top" << boxes;
  EXPECT_NEAR(laid.left, browser.left, kMostLeftPoints) << what << "'s left" << boxes;
  EXPECT_NEAR(laid.width, browser.width, widthTolerance(browser.width)) << what << "'s width" << boxes;
}

// Whether `address` (a link's, as the figures write it) is on the web: on
// the page's site (from its path) or another's.
bool isWebAddress(const std::string& address) {
  return address.rfind('/', 0) == 0 || address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A page of a folder of pages.
struct PageCase {
  std::string folder;
  std::string name;
};

void PrintTo(const PageCase& page, std::ostream* out) { *out << page.name; }

std::vector<PageCase> pagesIn(const std::string& folder) {
  std::vector<PageCase> pages;
  for (const auto& [name, figures] : readBrowserFigures(folder)) pages.push_back({folder, name});
  return pages;
}

class BrowserReferenceTest : public ::testing::TestWithParam<PageCase> {
 protected:
  static void SetUpTestSuite() {
    display_ = new WebPageDisplay();
    ASSERT_TRUE(display_->start()) << display_->error();
    server_ = new peers::WebPageServer();
    ASSERT_TRUE(server_->start());
    host_ = new PageHost(display_->environment());
    ASSERT_TRUE(host_->started());
  }
  static void TearDownTestSuite() {
    delete std::exchange(host_, nullptr);
    delete std::exchange(server_, nullptr);
    delete std::exchange(display_, nullptr);
  }

  void SetUp() override {
    ASSERT_TRUE(host_ && host_->started());
    serve(GetParam().folder);
  }
  void TearDown() override {
    if (HasFailure() && host_) std::cerr << "the host logged:\n" << host_->said();
  }

  // Serves every file of `folder` at its path in it, as the measuring
  // script's server does.
  static void serve(const std::string& folder) {
    if (served_ == folder) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      server_->setPage("/" + std::filesystem::relative(entry.path(), folder).string(), {fileText(entry.path())});
    }
    served_ = folder;
  }

  static std::string origin() { return "http://127.0.0.1:" + std::to_string(server_->port()); }
  static WebPageHeader nextHeader() { return {page_, ++sequence_}; }

  // Loads `url` at the phone's viewport: whether WebKit laid it out.
  static bool load(const std::string& url) {
    WebPageLoad request;
    request.url = url;
    request.viewport = kPhoneViewport;
    ++page_;
    host_->passed.clear();
    host_->send(encodeLoad(nextHeader(), std::move(request)));
    const std::optional<WebPageFrame> reply = host_->nextReply(kPageLimit);
    return reply && reply->kind == WebPageKind::LaidOut;
  }

  // The page's answer to `script`, as text.
  static std::string evaluate(const std::string& script) { return host_->evaluate(nextHeader(), script); }

  // Whether the page's scripts got ready within the limit.
  static bool waitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + kRoundTripLimit;
    while (evaluate("String(pageReady())") != "true") {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  // Taps `point` of the page: the addresses the tap asked for, each
  // refused so the page stays.
  static std::vector<std::string> tapAsks(uikit::CGPoint point) {
    host_->send(encodeTap(nextHeader(), point));
    std::vector<std::string> asked;
    while (std::optional<WebPageFrame> frame = host_->next()) {
      if (frame->kind == WebPageKind::Done) break;
      const std::optional<WebPageNavigate> navigate =
          frame->kind == WebPageKind::Navigate ? decodeNavigate(*frame) : std::nullopt;
      if (!navigate) continue;
      asked.push_back(navigate->url);
      host_->send(encodeDecision({navigate->id, false}));
    }
    return asked;
  }

  // A tap at the middle of `link` as WebKit laid it out asks for the
  // link's address alone. The host asks about no link off the web (mail,
  // telephone, messages): the page's own hit test finds that one there.
  static void checkTap(const Named& link) {
    const uikit::CGPoint middle = link.box.centre();
    const std::string address = link.value.rfind('/', 0) == 0 ? origin() + link.value : link.value;
    if (!isWebAddress(link.value)) {
      const std::string at = std::to_string(middle.x) + ", " + std::to_string(middle.y);
      EXPECT_EQ(evaluate("pageLinkAt(" + at + ")"), address) << "\"" << link.name << "\" not where it is laid out";
      return;
    }
    EXPECT_EQ(tapAsks(middle), std::vector<std::string>{address}) << "a tap on \"" << link.name << "\"";
  }

  static WebPageDisplay* display_;
  static peers::WebPageServer* server_;
  static PageHost* host_;
  static std::string served_;
  static std::uint32_t page_;
  static std::uint32_t sequence_;
};

WebPageDisplay* BrowserReferenceTest::display_ = nullptr;
peers::WebPageServer* BrowserReferenceTest::server_ = nullptr;
PageHost* BrowserReferenceTest::host_ = nullptr;
std::string BrowserReferenceTest::served_;
std::uint32_t BrowserReferenceTest::page_ = 0;
std::uint32_t BrowserReferenceTest::sequence_ = 0;

// Each page, laid out by WebKit once ready, as the browser lays it out:
// as tall, each marked block at the browser's place and as wide, each link
// the browser shows asking for its address at the browser's place of it.
TEST_P(BrowserReferenceTest, LaysOutAsTheBrowserDoes) {
  const BrowserFigures browser = readBrowserFigures(GetParam().folder).at(GetParam().name);
  ASSERT_TRUE(load(origin() + browser.address)) << browser.address;
  evaluate(fileText(TL_PAGE_FIGURES_SCRIPT));
  ASSERT_TRUE(waitUntilReady());
  std::istringstream lines(evaluate("pageFigures(false)"));
  BrowserFigures webkit = figuresOf(lines);

  EXPECT_NEAR(webkit.height, browser.height, heightTolerance(browser.height)) << "the page's height";
  for (const Named& mark : browser.marks) {
    const auto laid = std::find_if(webkit.marks.begin(), webkit.marks.end(),
                                   [&](const Named& candidate) { return candidate.name == mark.name; });
    ASSERT_NE(laid, webkit.marks.end()) << mark.name << " not laid out";
    expectPlacedAsTheBrowsers(laid->box, mark.box, mark.name);
  }
  // Each link the browser shows, the first of WebKit's with its words and
  // address not yet taken.
  for (const Named& link : browser.links) {
    const auto laid = std::find_if(webkit.links.begin(), webkit.links.end(), [&](const Named& candidate) {
      return candidate.name == link.name && candidate.value == link.value;
    });
    ASSERT_NE(laid, webkit.links.end()) << "\"" << link.name << "\" not laid out";
    expectPlacedAsTheBrowsers(laid->box, link.box, "\"" + link.name + "\"");
    checkTap(*laid);
    webkit.links.erase(laid);
  }
}

std::string caseName(const ::testing::TestParamInfo<PageCase>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(OrdinaryPages, BrowserReferenceTest, ::testing::ValuesIn(pagesIn(TL_ORDINARY_PAGES)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(FlexPages, BrowserReferenceTest, ::testing::ValuesIn(pagesIn(TL_FLEX_PAGES)), caseName);
INSTANTIATE_TEST_SUITE_P(ScriptPages, BrowserReferenceTest, ::testing::ValuesIn(pagesIn(TL_SCRIPT_PAGES)), caseName);

}  // namespace
}  // namespace services
