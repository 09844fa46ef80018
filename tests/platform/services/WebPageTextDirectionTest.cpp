// Right-to-left and mixed text in web pages, drawn by the real page
// program: a paragraph starts on its direction's side, each line shows its
// pieces in the order the toolkit's text shows the same string, and a tap
// on a right-to-left link opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace services {
namespace {

constexpr double kWidth = 320;
// Wide enough for each string on one line.
constexpr double kWideWidth = 720;
constexpr double kHeight = 120;
constexpr double kFontSize = 20;
// Pixels drawn a point, so thin marks (a colon, a comma) have pixels of their colour alone.
constexpr double kScale = 3;

// Mixed strings a reader meets, cut into the pieces whose order they check
// (a space is a piece that draws nothing).
const std::vector<std::string> kHebrew = {"עברית", ":",       " ", "שלום", " ", "וברוכים", " ",     "הבאים", ",",
                                          " ",     "ירושלים", " ", "2024", " ", "(",       "בדיקה", ")",     "!"};
const std::vector<std::string> kArabic = {"العربية", ":", " ", "مرحبا",   " ", "بكم",  " ", "في", " ",     "دليل", " ",
                                          "للسفر",   "،", " ", "القاهرة", " ", "2024", " ", "(",  "تجربة", ")",    "!"};
const std::vector<std::string> kHeading = {"ท้ายหน้า", " ", "—", " ", "النهاية", " ", "—", " ", "סוף"};

// Lines of several scripts, cut into their words and spaces; and a Latin
// line to measure them by.
struct MixedLine {
  const char* name;
  std::vector<std::string> pieces;
};
const MixedLine kMixedLines[] = {
    {"hebrew-then-arabic", {"שלום", " ", "مرحبا"}},
    {"arabic-then-hebrew", {"مرحبا", " ", "שלום"}},
    {"thai-arabic-hebrew", {"สวัสดี", " ", "مرحبا", " ", "שלום"}},
    {"persian-with-digits", {"سلام", " ", "۱۲۳", " ", "دنیا", " ", "2024"}},
    {"arabic-with-emoji", {"مرحبا", " ", "😀", " ", "بكم"}},
    {"latin", {"Hello", " ", "wide", " ", "world"}},
};
// How alike a label's and a page's drawings of one line must be: a Latin
// line reaches 0.88 (the page spaces its words by litehtml's rules).
constexpr double kLeastProfileCorrelation = 0.75;
// Columns a drawing's inked width is averaged into before comparing.
constexpr int kProfileColumns = 96;

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// Colours far apart, one for each inked piece of a string.
constexpr std::uint32_t kPalette[] = {0xe6194b, 0x3cb44b, 0x4363d8, 0xf58231, 0x911eb4, 0x42d4f4, 0xf032e6,
                                      0x9a6324, 0x800000, 0x469990, 0x000075, 0x808000, 0xff8080, 0x008000};

// The colour of the piece at `index`: the pieces before it that draw
// something each took one.
std::uint32_t colourOf(const std::vector<std::string>& pieces, std::size_t index) {
  const auto inkedBefore = std::count_if(pieces.begin(), pieces.begin() + static_cast<long>(index),
                                         [](const std::string& piece) { return piece != " "; });
  return kPalette[static_cast<std::size_t>(inkedBefore) % std::size(kPalette)];
}

std::string cssColour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
  return text;
}

// The pieces that draw something, by index.
std::vector<std::size_t> inkedPieces(const std::vector<std::string>& pieces) {
  std::vector<std::size_t> inked;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] != " ") inked.push_back(i);
  }
  return inked;
}

// The inked pieces as the toolkit draws the string on one line, left to right.
std::vector<std::size_t> toolkitOrder(const std::vector<std::string>& pieces) {
  const uikit::NSAttributedString text(joined(pieces), {uikit::UIFont::systemFontOfSize(kFontSize)});
  const uikit::TextLayout layout(text, uikit::TextLayout::kUnbounded);
  std::map<std::size_t, std::pair<double, int>> sums;  // x sum and count of each piece's clusters
  std::vector<std::size_t> starts;                     // UTF-16 start of each piece
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    starts.push_back(at);
    at += foundation::UTF16::length(piece);
  }
  for (const uikit::LineCluster& cluster : layout.lines().at(0).clusters) {
    const std::size_t piece = std::upper_bound(starts.begin(), starts.end(), cluster.index) - starts.begin() - 1;
    sums[piece].first += cluster.x + cluster.advance / 2;
    sums[piece].second += 1;
  }
  std::vector<std::size_t> order = inkedPieces(pieces);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sums[a].first / sums[a].second < sums[b].first / sums[b].second;
  });
  return order;
}

// The inked pieces as `image` shows them, left to right, by the middle of
// the pixels wholly of each one's colour; a piece with none comes last.
std::vector<std::size_t> drawnOrder(const uikit::UIImage& image, const std::vector<std::string>& pieces) {
  const std::vector<std::size_t> inked = inkedPieces(pieces);
  std::map<std::uint32_t, std::size_t> pieceOf;  // by opaque RGBA colour
  for (const std::size_t piece : inked) pieceOf[colourOf(pieces, piece) << 8 | 0xff] = piece;
  std::map<std::size_t, std::pair<double, int>> sums;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const auto found = pieceOf.find(image.pixelAt(x, y));
      if (found == pieceOf.end()) continue;
      sums[found->second].first += x;
      sums[found->second].second += 1;
    }
  }
  std::vector<std::size_t> order = inked;
  const auto middle = [&](std::size_t piece) {
    return sums[piece].second > 0 ? sums[piece].first / sums[piece].second : 1e9;
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return middle(a) < middle(b); });
  return order;
}

// The rightmost column of `image` with a pixel other than white, or -1.
int rightmostInk(const uikit::UIImage& image) {
  for (int x = image.pixelWidth() - 1; x >= 0; --x) {
    for (int y = 0; y < image.pixelHeight(); ++y) {
      if (image.pixelAt(x, y) != 0xffffffffu) return x;
    }
  }
  return -1;
}

// How much ink each column of `image` holds, across its inked columns
// only, averaged into kProfileColumns.
std::vector<double> columnProfile(const uikit::UIImage& image) {
  std::vector<double> ink(static_cast<std::size_t>(image.pixelWidth()), 0);
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const std::uint32_t rgba = image.pixelAt(x, y);
      ink[static_cast<std::size_t>(x)] += 765.0 - ((rgba >> 24) & 0xff) - ((rgba >> 16) & 0xff) - ((rgba >> 8) & 0xff);
    }
  }
  const auto first = std::find_if(ink.begin(), ink.end(), [](double v) { return v > 0; });
  const auto last = std::find_if(ink.rbegin(), ink.rend(), [](double v) { return v > 0; }).base();
  std::vector<double> profile(kProfileColumns, 0);
  const auto width = static_cast<double>(last - first);
  for (auto column = first; column < last; ++column) {
    const auto bin = static_cast<std::size_t>(static_cast<double>(column - first) / width * kProfileColumns);
    profile[std::min(bin, profile.size() - 1)] += *column;
  }
  return profile;
}

// The Pearson correlation of two profiles.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const auto n = static_cast<double>(a.size());
  double meanA = 0;
  double meanB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    meanA += a[i] / n;
    meanB += b[i] / n;
  }
  double ab = 0;
  double aa = 0;
  double bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// `text` with each letter but a space written as a character reference.
std::string characterReferences(const std::string& text) {
  std::string written;
  for (const char32_t point : foundation::UTF8::codePoints(text)) {
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(point));
    written += point == U' ' ? std::string(" ") : std::string(reference);
  }
  return written;
}

// The pieces drawn in colours of their own (an emoji keeps its picture's).
std::vector<std::size_t> colouredOnly(std::vector<std::size_t> order, const std::vector<std::string>& pieces) {
  order.erase(std::remove_if(order.begin(), order.end(), [&](std::size_t piece) { return pieces[piece] == "😀"; }),
              order.end());
  return order;
}

class WebPageTextDirectionTest : public WebViewFixture {
 protected:
  // Shows `body` in a web view `width` wide, drawn by the page program.
  void show(const std::string& path, const std::string& body, double width = kWidth) {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    useView(settings, width);
    webView_->setFrame(uikit::CGRectMake(0, 0, width, kHeight));
    // Opaque, so the pictures compare colours, not the rounding of faint edges.
    webView_->setBackgroundColor(uikit::UIColor::whiteColor());
    server_.setPage(path, {"<title>" + path + "</title><body style='margin:4px;font-size:" +
                           std::to_string(static_cast<int>(kFontSize)) + "px'>" + body + "</body>"});
    waitForLoad([&] { webView_->loadRequest(at("localhost", path)); });
    ASSERT_EQ(webView_->pageTitle(), path);
    ASSERT_GT(webView_->pageProcessId(), 0);
  }
};

// A Hebrew and an Arabic paragraph and a mixed heading, each piece in a colour of its
// own, show their pieces in the order the toolkit's text shows the same
// string on one line; the right-to-left paragraphs start at the right.
TEST_F(WebPageTextDirectionTest, EachLineShowsItsPiecesInTheOrderTheToolkitShowsThem) {
  struct Case {
    const char* name;
    const std::vector<std::string>* pieces;
    const char* open;
    const char* close;
    bool referenced = false;  // each letter written as a character reference
  };
  // The mixed heading's right-to-left letters written as references only:
  // the page is ordered for the letters it holds, not for its markup's bytes.
  const Case cases[] = {{"hebrew", &kHebrew, "<p dir='rtl' style='margin:0'>", "</p>"},
                        {"arabic", &kArabic, "<p dir='rtl' style='margin:0'>", "</p>"},
                        {"heading", &kHeading, "<h3 style='margin:0;font-size:1em'>", "</h3>"},
                        {"heading-referenced", &kHeading, "<h3 style='margin:0;font-size:1em'>", "</h3>", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string coloured;
    for (std::size_t i = 0; i < c.pieces->size(); ++i) {
      const std::string piece = c.referenced ? characterReferences((*c.pieces)[i]) : (*c.pieces)[i];
      coloured +=
          piece == " " ? piece : "<span style='color:" + cssColour(colourOf(*c.pieces, i)) + "'>" + piece + "</span>";
    }
    show(std::string("/") + c.name, c.open + coloured + c.close, kWideWidth);
    const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawnOrder(*drawn, *c.pieces), toolkitOrder(*c.pieces));
  }
  for (const std::vector<std::string>* pieces : {&kHebrew, &kArabic}) {
    show("/right", "<p dir='rtl' style='margin:0'>" + joined(*pieces) + "</p>");
    const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, 1);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(rightmostInk(*drawn), kWidth - 4 - 3) << "a right-to-left paragraph starts at the right";
  }
}

// Each mixed line, drawn by a label and by a page, shows its words in the
// same order, each in its script's joined forms: the two drawings' column
// profiles are alike.
TEST_F(WebPageTextDirectionTest, ALabelAndAPageDrawEachMixedLineAlike) {
  for (const MixedLine& line : kMixedLines) {
    SCOPED_TRACE(line.name);
    std::string coloured;
    for (std::size_t i = 0; i < line.pieces.size(); ++i) {
      const std::string& piece = line.pieces[i];
      coloured += piece == " " ? piece
                               : "<span style='color:" + cssColour(colourOf(line.pieces, i)) + "'>" + piece + "</span>";
    }
    show(std::string("/order-") + line.name, "<p dir='auto' style='margin:0'>" + coloured + "</p>", kWideWidth);
    const uikit::UIImagePtr ordered = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(colouredOnly(drawnOrder(*ordered, line.pieces), line.pieces),
              colouredOnly(toolkitOrder(line.pieces), line.pieces));

    show(std::string("/profile-") + line.name, "<p dir='auto' style='margin:0'>" + joined(line.pieces) + "</p>",
         kWideWidth);
    const uikit::UIImagePtr page = uikit::renderToImage(*webView_, kScale);
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 0, kWideWidth, kHeight));
    label->setBackgroundColor(uikit::UIColor::whiteColor());
    label->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
    label->setText(joined(line.pieces));
    const uikit::UIImagePtr drawn = uikit::renderToImage(*label, kScale);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(drawn, nullptr);
    const double alike = correlation(columnProfile(*page), columnProfile(*drawn));
    std::printf("%s: a label's and a page's column profiles correlate at %.3f\n", line.name, alike);
    EXPECT_GE(alike, kLeastProfileCorrelation);
  }
}

// The run of direction controls that broke the bidirectional library, and
// random runs up to 10,000 controls, as pages: each is laid out and drawn
// by the page process it was loaded in.
TEST_F(WebPageTextDirectionTest, AnyRunOfDirectionControlsDrawsInAPage) {
  constexpr int kRuns = 6;
  constexpr std::size_t kLongest = 10000;
  std::mt19937 random(11);
  std::vector<std::vector<char32_t>> runs = {uikittest::crashSequence()};
  for (int r = 0; r < kRuns; ++r) runs.push_back(uikittest::randomControls(random, 1 + random() % kLongest));
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(r);
    show("/controls-" + std::to_string(r), "<p>x" + uikittest::utf8(runs[r]) + "שלום</p><p dir='rtl'>" +
                                              uikittest::utf8(runs[r]) + "</p>");
    const pid_t process = webView_->pageProcessId();
    EXPECT_NE(uikit::renderToImage(*webView_, 1), nullptr);
    EXPECT_EQ(webView_->pageProcessId(), process);
    EXPECT_TRUE(delegate_->failures.empty());
  }
}

// An inline element that names its own direction is kept apart from its
// line: a number after a right-to-left name stays after it, not drawn
// into it.
TEST_F(WebPageTextDirectionTest, AnInlineElementWithItsOwnDirectionIsKeptApartInItsLine) {
  const std::vector<std::string> pieces = {"שלום", " ", "5", " ", "ab"};
  const auto span = [&](std::size_t i, const char* dir) {
    return std::string("<span ") + dir + "style='color:" + cssColour(colourOf(pieces, i)) + "'>" + pieces[i] +
           "</span>";
  };
  show("/isolated", "<p style='margin:0'>" + span(0, "dir='rtl' ") + " " + span(2, "") + " " + span(4, "") + "</p>",
       kWideWidth);
  const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, kScale);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawnOrder(*drawn, pieces), (std::vector<std::size_t>{0, 2, 4}));
  // Without a direction of its own the name and the number run together.
  show("/joined", "<p style='margin:0'>" + span(0, "") + " " + span(2, "") + " " + span(4, "") + "</p>", kWideWidth);
  const uikit::UIImagePtr together = uikit::renderToImage(*webView_, kScale);
  ASSERT_NE(together, nullptr);
  EXPECT_EQ(drawnOrder(*together, pieces), (std::vector<std::size_t>{2, 0, 4}));
}

// A paragraph's direction comes from its own dir or CSS direction, an
// ancestor's, or its first strong letter, and its lines start on that
// side; text-align start and end follow it, left and right do not.
TEST(WebPageTextDirectionLayoutTest, AParagraphStartsOnTheSideItsDirectionGives) {
  enum Side { Left, Centre, Right };
  const std::pair<const char*, Side> cases[] = {
      {"<p><a href='/x'>abc</a></p>", Left},
      {"<p dir='rtl'><a href='/x'>abc</a></p>", Right},
      {"<div dir='RTL'><p><a href='/x'>abc</a></p></div>", Right},
      {"<p style='direction:rtl'><a href='/x'>abc</a></p>", Right},
      {"<p dir='ltr' style='direction:rtl'><a href='/x'>abc</a></p>", Right},
      {"<div dir='rtl'><p dir='ltr'><a href='/x'>abc</a></p></div>", Left},
      {"<p dir='auto'><a href='/x'>שלום</a> abc</p>", Right},
      {"<p dir='auto'><a href='/x'>abc</a> שלום</p>", Left},
      {"<p dir='rtl' style='text-align:end'><a href='/x'>abc</a></p>", Left},
      {"<p style='text-align:end'><a href='/x'>abc</a></p>", Right},
      {"<div dir='rtl' style='text-align:start'><p dir='ltr'><a href='/x'>abc</a></p></div>", Left},
      {"<p dir='rtl' style='text-align:left'><a href='/x'>abc</a></p>", Left},
      {"<div style='text-align:center'><p dir='rtl'><a href='/x'>abc</a></p></div>", Centre},
  };
  constexpr double kMargin = 8;
  for (const auto& [html, side] : cases) {
    WebPageLayout layout(std::string("<body style='margin:8px'>") + html + "</body>", "https://a.test/",
                         [](const std::string&) {});
    layout.layOut({kWidth, kHeight, 0, 0, 1}, true);
    const std::vector<WebPageLink> links = layout.links();
    ASSERT_EQ(links.size(), 1u) << html;
    const uikit::CGRect row = links[0].rows.at(0);
    const Side drawn = row.minX() <= kMargin ? Left : row.maxX() >= kWidth - kMargin - 1 ? Right : Centre;
    EXPECT_EQ(drawn, side) << html;
  }
}

// The reference pictures: those paragraphs and the heading as written, a
// right-to-left link, a paragraph of mixed text that wraps, each line in
// the order a reader reads it, and Hebrew, Arabic and Thai on one line.
TEST_F(WebPageTextDirectionTest, RightToLeftAndMixedPagesMatchTheirReferencePictures) {
  const std::pair<const char*, std::string> pages[] = {
      {"webpage-bidi-hebrew", "<p dir='rtl' style='margin:0'>" + joined(kHebrew) + "</p>"},
      {"webpage-bidi-arabic", "<p dir='rtl' style='margin:0'>" + joined(kArabic) + "</p>"},
      {"webpage-bidi-heading", "<h3 style='margin:0;font-size:1em'>" + joined(kHeading) + "</h3>"},
      {"webpage-bidi-link", "<p dir='rtl' style='margin:0'>קישור: <a href='/next'>לדף הבית (ראשי)</a> ועוד</p>"},
      {"webpage-bidi-wrap", "<p style='margin:0'>Hello שלום עולם, the road to القدس (2024) ends here.</p>"},
      {"webpage-bidi-mixed-scripts", "<p dir='auto' style='margin:0'>שלום مرحبا สวัสดี</p>"},
  };
  for (const auto& [name, body] : pages) {
    SCOPED_TRACE(name);
    show(std::string("/") + name, body);
    EXPECT_TRUE(screens::matchesReference(*webView_, name));
  }
}

// A right-to-left link is drawn where its line puts it, and a tap there
// opens its address.
TEST_F(WebPageTextDirectionTest, ATapOnARightToLeftLinkOpensIt) {
  server_.setPage("/next", {"<title>next</title>"});
  // Laid out left to right, the link would stand left of the middle.
  show("/link",
       "<p dir='rtl' style='margin:0;font-size:14px'>קישור: <a href='/next'>לדף</a> ועוד מילים רבות כאן בסוף</p>");
  const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, 1);
  ASSERT_NE(drawn, nullptr);
  // The middle of the link's colour (litehtml's link blue, #0645ad).
  constexpr std::uint32_t kLinkBlue = 0x0645adffu;
  double sumX = 0;
  double sumY = 0;
  int count = 0;
  for (int y = 0; y < drawn->pixelHeight(); ++y) {
    for (int x = 0; x < drawn->pixelWidth(); ++x) {
      if (drawn->pixelAt(x, y) != kLinkBlue) continue;
      sumX += x;
      sumY += y;
      ++count;
    }
  }
  ASSERT_GT(count, 0);
  const uikit::CGPoint link{sumX / count, sumY / count};
  EXPECT_GT(link.x, kWidth * 2 / 3) << "the link comes second from the right";
  waitForLoad([&] { ASSERT_TRUE(uikit::TouchDriver::tap(webView_, link)); });
  EXPECT_EQ(delegate_->asked.back(), std::make_pair(at("localhost", "/next"), UIWebViewNavigationType::LinkClicked));
  EXPECT_EQ(webView_->pageTitle(), "next");
}

}  // namespace
}  // namespace services
