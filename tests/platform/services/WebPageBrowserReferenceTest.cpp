// Pages of the shapes real sites and the app's activity pages build (cards
// and framework layouts tens of elements deep, agreements, rankings, prize
// tables, FAQs, news, forms, lists, link cards, hidden parts, fixed bars,
// floats), loaded through the page program and held to what headless
// Chromium measured of the same pages at the same width with the engine's
// own faces (ordinary-pages/browser-figures.tsv, written by
// scripts/measure-web-pages): where each marked block lies and what is
// drawn there, which links are shown and where they take a tap.
// ordinary-pages/known-differences.tsv lists the checks a page does not
// pass yet, each with its reason; a listed check that passes fails too, so
// the list only shrinks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/platform/services/BrowserFigures.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace services {
namespace {

// The browser's viewport: a phone's width, at one device pixel a point,
// and its height (where a fixed element is placed).
constexpr double kPhoneWidth = 375;
constexpr double kPhoneHeight = 700;
// The view's height while marked blocks are scrolled to: a short view
// scrolls to nearly every block's top, the page's end limiting it least.
constexpr double kMarkViewHeight = 40;

// How near our figures stay to the browser's. Both draw the same faces, so
// what is left is rounding: the engine measures each word and each line's
// ascent and descent in whole points where the browser keeps fractions. A
// page's height may differ by a share of it, a block's top by a few points
// and a share of how far down it lies; its left and width by a point or
// two of rounding. Each stays below what one margin not collapsed (16
// points), one line lost or one block left out moves.
constexpr double kMostHeightPoints = 12;
constexpr double kMostHeightShare = 0.05;
constexpr double kMostTopPoints = 6;
constexpr double kMostTopShare = 0.03;
constexpr double kMostLeftPoints = 2;
constexpr double kMostWidthPoints = 4;
constexpr double kMostWidthShare = 0.03;
// A fragment scrolls to its element's own top, to within a point.
constexpr double kMostFragmentPoints = 1;
// A tap this far in from each corner of a block link's box.
constexpr double kCornerInset = 2;
// The view the page is first loaded in: taller than the browser's page by
// this share and these points, so the engine's page, a little taller or
// shorter, fits in it.
constexpr double kTallViewShare = 2;
constexpr double kTallViewPoints = 200;
// Where the page is scrolled to when its fixed elements are looked for.
constexpr double kFixedScroll = 300;

double heightTolerance(double browser) { return std::max(kMostHeightPoints, kMostHeightShare * browser); }
double topTolerance(double browser) { return kMostTopPoints + kMostTopShare * browser; }
double widthTolerance(double browser) { return kMostWidthPoints + kMostWidthShare * browser; }

std::string pagesFolder() { return TL_ORDINARY_PAGES; }

// The checks a page does not pass yet: page, then check, then the reason.
std::map<std::string, std::map<std::string, std::string>> readKnownDifferences() {
  std::map<std::string, std::map<std::string, std::string>> known;
  std::ifstream file(pagesFolder() + "/known-differences.tsv");
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() >= 3) known[f[0]][f[1]] = f[2];
  }
  return known;
}

// The pages in two halves, each a suite of its own, so the two run side by
// side.
std::vector<std::string> pageNames(int half) {
  std::vector<std::string> names;
  for (const auto& [name, figures] : readBrowserFigures(pagesFolder())) names.push_back(name);
  const auto middle = names.begin() + static_cast<std::ptrdiff_t>(names.size() / 2);
  return half == 0 ? std::vector<std::string>(names.begin(), middle) : std::vector<std::string>(middle, names.end());
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The pages a person looked at beside the browser's pictures of them.
const std::vector<std::string> kPicturedPages = {"card-33",         "framework-30",  "margins",       "tables-6",
                                                 "picture-gallery", "news-list",     "floats-images", "search-results",
                                                 "ranking-table",   "table-schedule"};

// Every check a page is held to, by the name known-differences.tsv uses.
const std::vector<std::string> kChecks = {"cut",   "height",      "top",     "left",  "width",   "fragment",
                                          "links", "block-links", "markers", "fixed", "pictures"};

// The texts of the link controls under `root` that a person reaches.
void collectLinkTexts(const uikit::UIViewPtr& root, std::set<std::string>& texts) {
  if (root->isHidden()) return;
  if (dynamic_cast<uikit::UIControl*>(root.get()) && !root->describedText().empty()) {
    texts.insert(root->describedText());
  }
  for (const auto& sub : root->subviews()) collectLinkTexts(sub, texts);
}

std::string describe(const Box& box) {
  std::ostringstream text;
  text << box.left << "," << box.top << " " << box.width << "x" << box.height;
  return text.str();
}

// What is inked within a part of a drawing, cut to the inked pixels' box.
struct Ink {
  std::vector<std::vector<bool>> rows;  // true where a pixel is inked
  double coverage = 0;                  // how dark its box is, from 0 (white) to 1 (black)
};
// A pixel darker than this (of 255) over a white page is ink.
constexpr int kInkThreshold = 96;

// How dark a pixel is over a white page, from 0 (white) to 1 (black), by
// its darkest channel (the engine's own drawings are transparent where the
// page draws nothing).
double darkness(std::uint32_t rgba) {
  const double alpha = (rgba & 0xff) / 255.0;
  double darkest = 1;
  for (const int shift : {24, 16, 8}) darkest = std::min(darkest, ((rgba >> shift) & 0xff) / 255.0);
  return alpha * (1 - darkest);
}

bool inked(std::uint32_t rgba) { return darkness(rgba) > kInkThreshold / 255.0; }

// The ink of `image` in the part `width` by `height` from `left`, `top`;
// with `unlike`, only the pixels that differ from its own count. None
// when nothing is inked there.
std::optional<Ink> inkIn(const uikit::UIImage& image, int left, int top, int width, int height,
                         const uikit::UIImage* unlike = nullptr) {
  const auto counts = [&](int x, int y) {
    const std::uint32_t pixel = image.pixelAt(left + x, top + y);
    return inked(pixel) && (!unlike || unlike->pixelAt(left + x, top + y) != pixel);
  };
  int minX = width, minY = height, maxX = -1, maxY = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!counts(x, y)) continue;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return std::nullopt;
  Ink ink;
  for (int y = minY; y <= maxY; ++y) {
    ink.rows.emplace_back();
    for (int x = minX; x <= maxX; ++x) {
      ink.rows.back().push_back(counts(x, y));
      if (counts(x, y)) ink.coverage += darkness(image.pixelAt(left + x, top + y));
    }
  }
  ink.coverage /= static_cast<double>((maxX - minX + 1) * (maxY - minY + 1));
  return ink;
}

// A marker reads as a text when at most this share of the text's inked
// pixels differ: the same text drawn a fraction of a pixel apart differs in
// some 15 % of them, another text in more than half.
constexpr double kMostMarkerMissShare = 0.3;

// The number litehtml gives a list item it does not count.
constexpr const char* kNumberOfNone = "0.";

// The pixels inked in one of `a` and `b` and not in the other, their top
// lefts put together at the offset (of a pixel or less) where fewest are.
int mismatchedPixels(const Ink& a, const Ink& b) {
  const auto at = [](const Ink& ink, int x, int y) {
    return y >= 0 && x >= 0 && y < static_cast<int>(ink.rows.size()) &&
           x < static_cast<int>(ink.rows[static_cast<std::size_t>(y)].size()) &&
           ink.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  };
  const int height = static_cast<int>(std::max(a.rows.size(), b.rows.size())) + 1;
  const int width = static_cast<int>(std::max(a.rows.front().size(), b.rows.front().size())) + 1;
  int fewest = std::numeric_limits<int>::max();
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int misses = 0;
      for (int y = -1; y <= height; ++y) {
        for (int x = -1; x <= width; ++x) misses += at(a, x, y) != at(b, x + dx, y + dy) ? 1 : 0;
      }
      fewest = std::min(fewest, misses);
    }
  }
  return fewest;
}

// How many pixels of `ink` are inked.
int inkedPixels(const Ink& ink) {
  int count = 0;
  for (const auto& row : ink.rows) count += static_cast<int>(std::count(row.begin(), row.end(), true));
  return count;
}

// Appended to a page, takes every list item's marker away.
constexpr const char* kNoMarkers = "<style>li { list-style-type: none !important; }</style>";

// Where a list item's marker is looked for: this far left of its box, one
// line high.
constexpr int kMarkerRoom = 40;
constexpr int kMarkerLineRoom = 20;

// The kinds of bullet: a filled disc, a hollow circle, a filled square.
enum class Bullet { None, Disc, Circle, Square };

Bullet bulletKind(const std::string& marker) {
  if (marker == "\u2022") return Bullet::Disc;
  if (marker == "\u25e6") return Bullet::Circle;
  if (marker == "\u25aa") return Bullet::Square;
  return Bullet::None;
}

// The shape ink makes, by how much of its box it covers: a square all of
// it, a disc about three quarters (pi / 4), a ring much less.
Bullet shapeOf(const Ink& ink) {
  constexpr double kMostRing = 0.6;
  constexpr double kLeastSquare = 0.9;
  if (ink.coverage < kMostRing) return Bullet::Circle;
  return ink.coverage >= kLeastSquare ? Bullet::Square : Bullet::Disc;
}

class BrowserReferenceTest : public WebViewFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    useWhiteView(kPhoneWidth);
    const std::filesystem::path pictures = pagesFolder() + "/pictures";
    if (std::filesystem::is_directory(pictures)) {
      for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        server_.setPage("/pictures/" + entry.path().filename().string(), {fileText(entry.path().string())});
      }
    }
  }

  // The view at the phone's width and `height`, its page view laid out to it.
  void resize(double height) {
    webView_->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, height));
    webView_->layoutIfNeeded();
  }

  // Records a difference of check `check`.
  void differs(const std::string& check, const std::string& what) { differences_[check].push_back(what); }

  // The page as the engine lays it out, in this process, for the boxes of
  // its elements.
  void checkMarks(const std::string& html, const BrowserFigures& browser) {
    WebPageLayout layout(html, at("localhost", "/"), nullptr);
    layout.layOut({kPhoneWidth, kPhoneHeight, 0, 0, 1});
    for (const Named& mark : browser.marks) {
      const std::optional<uikit::CGRect> box = layout.boxOf(mark.name);
      if (!box) {
        differs("top", mark.name + " not laid out");
        continue;
      }
      const std::string where = mark.name + " at " +
                                describe({box->minX(), box->minY(), box->size.width, box->size.height}) +
                                ", the browser's " + describe(mark.box);
      if (std::abs(box->minY() - mark.box.top) > topTolerance(mark.box.top)) differs("top", where);
      if (std::abs(box->minX() - mark.box.left) > kMostLeftPoints) differs("left", where);
      if (std::abs(box->size.width - mark.box.width) > widthTolerance(mark.box.width)) differs("width", where);
      engineTops_[mark.name] = box->minY();
    }
  }

  void checkFragments(const std::string& page, const BrowserFigures& browser, double height) {
    const auto scroller = webView_->scrollView();
    const double lowest = std::max(0.0, height - kMarkViewHeight);
    for (const Named& mark : browser.marks) {
      const auto top = engineTops_.find(mark.name);
      if (top == engineTops_.end()) continue;
      webView_->loadRequest(page + "#" + mark.name);
      foundation::RunLoop::main().runUntilIdle();
      const double expected = std::clamp(top->second, 0.0, lowest);
      if (std::abs(scroller->contentOffset().y - expected) > kMostFragmentPoints) {
        differs("fragment", mark.name + " scrolled to " + std::to_string(scroller->contentOffset().y) + ", its top " +
                                std::to_string(expected));
      }
    }
  }

  // Taps `point` of the web view: the address asked for, empty for none.
  std::string tapAt(uikit::CGPoint point) {
    const std::size_t asked = delegate_->asked.size();
    uikit::TouchDriver::tap(webView_, point);
    foundation::RunLoop::main().runUntilIdle();
    return delegate_->asked.size() > asked ? delegate_->asked.back().first : std::string();
  }

  // Every link the browser shows is listed over its drawn part and takes
  // a tap; no other link is listed.
  void checkLinks(const BrowserFigures& browser) {
    std::map<std::string, std::string> addresses;
    for (const std::string& text : browser.links) {
      const auto link = drawnLink(text);
      if (!link) {
        differs("links", "\"" + text + "\" not listed");
        continue;
      }
      const std::size_t asked = delegate_->asked.size();
      uikit::TouchDriver::tap(link);
      foundation::RunLoop::main().runUntilIdle();
      if (delegate_->asked.size() != asked + 1 ||
          delegate_->asked.back().second != UIWebViewNavigationType::LinkClicked) {
        differs("links", "\"" + text + "\" takes no tap");
        continue;
      }
      addresses[text] = delegate_->asked.back().first;
    }
    std::set<std::string> listed;
    collectLinkTexts(webView_, listed);
    for (const std::string& text : listed) {
      if (std::find(browser.links.begin(), browser.links.end(), text) == browser.links.end()) {
        differs("links", "\"" + text + "\" listed, which the browser does not show");
      }
    }
    // A block link's box is the browser's, where the engine placed the link
    // (the marks hold it to the browser's place): a tap in each corner of it
    // follows the link.
    for (const Named& block : browser.blockLinks) {
      const auto address = addresses.find(block.name);
      const auto link = viewShowing(webView_, block.name);
      if (address == addresses.end() || !link) continue;
      const uikit::CGPoint origin = link->convertPointToView({0, 0}, webView_.get());
      const Box& b = block.box;
      for (const uikit::CGPoint corner :
           {uikit::CGPoint{kCornerInset, kCornerInset}, uikit::CGPoint{b.width - kCornerInset, kCornerInset},
            uikit::CGPoint{kCornerInset, b.height - kCornerInset},
            uikit::CGPoint{b.width - kCornerInset, b.height - kCornerInset}}) {
        if (tapAt({origin.x + corner.x, origin.y + corner.y}) != address->second) {
          differs("block-links", "\"" + block.name + "\" takes no tap at " + std::to_string(corner.x) + "," +
                                     std::to_string(corner.y) + " of its box");
        }
      }
    }
  }

  // Each picture's pixels in its box: the page's drawn pixel at the box's
  // centre is the picture's own at its centre, once the picture has come.
  void checkPictures(const BrowserFigures& browser) {
    for (const Named& picture : browser.pictures) {
      const auto mark = std::find_if(browser.marks.begin(), browser.marks.end(),
                                     [&](const Named& m) { return m.name == picture.name; });
      const auto file = uikit::UIImage::imageWithContentsOfFile(pagesFolder() + "/" + picture.value);
      ASSERT_NE(file, nullptr) << picture.value;
      ASSERT_NE(mark, browser.marks.end()) << picture.name;
      const uikit::CGPoint centre = mark->box.centre();
      const std::uint32_t expected = file->pixelAt(file->pixelWidth() / 2, file->pixelHeight() / 2);
      std::uint32_t got = 0;
      supporttest::waitUntil([&] {
        got = colourAt(*webView_, static_cast<int>(centre.x), static_cast<int>(centre.y));
        return got == expected;
      });
      if (got != expected) differs("pictures", picture.name + " draws " + std::to_string(got));
    }
  }

  // Each marked list item's marker inks as its text (the browser's) drawn
  // alone by the engine: the same glyphs; a bullet, which the engine draws
  // as a shape, the same kind of shape. The marker is what the engine
  // draws left of the item that it does not draw once lists have no
  // markers (so a list's border or a picture there is no marker).
  void checkMarkers(const std::string& html, const BrowserFigures& browser, double height) {
    if (browser.markers.empty()) return;
    // What a marker may read: any of the page's, or a first number of none.
    std::vector<std::pair<std::string, double>> candidates;
    for (const Named& marker : browser.markers) {
      for (const std::string& text : {marker.value, std::string(kNumberOfNone)}) {
        if (!text.empty() && bulletKind(text) == Bullet::None) candidates.emplace_back(text, marker.box.height);
      }
    }
    const uikit::UIImagePtr page = drawnInProcess(html, height);
    const uikit::UIImagePtr unmarked = drawnInProcess(html + kNoMarkers, height);
    ASSERT_TRUE(page && unmarked);
    for (const Named& marker : browser.markers) {
      const auto mark = std::find_if(browser.marks.begin(), browser.marks.end(),
                                     [&](const Named& m) { return m.name == marker.name; });
      const auto top = engineTops_.find(marker.name);
      if (mark == browser.marks.end() || top == engineTops_.end()) continue;
      const int left = std::max(0, static_cast<int>(mark->box.left) - kMarkerRoom);
      const std::optional<Ink> got = inkIn(*page, left, static_cast<int>(top->second),
                                           static_cast<int>(mark->box.left) - left, kMarkerLineRoom, unmarked.get());
      const bool same = bulletKind(marker.value) != Bullet::None ? got && bulletKind(marker.value) == shapeOf(*got)
                                                                 : readMarker(got, candidates) == marker.value;
      if (!same) differs("markers", marker.name + " does not draw \"" + marker.value + "\"");
    }
  }

  // The text among `candidates` whose ink, drawn by the engine alone at
  // its size, is nearest to `ink`, and near (none: empty); the engine may
  // draw a marker a fraction of a pixel from where it draws the text alone,
  // so each is matched at the offset where it matches best.
  std::string readMarker(const std::optional<Ink>& ink, const std::vector<std::pair<std::string, double>>& candidates) {
    if (!ink) return {};
    std::string nearest;
    int fewest = std::numeric_limits<int>::max();
    for (const auto& [text, size] : candidates) {
      const std::optional<Ink> expected = markerInk(text, size);
      if (!expected) continue;
      const int misses = mismatchedPixels(*ink, *expected);
      if (misses <= kMostMarkerMissShare * inkedPixels(*expected) && misses < fewest) {
        fewest = misses;
        nearest = text;
      }
    }
    return nearest;
  }

  // The page laid out and drawn by the engine in this process, whole.
  uikit::UIImagePtr drawnInProcess(const std::string& html, double height) {
    WebPageLayout layout(html, at("localhost", "/"), nullptr);
    layout.layOut({kPhoneWidth, kPhoneHeight, 0, 0, 1});
    WebPageTile tile = layout.draw({kPhoneWidth, std::ceil(height), 0, 0, 1});
    if (tile.pixelWidth == 0) return nullptr;
    return std::make_shared<uikit::UIImage>(tile.pixelWidth, tile.pixelHeight, std::move(tile.rgba), 1);
  }

  // `text` drawn by the engine alone at `fontSize` pixels, as ink.
  std::optional<Ink> markerInk(const std::string& text, double fontSize) {
    if (text.empty()) return std::nullopt;
    const std::string style = "margin-left:4px;font-size:" + std::to_string(static_cast<int>(fontSize)) + "px";
    if (const auto kept = markerInks_.find(style + text); kept != markerInks_.end()) return kept->second;
    const uikit::UIImagePtr image =
        drawnInProcess("<body style='margin:0'><div style='" + style + "'>" + text + "</div></body>", kPhoneHeight);
    std::optional<Ink> ink;
    if (image) ink = inkIn(*image, 0, 0, image->pixelWidth(), image->pixelHeight());
    markerInks_[style + text] = ink;
    return ink;
  }

  // Each marked fixed element stays where the browser places it in the
  // viewport once the page is scrolled: its colour at its centre.
  // A fixed element is placed in the viewport the page is loaded in: here
  // the browser's.
  void checkFixed(const std::string& page, const BrowserFigures& browser, double height) {
    if (browser.fixed.empty()) return;
    resize(kPhoneHeight);
    waitForLoad([&] { webView_->loadRequest(page); });
    const double scroll = std::max(0.0, std::min(kFixedScroll, height - kPhoneHeight));
    webView_->scrollView()->setContentOffset({0, scroll});
    for (const Named& fixed : browser.fixed) {
      const uikit::CGPoint centre = fixed.box.centre();
      const std::uint32_t expected = (std::stoul(fixed.value.substr(1), nullptr, 16) << 8) | 0xffu;
      std::uint32_t colour = 0;
      // The part scrolled to comes from the page process: until it does,
      // the part drawn before shows.
      supporttest::waitUntil([&] {
        colour = colourAt(*webView_, static_cast<int>(centre.x), static_cast<int>(centre.y));
        return colour == expected;
      });
      if (colour != expected) {
        differs("fixed", fixed.name + " scrolled by " + std::to_string(scroll) + " draws " + std::to_string(colour));
      }
    }
  }

  std::map<std::string, std::vector<std::string>> differences_;
  std::map<std::string, double> engineTops_;
  std::map<std::string, std::optional<Ink>> markerInks_;
};

// Each page, drawn by the page program at a phone's width, as the browser
// lays it out and draws it: whole (no notice of a part cut), as tall, its
// marked blocks where the browser places them and reached by their
// fragments, every link the browser shows (and no other) listed over its
// drawn part and taking a tap, a block link in each corner of its box,
// each list marker's text, each picture's pixels and each fixed bar in
// its place after a scroll. The checks known-differences.tsv lists for it
// must differ; every other must hold.
TEST_P(BrowserReferenceTest, LaysOutAsTheBrowserDoes) {
  const std::string name = GetParam();
  const BrowserFigures browser = readBrowserFigures(pagesFolder()).at(name);
  const std::string path = "/" + name + ".html";
  const std::string html = fileText(pagesFolder() + path);
  const std::string page = at("localhost", path);
  server_.setPage(path, {html});
  // A view high enough for the whole page draws it in one part: no link is
  // cut where a part ended, no part drawn before shows in place of one.
  resize(std::ceil(kTallViewShare * browser.height + kTallViewPoints));
  waitForLoad([&] { webView_->loadRequest(page); });
  ASSERT_EQ(delegate_->finished, 1);
  if (viewShowing(webView_, WebPageView::kCutNotice)) differs("cut", "the page says a part was cut");
  const double height = webView_->scrollView()->contentSize().height;
  if (std::abs(height - browser.height) > heightTolerance(browser.height)) {
    differs("height", std::to_string(height) + " high, the browser's " + std::to_string(browser.height));
  }
  checkMarks(html, browser);

  delegate_->refuseHost = "localhost";
  checkLinks(browser);
  checkPictures(browser);
  checkMarkers(html, browser, height);
  if (std::find(kPicturedPages.begin(), kPicturedPages.end(), name) != kPicturedPages.end()) {
    resize(std::ceil(height));
    EXPECT_TRUE(screens::matchesReference(*webView_, "webpage-" + name, 1));
  }
  delegate_->refuseHost.clear();
  resize(kMarkViewHeight);
  checkFragments(page, browser, height);
  checkFixed(page, browser, height);

  const std::map<std::string, std::string> known = readKnownDifferences()[name];
  for (const std::string& check : kChecks) {
    const auto listed = known.find(check);
    const auto found = differences_.find(check);
    if (listed != known.end()) {
      EXPECT_NE(found, differences_.end())
          << check << " now holds (it was listed: " << listed->second << "): remove it from known-differences.tsv";
      continue;
    }
    if (found == differences_.end()) continue;
    std::string all;
    for (const std::string& what : found->second) all += "\n  " + what;
    ADD_FAILURE() << check << " differs from the browser's:" << all;
  }
  for (const auto& [check, reason] : known) {
    EXPECT_NE(std::find(kChecks.begin(), kChecks.end(), check), kChecks.end()) << "no check named " << check;
  }
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(OrdinaryPages, BrowserReferenceTest, ::testing::ValuesIn(pageNames(0)), caseName);
INSTANTIATE_TEST_SUITE_P(MoreOrdinaryPages, BrowserReferenceTest, ::testing::ValuesIn(pageNames(1)), caseName);

}  // namespace
}  // namespace services
