// Right-to-left and mixed text in web pages, drawn by the real page
// program: a paragraph starts on its direction's side, each line shows its
// pieces in the order the toolkit's text shows the same string, a line
// with overrides, marks, embeddings or a <bdo> shows as the algorithm
// shows it, no word drawn over another, and a tap on a right-to-left link
// opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/platform/uikit/golden/InkProfile.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace services {
namespace {

using screens::columnProfile;
using screens::correlation;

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

// Lines whose order explicit controls or marks set, cut into their words
// (each with the controls that stand at its sides) and spaces, in a
// paragraph that runs left to right. A Latin line is drawn as the line the
// algorithm gives (its characters in the order they show, drawn left to
// right); one of Hebrew or Arabic, whose reversed letters would not join
// or read again, as the toolkit's label draws the same text. A line that
// breaks does so before piece `secondLine`.
enum class Reference { AlgorithmLine, Label };
struct ControlledLine {
  const char* name;
  std::vector<std::string> pieces;
  Reference reference;
  std::size_t secondLine = 0;  // 0: one line
};
std::string controls(const std::vector<char32_t>& points) { return uikittest::utf8(points); }
using uikittest::kLRE, uikittest::kLRM, uikittest::kLRO, uikittest::kPDF, uikittest::kRLE, uikittest::kRLO;
const ControlledLine kControlledLines[] = {
    {"override-open", {"A3", " ", controls({kRLO}) + "short", " ", "words", " ", "here"}, Reference::AlgorithmLine},
    {"override-closed",
     {"A7", " ", controls({kRLO}) + "abc", " ", "def" + controls({kPDF}), " ", "after", " ", "PDF"},
     Reference::AlgorithmLine},
    {"override-nested",
     {"x", " ", controls({kRLO}) + "ab", " ", controls({kLRO}) + "cd", " ", "ef" + controls({kPDF}), " ",
      "gh" + controls({kPDF}), " ", "end"},
     Reference::AlgorithmLine},
    {"override-across-a-break",
     {"A3", " ", controls({kRLO}) + "abcd", " ", "efgh", " ", "ijkl", " ", "mnop", " ", "qrst"},
     Reference::AlgorithmLine,
     6},
    {"override-over-hebrew", {"ab", " ", controls({kRLO}) + "שלום", " ", "עולם"}, Reference::Label},
    {"override-over-arabic-digits",
     {"ab", " ", controls({kRLO}) + "مرحبا", " ", "123" + controls({kPDF})},
     Reference::Label},
    {"left-to-right-override-over-hebrew",
     {controls({kLRO}) + "שלום", " ", "עולם", " ", "טוב" + controls({kPDF})},
     Reference::Label},
    {"left-to-right-override-over-arabic", {controls({kLRO}) + "مرحبا", " ", "بكم"}, Reference::Label},
    {"hebrew-after-a-mark", {controls({kLRM}) + "שלום", " ", "עולם", " ", "טוב"}, Reference::Label},
    {"hebrew-in-an-embedding", {controls({kRLE}) + "שלום", " ", "עולם" + controls({kPDF})}, Reference::Label},
    {"hebrew-after-controls",
     {controls({kLRE, kPDF, kLRE, kPDF, kLRM, kLRE, kPDF, kLRM}) + "שלום", " ", "עולם", " ", "טוב"},
     Reference::Label},
    {"hebrew-after-375-controls",
     {controls(uikittest::crashSequence()) + "שלום", " ", "עולם", " ", "טוב"},
     Reference::Label},
    {"hebrew-after-arabic", {"مرحبا", " ", "بكم", " ", "שלום", " ", "עולם"}, Reference::Label},
};
// How alike a page's line with controls and the algorithm's line, drawn
// by a page too, are; with a label, kLeastProfileCorrelation.
constexpr double kLeastAlgorithmLineCorrelation = 0.9;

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

// `pieces` as markup, each inked piece in a span of its colour.
std::string coloured(const std::vector<std::string>& pieces) {
  std::string markup;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    markup += pieces[i] == " " ? pieces[i]
                               : "<span style='color:" + cssColour(colourOf(pieces, i)) + "'>" + pieces[i] + "</span>";
  }
  return markup;
}

// The width of the paragraph that shows `line`: as wide as the room when
// it takes one line, else breaking it in the middle of the piece at its
// second line's start.
int widthOf(const ControlledLine& line) {
  if (line.secondLine == 0) return static_cast<int>(kWideWidth);
  const uikit::UIFontPtr font = uikit::UIFont::systemFontOfSize(kFontSize);
  double width = font->advanceOfText(line.pieces[line.secondLine]) / 2;
  for (std::size_t i = 0; i < line.secondLine; ++i) width += std::ceil(font->advanceOfText(line.pieces[i]));
  return static_cast<int>(width);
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

// The bands of rows of `image` holding ink, top to bottom, as [top, bottom).
std::vector<std::pair<int, int>> inkedBands(const uikit::UIImage& image) {
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    bool inked = false;
    for (int x = 0; x < image.pixelWidth() && !inked; ++x) inked = image.pixelAt(x, y) != 0xffffffffu;
    if (inked && !inBand) bands.emplace_back(y, image.pixelHeight());
    if (!inked && inBand) bands.back().second = y;
    inBand = inked;
  }
  return bands;
}

// The box of the pixels wholly of each inked piece's colour in `image`.
struct InkBox {
  int left = 0;
  int top = 0;
  int right = -1;  // inclusive; right < left when the piece shows none
  int bottom = -1;
  bool meets(const InkBox& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
};
std::map<std::size_t, InkBox> inkBoxes(const uikit::UIImage& image, const std::vector<std::string>& pieces) {
  std::map<std::uint32_t, std::size_t> pieceOf;  // by opaque RGBA colour
  std::map<std::size_t, InkBox> boxes;
  for (const std::size_t piece : inkedPieces(pieces)) {
    pieceOf[colourOf(pieces, piece) << 8 | 0xff] = piece;
    boxes[piece] = {image.pixelWidth(), image.pixelHeight(), -1, -1};
  }
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const auto found = pieceOf.find(image.pixelAt(x, y));
      if (found == pieceOf.end()) continue;
      InkBox& box = boxes[found->second];
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return boxes;
}

// The lines the bidirectional algorithm shows for `line` in a paragraph
// running left to right: each line's characters in the order they show,
// its explicit controls left out and the spaces that end it dropped (rule
// L1 puts them at its end, where a page drops them).
std::vector<std::string> algorithmLines(const ControlledLine& line) {
  const std::vector<char32_t> points = foundation::UTF8::codePoints(joined(line.pieces));
  const std::vector<uint8_t> levels = uikit::bidiParagraph(points, uikit::BidiDirection::LeftToRight).levels;
  const std::vector<std::string> first(line.pieces.begin(), line.pieces.begin() + static_cast<long>(line.secondLine));
  const std::size_t split = line.secondLine == 0 ? points.size() : foundation::UTF8::codePoints(joined(first)).size();
  std::vector<std::string> lines;
  for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, split}, {split, points.size()}}) {
    if (from == to) continue;
    std::size_t end = to;
    while (end > from && points[end - 1] == U' ') --end;
    const std::vector<uint8_t> lineLevels(levels.begin() + static_cast<long>(from),
                                          levels.begin() + static_cast<long>(end));
    std::string shown;
    for (const std::size_t i : uikit::bidiVisualOrder(lineLevels)) {
      const char32_t c = points[from + i];
      if (std::find(std::begin(uikittest::kControls), std::end(uikittest::kControls), c) ==
          std::end(uikittest::kControls)) {
        foundation::UTF8::append(shown, c);
      }
    }
    lines.push_back(shown);
  }
  return lines;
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

  // A label showing `text` on one line, as the page's text is set.
  static uikit::UIViewPtr labelOf(const std::string& text) {
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 0, kWideWidth, kHeight));
    label->setBackgroundColor(uikit::UIColor::whiteColor());
    label->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
    label->setText(text);
    return label;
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
    std::vector<std::string> pieces = *c.pieces;
    if (c.referenced) std::transform(pieces.begin(), pieces.end(), pieces.begin(), characterReferences);
    show(std::string("/") + c.name, c.open + coloured(pieces) + c.close, kWideWidth);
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
    show(std::string("/order-") + line.name, "<p dir='auto' style='margin:0'>" + coloured(line.pieces) + "</p>",
         kWideWidth);
    const uikit::UIImagePtr ordered = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(colouredOnly(drawnOrder(*ordered, line.pieces), line.pieces),
              colouredOnly(toolkitOrder(line.pieces), line.pieces));

    show(std::string("/profile-") + line.name, "<p dir='auto' style='margin:0'>" + joined(line.pieces) + "</p>",
         kWideWidth);
    const uikit::UIImagePtr page = uikit::renderToImage(*webView_, kScale);
    const uikit::UIImagePtr drawn = uikit::renderToImage(*labelOf(joined(line.pieces)), kScale);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(drawn, nullptr);
    const double alike = correlation(columnProfile(*page), columnProfile(*drawn));
    std::printf("%s: a label's and a page's column profiles correlate at %.3f\n", line.name, alike);
    EXPECT_GE(alike, kLeastProfileCorrelation);
  }
}

// Each line with explicit controls or marks, drawn by a page, shows as the
// line the algorithm gives or as a label draws it: an override's run has
// every character reversed, in each line it breaks into, and a
// right-to-left run in a left-to-right paragraph shows its words in their
// visual order. Each line of the drawings is compared by its column profile.
TEST_F(WebPageTextDirectionTest, EachLineWithControlsDrawsAsTheAlgorithmShowsIt) {
  // The algorithm's lines, as a reader of the first two sees them.
  ASSERT_EQ(algorithmLines(kControlledLines[0]), std::vector<std::string>{"A3 ereh sdrow trohs"});
  ASSERT_EQ(algorithmLines(kControlledLines[1]), std::vector<std::string>{"A7 fed cba after PDF"});
  for (const ControlledLine& line : kControlledLines) {
    SCOPED_TRACE(line.name);
    const std::string paragraph = "<p style='margin:0;width:" + std::to_string(widthOf(line)) + "px'>";
    show(std::string("/controlled-") + line.name, paragraph + joined(line.pieces) + "</p>", kWideWidth);
    const uikit::UIImagePtr page = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(page, nullptr);
    uikit::UIImagePtr shown;
    if (line.reference == Reference::AlgorithmLine) {
      std::string lines;
      for (const std::string& text : algorithmLines(line)) lines += (lines.empty() ? "" : "<br>") + text;
      show(std::string("/shown-") + line.name, paragraph + lines + "</p>", kWideWidth);
      shown = uikit::renderToImage(*webView_, kScale);
    } else {
      // A mark first makes the label's paragraph run left to right, as the page's does.
      shown = uikit::renderToImage(*labelOf(controls({kLRM}) + joined(line.pieces)), kScale);
    }
    ASSERT_NE(shown, nullptr);
    const std::vector<std::pair<int, int>> pageLines = inkedBands(*page);
    const std::vector<std::pair<int, int>> shownLines = inkedBands(*shown);
    ASSERT_EQ(pageLines.size(), line.secondLine == 0 ? 1u : 2u);
    ASSERT_EQ(pageLines.size(), shownLines.size());
    const double least =
        line.reference == Reference::AlgorithmLine ? kLeastAlgorithmLineCorrelation : kLeastProfileCorrelation;
    for (std::size_t i = 0; i < pageLines.size(); ++i) {
      const double alike = correlation(columnProfile(*page, pageLines[i].first, pageLines[i].second),
                                       columnProfile(*shown, shownLines[i].first, shownLines[i].second));
      std::printf("%s, line %zu: drawn as it shows at %.3f\n", line.name, i + 1, alike);
      EXPECT_GE(alike, least) << "line " << i + 1;
    }
  }
}

// No two words of a line with explicit controls or marks are drawn on each
// other, whatever stands before them: each word, in a colour of its own,
// shows, and the boxes of the words' colours do not meet.
TEST_F(WebPageTextDirectionTest, NoTwoWordsOfALineWithControlsAreDrawnOnEachOther) {
  for (const ControlledLine& line : kControlledLines) {
    SCOPED_TRACE(line.name);
    show(std::string("/apart-") + line.name,
         "<p style='margin:0;width:" + std::to_string(widthOf(line)) + "px'>" + coloured(line.pieces) + "</p>",
         kWideWidth);
    const uikit::UIImagePtr drawn = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(drawn, nullptr);
    const std::map<std::size_t, InkBox> boxes = inkBoxes(*drawn, line.pieces);
    for (auto a = boxes.begin(); a != boxes.end(); ++a) {
      EXPECT_LE(a->second.left, a->second.right) << line.pieces[a->first] << " shows";
      for (auto b = std::next(a); b != boxes.end(); ++b) {
        EXPECT_FALSE(a->second.meets(b->second)) << line.pieces[a->first] << " is drawn on " << line.pieces[b->first];
      }
    }
  }
}

// A <bdo> draws its text as the isolated override it stands for, in its
// direction (each line of it, and as a block too), and a <bdi> as the
// first-strong isolate it stands for.
TEST_F(WebPageTextDirectionTest, ABdoAndABdiDrawAsTheControlsTheyStandFor) {
  using uikittest::kFSI, uikittest::kLRI, uikittest::kPDI, uikittest::kRLI;
  const std::pair<std::string, std::string> cases[] = {
      {"A3 <bdo dir='rtl'>short words here</bdo> end",
       "A3 " + controls({kRLI, kRLO}) + "short words here" + controls({kPDF, kPDI}) + " end"},
      {"ab <bdo dir='ltr'>שלום עולם</bdo> cd",
       "ab " + controls({kLRI, kLRO}) + "שלום עולם" + controls({kPDF, kPDI}) + " cd"},
      {"<bdi>שלום</bdi> 5 ab", controls({kFSI}) + "שלום" + controls({kPDI}) + " 5 ab"},
      {"A3 <bdo dir='rtl'>abc def<br>ghi jkl</bdo> end", "A3 " + controls({kRLI, kRLO}) + "abc def" +
                                                             controls({kPDF, kPDI}) + "<br>" + controls({kRLI, kRLO}) +
                                                             "ghi jkl" + controls({kPDF, kPDI}) + " end"},
      {"<bdo dir='rtl' style='display:block'>short words here</bdo>", controls({kRLO}) + "short words here"},
  };
  for (const auto& [markup, withControls] : cases) {
    SCOPED_TRACE(markup);
    show("/markup", "<p style='margin:0'>" + markup + "</p>", kWideWidth);
    const uikit::UIImagePtr marked = uikit::renderToImage(*webView_, kScale);
    show("/controls", "<p style='margin:0'>" + withControls + "</p>", kWideWidth);
    const uikit::UIImagePtr controlled = uikit::renderToImage(*webView_, kScale);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(controlled, nullptr);
    EXPECT_GE(correlation(columnProfile(*marked), columnProfile(*controlled)), kLeastAlgorithmLineCorrelation);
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

// Arabic-Indic digits with spaces between them show in the algorithm's
// order (the spaces between two Arabic numbers run right to left), whatever
// the rest of the page holds: the line, each digit in a colour of its own,
// draws pixel for pixel the same with and without a Hebrew letter in
// another paragraph.
TEST_F(WebPageTextDirectionTest, ArabicIndicDigitsDrawAlikeWhateverElseThePageHolds) {
  const std::vector<std::string> pieces = {"١", " ", "٢", " ", "٣"};
  constexpr int kLineHeight = 40;
  const std::string digits =
      "<p style='margin:0;height:" + std::to_string(kLineHeight) + "px'>" + coloured(pieces) + "</p>";
  std::vector<uikit::UIImagePtr> drawn;
  for (const std::string& elsewhere : {std::string(), std::string("<p style='margin:0'>&#x5d0;</p>")}) {
    show("/digits-" + std::to_string(drawn.size()), digits + elsewhere);
    drawn.push_back(uikit::renderToImage(*webView_, kScale));
    ASSERT_NE(drawn.back(), nullptr);
    EXPECT_EQ(drawnOrder(*drawn.back(), pieces), (std::vector<std::size_t>{4, 2, 0})) << elsewhere;
  }
  int differing = 0;
  for (int y = 0; y < kLineHeight * kScale; ++y) {
    for (int x = 0; x < drawn[0]->pixelWidth(); ++x) differing += drawn[0]->pixelAt(x, y) != drawn[1]->pixelAt(x, y);
  }
  EXPECT_EQ(differing, 0);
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
// the order a reader reads it, Hebrew, Arabic and Thai on one line, and
// lines with overrides, a mark and a <bdo>.
TEST_F(WebPageTextDirectionTest, RightToLeftAndMixedPagesMatchTheirReferencePictures) {
  const std::pair<const char*, std::string> pages[] = {
      {"webpage-bidi-hebrew", "<p dir='rtl' style='margin:0'>" + joined(kHebrew) + "</p>"},
      {"webpage-bidi-arabic", "<p dir='rtl' style='margin:0'>" + joined(kArabic) + "</p>"},
      {"webpage-bidi-heading", "<h3 style='margin:0;font-size:1em'>" + joined(kHeading) + "</h3>"},
      {"webpage-bidi-link", "<p dir='rtl' style='margin:0'>קישור: <a href='/next'>לדף הבית (ראשי)</a> ועוד</p>"},
      {"webpage-bidi-wrap", "<p style='margin:0'>Hello שלום עולם, the road to القدس (2024) ends here.</p>"},
      {"webpage-bidi-mixed-scripts", "<p dir='auto' style='margin:0'>שלום مرحبا สวัสดี</p>"},
      {"webpage-bidi-override",
       "<p style='margin:0'>A3 &#x202E;short words here</p><p style='margin:0'>A7 &#x202E;abc def&#x202C; after "
       "PDF</p><p style='margin:0'>&#x200E;שלום עולם טוב</p><p style='margin:0'>A3 <bdo dir='rtl'>bdo (1) "
       "מילה</bdo> end</p>"},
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
