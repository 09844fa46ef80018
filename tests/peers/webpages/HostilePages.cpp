/*
 * Builds HTML, mostly by repeating a short fragment thousands of times, so that a small recipe
 * gives a page costly to parse, style or lay out. Three functions return lists of named pages, and
 * two build a single page from a size or a depth. The counts at the top of each function set the
 * cost of its pages, and some are shared by several pages. Many nests are left unclosed on
 * purpose, which leaves it to the parser to close them at the end of the input.
 */
#include "tests/peers/webpages/HostilePages.h"

namespace peers {
namespace {

// Reserves the full length first, so megabytes of text grow without reallocating. `times` must not
// be negative: the cast would make it a huge size and reserve would throw. Zero gives an empty
// string.
std::string repeated(const std::string& text, int times) {
  std::string all;
  all.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

constexpr int kMebibyte = 1024 * 1024;

}  // namespace

std::vector<HostilePage> slowLayoutPages() {
  // Each level puts a table inside a cell of the one before. A layout that measured every cell
  // twice would reach the innermost one 2^20 times, about a million.
  constexpr int kTableLevels = 20;
  // The nest holds no <p>, so the selector's first step never matches, and a matcher that
  // backtracks tries many ways of placing the div steps among 250 ancestors before it gives up.
  constexpr int kDeepLevels = 250;
  // Deep, yet within what a page may nest.
  constexpr int kLayoutDepth = 28;
  // As deep as a page nests as written, and so as deep as overrides open
  // again after each line break.
  constexpr int kDeepestNesting = 256;
  constexpr int kFloats = 5000;
  // Shared by three pages, so changing it also changes the cost of the descendant-steps-wide and
  // many-rules pages.
  constexpr int kElements = 60000;
  // Sixty declarations, "p0:1;" to "p59:1;", make 350 bytes of style, so an element takes 367
  // bytes and 10000 of them about 3.7 MB.
  constexpr int kDeclarations = 60;
  constexpr int kStyledElements = 10000;  // a few megabytes, within a page's size limit
  // Each rule's "*" matches every element: 5000 rules over 60000 elements are 300 million matches.
  constexpr int kRules = 5000;
  // Words each under overrides, each line ordered by them, and line breaks
  // each opening again every override a page may nest.
  constexpr int kOverriddenWords = 20000;
  constexpr int kBreaks = 20000;
  // Flex layout: a page of many items, containers nested as deep as a
  // page nests, and more items in one line than a page may hold.
  constexpr int kFlexItems = 2000;
  constexpr int kFlexLineItems = 10000;
  // Factors and sizes at the edges of number handling: negative, tiny, close to the largest double
  // (1e308) and past it (1e400). The flex-factors page lays them out once in a row and once in a
  // column.
  const std::string flexFactors =
      "<div style='flex-grow:-3'>a</div><div style='flex-grow:1e308'>b</div><div style='flex:1e400 1e400 1e400px'>c</div>"
      "<div style='flex-shrink:1e308;width:1e30px'>d</div><div style='flex:-1 -1 -5px'>e</div>"
      "<div style='flex-grow:0.0000001;max-width:-5px;min-width:1e9px'>f</div>";
  return {
      {"nested-tables", repeated("<table><tr><td>", kTableLevels) + "x"},
      {"nested-tables-wide", repeated("<table><tr><td>a</td><td>", kTableLevels) + "x"},
      {"descendant-steps",
       "<style>p div div div div div div div div span { color: red; }</style>" +
           repeated("<div>", kDeepLevels) + "x" + repeated("<span>y</span>", 10)},
      {"descendant-steps-wide",
       "<style>p div div span, div div div span, p div span, p span, b * span { color: red; }</style>" +
           repeated("<div>", kLayoutDepth) + repeated("<span>y</span>", kElements)},
      {"floats", repeated("<div style='float:left;width:7px;height:9px'>x</div>", kFloats)},
      {"floats-of-heights", [] {
         // Sides alternate while widths run from 3 to 13 px and heights from 2 to 18 px. As 2, 11
         // and 17 share no factor, the pattern repeats only after 374 floats, so neighbours seldom
         // line up.
         std::string page;
         for (int i = 0; i < kFloats; ++i) {
           page += "<div style='float:" + std::string(i % 2 ? "left" : "right") + ";width:" +
                   std::to_string(3 + i % 11) + "px;height:" + std::to_string(2 + i % 17) + "px'></div>";
         }
         return page;
       }()},
      {"elements", repeated("<i>x</i>", kElements)},
      {"styled-elements", [] {
         std::string style;
         for (int i = 0; i < kDeclarations; ++i) style.append("p").append(std::to_string(i)).append(":1;");
         return repeated("<b style='" + style + "'>x</b>", kStyledElements);
       }()},
      {"many-rules", "<style>" + repeated("* { color: red; margin: 1px; padding: 2px; }\n", kRules) + "</style>" +
                         repeated("<i>x</i>", kElements)},
      {"overridden-words", "<p>" + repeated("&#x202D;שלום &#x202E;abc&#x202C; ", kOverriddenWords) + "</p>"},
      {"overrides-over-breaks", repeated("<bdo dir='rtl'>", kDeepestNesting) + repeated("ab<br>", kBreaks)},
      {"flex-items", "<div style='display:flex;flex-wrap:wrap;gap:4px'>" +
                         repeated("<div style='flex:1 1 60px;padding:2px'>item <b>x</b></div>", kFlexItems) + "</div>"},
      {"flex-nests", repeated("<div style='display:flex;padding:1px'>", kDeepestNesting) + "x"},
      {"flex-nests-turning", repeated("<div style='display:flex;flex:1;padding:1px'><div style='display:flex;"
                                      "flex-direction:column;flex:1;align-items:center'>",
                                      kDeepestNesting / 2) +
                                 "x"},
      {"flex-factors", "<div style='display:flex'>" + flexFactors + "</div><div style='display:flex;"
                       "flex-direction:column;height:100px'>" + flexFactors + "</div>"},
      {"flex-one-line", "<div style='display:flex;flex-wrap:wrap'>" +
                            repeated("<i style='flex:1 1 0;min-width:0'>x</i>", kFlexLineItems) + "</div>"},
      {"flex-percentages",
       "<div style='display:inline-flex;flex-direction:column'><div style='flex:1 1 50%;height:50%;min-height:200%;"
       "width:300%'>a</div><div style='display:flex;width:50%;flex-basis:150%'><b style='flex:0 0 80%'>b</b></div>"
       "</div><div style='display:flex;flex-wrap:wrap;align-content:stretch;height:40%'>" +
           repeated("<span style='width:50%;margin:5%;padding:10%'>c</span>", 50) + "</div>"},
  };
}

// Grows two bytes at a time from the three of "<p>" and stops before passing `bytes`: 10 gives 9
// bytes, 11 gives 11. Below 3 the result is still "<p>".
std::string shortWordsPage(std::size_t bytes) {
  std::string page = "<p>";
  while (page.size() + 2 <= bytes) page += "a ";
  return page;
}

std::string nestsPage(int depth) {
  std::string page = "<p>top</p>";
  // Copied into a std::string because "<" + element would not compile with two C strings.
  for (const std::string element : kNestElements) {
    // These nests are closed, so the link that follows belongs outside them; a parser that caps
    // its depth must still pair the end tags to put it there.
    page += repeated("<" + element + ">", depth) + "abc def" + repeated("</" + element + ">", depth) +
            "<p><a href='/after'>after " + element + "</a></p>";
  }
  return page;
}

std::vector<HostilePage> markupPages() {
  constexpr int kDeep = 20000;
  // Array(n).join puts its text between n empty items, so it writes n - 1 of them: here 39999
  // <div> tags.
  constexpr int kWrittenDeep = 40000;
  // Each <div> resets twenty counters, and counters() prints a value for every enclosing level, so
  // the generated text grows with depth. The second half of the elements are siblings inside the
  // deepest level, where that text is longest.
  constexpr int kCounterNests = 10000;
  // End tags closing nothing open, each looked up among all the elements
  // of the nest before them.
  constexpr int kStrayDepth = 100000;
  // Searching the whole nest for each end tag would take 100000 * 500000 steps, 50 billion.
  constexpr int kStrayEnds = 500000;
  std::vector<HostilePage> pages = {
      {"deep", repeated("<div><b>", kDeep) + "x"},
      {"nested-list-items", repeated("<ul><li>", kDeep) + "x"},
      {"deep-then-stray-ends", repeated("<b>", kStrayDepth) + "x" + repeated("</i>", kStrayEnds)},
      {"deep-selector", "<style>" + repeated(":not(", kDeep) + "a" + std::string(kDeep, ')') +
                            " { color: red; }</style><p>x</p>"},
      {"deep-written", "<script>document.write(new Array(" + std::to_string(kWrittenDeep) +
                           ").join('<div>'));</script>x"},
      {"nested-counters", "<style>div { counter-reset: a b c d e f g h i j k l m n o p q r s t; "
                          "counter-increment: a 2147483647 b c; } div::before { content: counters(a, '.') "
                          "counter(b, upper-roman) counters(c, '-', lower-alpha); }</style>" +
                              repeated("<div>x", kCounterNests) + repeated("<div>y</div>", kCounterNests)},
      {"wide-table", "<table><tr><td colspan='100000000' rowspan='100000000'>x</td><td>y</td></tr></table>"},
      {"huge-type", "<p style='font-size:100000px'>大</p><p style='font-size:-5px'>x</p>"},
      {"huge-box", "<div style='width:100000000px;height:100000000px;border:100000px solid red'></div>"},
      {"flood", "<script>var s = new Array(20001).join('<i>x</i>');"
                "for (var i = 0; i < 5; i++) { document.write(s); }</script>"},
  };
  // A level costs 53 bytes over the five elements, so the page of depth 20000 is about 1 MB.
  for (const int depth : kNestDepths) pages.push_back({"nests-" + std::to_string(depth), nestsPage(depth)});
  return pages;
}

std::vector<HostilePage> pageProcessPages() {
  // The link is a block 1px wide, so each word wraps onto a line of its own: one link with 30000
  // lines.
  constexpr int kLinkWords = 30000;
  constexpr int kAttributes = 50000;
  // A parser that went back over the 2 MiB comment at each write would read about 1000 MiB in all.
  constexpr int kWritingScripts = 500;
  constexpr int kSelectors = 1000000;
  constexpr int kDeclarations = 500000;
  // The repeat count is 8 MiB divided by the fragment's length, rounded down: 18 bytes here give
  // 466033 comments, just under 8 MiB.
  const std::string comment = "<!-- a comment -->";
  const std::string instruction = "<?pi an instruction?>";
  // The names a0, a1 and so on all differ, since an HTML parser drops a repeated attribute. The
  // tag stays open until the page list adds its ">".
  std::string attributes = "<div";
  for (int i = 0; i < kAttributes; ++i) attributes += " a" + std::to_string(i) + "=1";
  return {
      {"one-link-many-lines", "<a href=/x style=\"display:block;width:1px\">" + repeated("a ", kLinkWords) + "</a>"},
      {"many-attributes", attributes + ">x</div>"},
      {"writes-after-a-long-comment", "<!--" + std::string(2 * kMebibyte, 'c') + "-->" +
                                          repeated("<script>document.write('<p>w</p>')</script>", kWritingScripts)},
      {"comments", repeated(comment, 8 * kMebibyte / static_cast<int>(comment.size()))},
      {"processing-instructions", repeated(instruction, 8 * kMebibyte / static_cast<int>(instruction.size()))},
      {"many-selectors", "<style>" + repeated("a,", kSelectors) + "a { color: red; }</style><p>x</p>"},
      {"many-declarations", "<style>p {" + repeated("color: red;", kDeclarations) + "}</style><p>x</p>"},
  };
}

}  // namespace peers
