// The HTML standard's rendering rules as the page engine draws them, held
// to equivalent spellings without a browser: two pages that a browser
// draws alike are drawn alike pixel for pixel (a line break and two
// blocks, a blank line and a line of one space, row groups in any order
// and the same rows in one body, a hidden block and none, a closed
// <details> and its summary alone, a picture in a link and the picture,
// counted ::before and ::after content and its text written out);
// and each list marker's ink is that of its number written out as text;
// and text takes the monospaced face where its font-family list names it.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/uikit/UIImage.h"

namespace services {
namespace {

constexpr const char* kPageURL = "https://pages.example/page.html";
constexpr const char* kPictureURL = "https://pages.example/picture.png";
const WebPageViewport kPhone{375, 640};
// The lists' content starts this far in (the body's margin and the list's
// padding); their markers lie left of it.
constexpr int kListContentX = 8 + 40;

struct Drawing {
  uikit::CGSize size{};
  WebPageTile tile;
  std::vector<WebPageLink> links;
};

// The page laid out at a phone's width, its whole height drawn at one
// pixel a point, with a 40 x 30 picture arrived for kPictureURL.
Drawing draw(const std::string& body) {
  WebPageLayout layout("<html><body>" + body + "</body></html>", kPageURL, [](const std::string&) {});
  layout.layOut(kPhone, true);
  if (layout.pictureArrived(kPictureURL, uikit::UIImage::imageWithColor(200, 40, 40, 255, {40, 30}))) {
    layout.layOut(kPhone, true);
  }
  Drawing drawing;
  drawing.size = layout.layOut(kPhone);
  drawing.tile = layout.draw({kPhone.width, drawing.size.height, 0, 0, 1});
  drawing.links = layout.links();
  return drawing;
}

struct Spellings {
  const char* name;
  const char* written;
  const char* equivalent;
  std::size_t links = 0;  // the links the written page lists
};
void PrintTo(const Spellings& spellings, std::ostream* out) { *out << spellings.name; }

const Spellings kSpellings[] = {
    {"line-break", "<div>first<br>second</div>", "<div>first</div><div>second</div>"},
    {"line-break-in-bold", "<div><b>abc<br>def</b></div>", "<div><b>abc</b></div><div><b>def</b></div>"},
    {"blank-line", "<p>a</p><p><br></p><p>b</p>", "<p>a</p><p>&nbsp;</p><p>b</p>"},
    {"blank-line-between", "<div>a<br><br>b</div>", "<div>a</div><div>&nbsp;</div><div>b</div>"},
    {"break-then-text", "<div><br>a</div>", "<div>&nbsp;</div><div>a</div>"},
    {"blank-line-in-span", "<p>a</p><p><span><b><br></b></span></p><p>b</p>", "<p>a</p><p>&nbsp;</p><p>b</p>"},
    {"break-after-block", "<div><div>a</div><br>b</div>", "<div>a</div><div>&nbsp;</div><div>b</div>"},
    {"row-groups",
     "<table><tfoot><tr><td>foot</td></tr></tfoot><tbody><tr><td>body</td></tr></tbody>"
     "<thead><tr><td>head</td></tr></thead></table>",
     "<table><tbody><tr><td>head</td></tr><tr><td>body</td></tr><tr><td>foot</td></tr></tbody></table>"},
    {"hidden", "<p>a</p><div hidden>not shown</div><p>b</p><p hidden>nor this</p>", "<p>a</p><p>b</p>"},
    {"closed-details", "<details><summary>Question</summary>Answer <a href='/x'>more</a><p>Further</p></details>",
     "<details><summary>Question</summary></details>"},
    {"picture-in-link", "<a href='/x'><img src='https://pages.example/picture.png'></a>",
     "<img src='https://pages.example/picture.png'>", 1},
    {"iframe-content", "<iframe width='120' height='40'><p>inner markup</p></iframe>",
     "<iframe width='120' height='40'></iframe>"},
    {"select-shows-its-choice", "<select><option>Beijing</option><option selected>Chengdu</option></select>",
     "<select><option>Chengdu</option></select>"},
};

class EquivalentSpellingsTest : public ::testing::TestWithParam<Spellings> {};

TEST_P(EquivalentSpellingsTest, DrawAlikePixelForPixel) {
  const Drawing written = draw(GetParam().written);
  const Drawing equivalent = draw(GetParam().equivalent);
  EXPECT_EQ(written.size.height, equivalent.size.height);
  ASSERT_EQ(written.tile.pixelWidth, equivalent.tile.pixelWidth);
  ASSERT_EQ(written.tile.pixelHeight, equivalent.tile.pixelHeight);
  EXPECT_TRUE(written.tile.rgba == equivalent.tile.rgba);
  EXPECT_EQ(written.links.size(), GetParam().links) << "what is not drawn is not listed";
}

std::string spellingsName(const ::testing::TestParamInfo<Spellings>& info) {
  std::string name = info.param.name;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

// Generated content: counted ::before and ::after text draws as the same
// text written out.
const Spellings kCounterSpellings[] = {
    {"numbered-headings",
     "<style>body { counter-reset: s } h2 { counter-increment: s } h2::before { content: counter(s) \". \" }"
     "</style><h2>Trains</h2><h2>Hotels</h2>",
     "<h2>1. Trains</h2><h2>2. Hotels</h2>"},
    {"reset-and-increment-values",
     "<style>div { counter-reset: n 4 } p { counter-increment: n 2 } p::after { content: \" #\" counter(n) }"
     "</style><div><p>a</p><p>b</p></div>",
     "<div><p>a #6</p><p>b #8</p></div>"},
    {"counter-styles",
     "<style>p { counter-increment: n } p::before { content: counter(n, upper-roman) \"-\" counter(n, lower-alpha) "
     "\"-\" counter(n, lower-roman) \" \" }</style><p>a</p><p>b</p><p>c</p><p>d</p>",
     "<p>I-a-i a</p><p>II-b-ii b</p><p>III-c-iii c</p><p>IV-d-iv d</p>"},
    {"nested-counters",
     "<style>ol { counter-reset: item; list-style: none } li { counter-increment: item } "
     "li::before { content: counters(item, '.') ' ' }</style>"
     "<ol><li>a<ol><li>b</li><li>c</li></ol></li><li>d</li></ol>",
     "<ol style='list-style: none'><li>1 a<ol style='list-style: none'><li>1.1 b</li><li>1.2 c</li></ol></li>"
     "<li>2 d</li></ol>"},
    {"sibling-resets",
     "<style>h2 { counter-increment: sec; counter-reset: sub } h3 { counter-increment: sub } "
     "h3::before { content: counter(sec) \".\" counters(sub, \".\") \" \" }</style>"
     "<h2>A</h2><h3>x</h3><h3>y</h3><h2>B</h2><h3>z</h3>",
     "<h2>A</h2><h3>1.1 x</h3><h3>1.2 y</h3><h2>B</h2><h3>2.1 z</h3>"},
    {"attr-and-hidden",
     "<style>p { counter-increment: q } p::before { content: \"[\" attr(title) \"] \" counter(q) \" \" }</style>"
     "<p title='Tip'>a</p><p style='display:none'>hidden</p><p title='Note'>b</p>",
     "<p>[Tip] 1 a</p><p>[Note] 2 b</p>"},
};

INSTANTIATE_TEST_SUITE_P(Counters, EquivalentSpellingsTest, ::testing::ValuesIn(kCounterSpellings),
                         spellingsName);

INSTANTIATE_TEST_SUITE_P(HtmlRules, EquivalentSpellingsTest, ::testing::ValuesIn(kSpellings),
                         spellingsName);

// The ink of a drawn part: its pixels from the first row and column that
// are not white to the last, as a block of their own.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Ink&) const = default;
};

bool isInk(const WebPageTile& tile, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * tile.pixelWidth + x) * 4;
  return tile.rgba[at + 3] > 0 && (tile.rgba[at] < 0xFF || tile.rgba[at + 1] < 0xFF || tile.rgba[at + 2] < 0xFF);
}

bool rowHasInk(const WebPageTile& tile, int y, int left, int right) {
  for (int x = left; x < right; ++x) {
    if (isInk(tile, x, y)) return true;
  }
  return false;
}

Ink inkOf(const WebPageTile& tile, int left, int right, int top, int bottom) {
  int first = right;
  int last = left - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (isInk(tile, x, y)) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  Ink ink;
  if (last < first) return ink;
  ink.width = last - first + 1;
  ink.height = bottom - top;
  for (int y = top; y < bottom; ++y) {
    const auto row = tile.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * tile.pixelWidth + first) * 4;
    ink.rgba.insert(ink.rgba.end(), row, row + static_cast<std::ptrdiff_t>(ink.width) * 4);
  }
  return ink;
}

// The inks of columns [left, right), one for each run of rows with ink.
std::vector<Ink> inksDown(const Drawing& drawing, int left, int right) {
  std::vector<Ink> inks;
  const WebPageTile& tile = drawing.tile;
  for (int y = 0; y < tile.pixelHeight;) {
    if (!rowHasInk(tile, y, left, right)) {
      ++y;
      continue;
    }
    const int top = y;
    while (y < tile.pixelHeight && rowHasInk(tile, y, left, right)) ++y;
    inks.push_back(inkOf(tile, left, right, top, y));
  }
  return inks;
}

// The markers of a list's items, top to bottom.
std::vector<Ink> markersOf(const std::string& list) { return inksDown(draw(list), 0, kListContentX); }

// Each of `texts` written as a paragraph of its own, as ink.
std::vector<Ink> writtenOut(const std::vector<std::string>& texts) {
  std::string body;
  for (const std::string& text : texts) body += "<p>" + text + "</p>";
  return inksDown(draw(body), 0, static_cast<int>(kPhone.width));
}

struct ListMarkers {
  const char* name;
  const char* list;
  std::vector<std::string> markers;
};
void PrintTo(const ListMarkers& list, std::ostream* out) { *out << list.name; }

const ListMarkers kListMarkers[] = {
    {"decimal", "<ol><li>a</li><li>b</li><li>c</li></ol>", {"1.", "2.", "3."}},
    {"start-and-value", "<ol start='4'><li>a</li><li value='9'>b</li><li>c</li></ol>", {"4.", "9.", "10."}},
    {"reversed", "<ol reversed><li>a</li><li>b</li><li>c</li></ol>", {"3.", "2.", "1."}},
    {"lower-roman", "<ol type='i'><li>a</li><li>b</li><li>c</li><li>d</li></ol>", {"i.", "ii.", "iii.", "iv."}},
    {"upper-roman", "<ol type='I' start='9'><li>a</li><li>b</li></ol>", {"IX.", "X."}},
    {"lower-alpha", "<ol type='a'><li>a</li><li>b</li></ol>", {"a.", "b."}},
    {"upper-alpha-styled", "<ol style='list-style-type:upper-alpha'><li>a</li><li>b</li></ol>", {"A.", "B."}},
    {"roman-out-of-range", "<ol type='i' start='0'><li>a</li></ol>", {"0."}},
    {"items-own-type", "<ol><li>a</li><li type='a'>b</li></ol>", {"1.", "b."}},
    {"hidden-item-uncounted", "<ol><li>a</li><li hidden>x</li><li>b</li></ol>", {"1.", "2."}},
};

class ListMarkersTest : public ::testing::TestWithParam<ListMarkers> {};

TEST_P(ListMarkersTest, EachMarkerIsItsNumberWrittenOut) {
  const std::vector<Ink> markers = markersOf(GetParam().list);
  const std::vector<Ink> expected = writtenOut(GetParam().markers);
  ASSERT_EQ(markers.size(), expected.size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    EXPECT_EQ(markers[i].width, expected[i].width) << GetParam().markers[i];
    EXPECT_TRUE(markers[i].rgba == expected[i].rgba) << GetParam().markers[i];
  }
}

INSTANTIATE_TEST_SUITE_P(HtmlRules, ListMarkersTest, ::testing::ValuesIn(kListMarkers),
                         [](const ::testing::TestParamInfo<ListMarkers>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// Nested lists take the bullets browsers give them: a disc, then a circle,
// then a square, each as that list style draws it. Each level's marker
// lies in the list's padding, right of the level above's text.
TEST(WebPageHtmlRulesTest, NestedBulletsChangeKindByLevel) {
  constexpr int kPadding = 40;
  constexpr int kTextRoom = 16;
  const Drawing nested = draw("<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ul>");
  const auto bullet = [](const char* kind) { return markersOf(std::string("<ul style='list-style-type:") + kind + "'><li>a</li></ul>"); };
  for (const auto& [level, kind] : {std::pair{0, "disc"}, {1, "circle"}, {2, "square"}}) {
    const int left = level == 0 ? 0 : kListContentX + (level - 1) * kPadding + kTextRoom;
    const std::vector<Ink> marker = inksDown(nested, left, kListContentX + level * kPadding);
    ASSERT_EQ(marker.size(), 1u) << kind;
    EXPECT_TRUE(marker[0] == bullet(kind).at(0)) << kind;
  }
  EXPECT_FALSE(bullet("circle").at(0) == bullet("square").at(0));
  EXPECT_FALSE(bullet("circle").at(0) == bullet("disc").at(0));
  // Two lists of any kind above it make a list's bullet a square.
  const Drawing underNumbered = draw("<ol><li>a<ol><li>b<ul><li>c</li></ul></li></ol></li></ol>");
  const std::vector<Ink> third = inksDown(underNumbered, kListContentX + kPadding + kTextRoom, kListContentX + 2 * kPadding);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_TRUE(third[0] == bullet("square").at(0));
}

struct FontFamilyCase {
  const char* name;
  const char* body;  // drawing "iiWW" once
  bool monospaced;
};
void PrintTo(const FontFamilyCase& family, std::ostream* out) { *out << family.name; }

const FontFamilyCase kFontFamilies[] = {
    {"code", "<code>iiWW</code>", true},
    {"kbd", "<kbd>iiWW</kbd>", true},
    {"samp", "<samp>iiWW</samp>", true},
    {"tt", "<tt>iiWW</tt>", true},
    {"pre", "<pre>iiWW</pre>", true},
    {"monospaced-name", "<p style=\"font-family:'Courier New', serif\">iiWW</p>", true},
    {"face-by-name", "<p style='font-family:\"DejaVu Sans Mono\", serif'>iiWW</p>", true},
    {"name-in-any-case", "<p style='font-family:CONSOLAS'>iiWW</p>", true},
    {"first-name-wins", "<p style='font-family:Arial, monospace'>iiWW</p>", false},
    {"generic-first-wins", "<p style='font-family:sans-serif, monospace'>iiWW</p>", false},
    {"pre-restyled", "<pre style='font-family:Georgia, monospace'>iiWW</pre>", false},
    {"empty-names-passed-over", "<p style='font-family:\" \", , monospace'>iiWW</p>", true},
};

class FontFamilyTest : public ::testing::TestWithParam<FontFamilyCase> {};

// The ink of the first thing drawn on a page.
Ink firstInk(const std::string& body) { return inksDown(draw(body), 0, static_cast<int>(kPhone.width)).at(0); }

TEST_P(FontFamilyTest, MonospacedWhereTheFirstFamilyNamedIsMonospaced) {
  const Ink monospaced = firstInk("<p style='font-family:monospace'>iiWW</p>");
  const Ink system = firstInk("<p>iiWW</p>");
  ASSERT_FALSE(monospaced == system);
  EXPECT_TRUE(firstInk(GetParam().body) == (GetParam().monospaced ? monospaced : system));
}

INSTANTIATE_TEST_SUITE_P(HtmlRules, FontFamilyTest, ::testing::ValuesIn(kFontFamilies),
                         [](const ::testing::TestParamInfo<FontFamilyCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// The leftmost ink of the first and of the last row with ink.
std::pair<int, int> leftmostInkTopAndBottom(const Drawing& drawing) {
  std::vector<int> lefts;
  const WebPageTile& tile = drawing.tile;
  for (int y = 0; y < tile.pixelHeight; ++y) {
    for (int x = 0; x < tile.pixelWidth; ++x) {
      if (isInk(tile, x, y)) {
        lefts.push_back(x);
        break;
      }
    }
  }
  return lefts.empty() ? std::pair{-1, -1} : std::pair{lefts.front(), lefts.back()};
}

// Italic text leans right (the typeface has no italic, so it is drawn
// slanted); upright text stands straight.
TEST(WebPageHtmlRulesTest, ItalicTextLeansRight) {
  constexpr const char* kStem = "<p style='font-size:40px'>";
  const auto [uprightTop, uprightBottom] = leftmostInkTopAndBottom(draw(std::string(kStem) + "l</p>"));
  EXPECT_EQ(uprightTop, uprightBottom);
  for (const char* tag : {"i", "em"}) {
    const auto [top, bottom] =
        leftmostInkTopAndBottom(draw(std::string(kStem) + "<" + tag + ">l</" + tag + "></p>"));
    EXPECT_GT(top, bottom + 3) << tag;
  }
}

}  // namespace
}  // namespace services
