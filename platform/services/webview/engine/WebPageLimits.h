#pragma once
// WebPageLimits: every limit one page is held to, so that a big page shows
// quickly and within its memory, checked before the costly work, as
// browsers cap nesting, selectors and boxes. A page that lost a part to
// them says so at its end (WebPageView).
//
// The markup (WebPageMarkup, WebPageDocumentBudget):
//   - elements nest as written down to kMostNesting, far deeper than real
//     sites nest (30-60 levels; the most used browser engine's parser
//     nests to 512); a deeper element is kept, with its style, text and
//     links, as a child of the deepest one nested as written, as that
//     parser keeps it (nothing is left out: the page says nothing);
//   - style sheets and style attributes whose brackets nest deeper than
//     kMostStyleNesting are left out (litehtml's selector parser spends
//     time growing with the square of the nesting, and stack with it);
//   - a style rule whose selector has more than kMostSelectorSteps
//     compound steps is left out, and so are the rules past
//     kMostStyleRules, past kMostSelectors selectors or past
//     kMostDeclarations declarations in all (one rule may hold any number
//     of either); at-rules (@media) nested deeper than kMostAtRuleNesting
//     are left out;
//   - the page's memory in the layout is estimated from its elements,
//     words and markup bytes (kElementBytes, kPieceBytes,
//     kMarkupByteCost, measured on litehtml with both parsers' trees), and
//     its layout time in units of one selector step litehtml may try
//     (kElementWork for an element, kPieceWork for a word or space, each
//     with kAncestorWork or kPieceAncestorWork for every element above it,
//     which litehtml's look-ups of inherited style walk, the bytes of its
//     attributes and of the rules it may match, and the steps its style
//     rules may try on each element; the parser's
//     look-ups of stray end tags among the open elements count too, at
//     kOpenElementWork an element); a comment or processing instruction
//     is an element of litehtml's too, charged as one with its text as
//     its markup; what lies past kMostLayoutBytes, kMostLayoutWork,
//     kMostElements or kMostElementsPastNesting is cut;
//   - scripts write at most kMostWrittenBytes into the page.
// The layout (WebPageView, WebPageContainer):
//   - tables nested in more than kMostTableNesting tables, and the floats
//     past the first kMostFloats, are left out of the laid-out page (each
//     table level multiplies litehtml's work on what it holds; floats cost
//     it time growing with the square of their number);
//   - a table cell spans at most kMostTableSpan columns and rows (litehtml
//     spends memory and time on every column and row a span names);
//   - page geometry handed to litehtml as integers stays within
//     kMostPixels either way, so sums of a few of them stay within int;
//   - at most kMostPictures pictures and kMostPictureBytes of decoded
//     bitmaps; one repeated background draws at most kMostTiles tiles.
//   - counters: kMostCountersPerElement, kMostCounterNesting,
//     kMostCounterValue and kMostGeneratedBytes hold a page of many nested
//     counters to a walk of its elements and little generated text.
//
// Thread safety: constants only.

#include <cstddef>
#include <cstdint>

namespace services {

struct WebPageLimits {
  // Markup.
  // Measured at it on the hostile deep pages in the release build: with
  // the depth of each element charged (kAncestorWork), each loads within
  // 0.75 s, and the layout's recursion stays within its stack.
  static constexpr int kMostNesting = 256;
  static constexpr int kMostStyleNesting = 16;
  static constexpr int kMostSelectorSteps = 4;
  static constexpr int kMostStyleRules = 1000;
  // A rule groups a few selectors and holds a few declarations; a reset
  // sheet groups dozens in one rule, so these count over all rules.
  static constexpr int kMostSelectors = 4 * kMostStyleRules;
  static constexpr int kMostDeclarations = 10 * kMostStyleRules;
  static constexpr int kMostAtRuleNesting = 4;
  static constexpr std::size_t kMostWrittenBytes = 256 * 1024;

  // The most one page adds to the process, whatever its content.
  static constexpr std::int64_t kMostPageMemoryBytes = 128LL * 1024 * 1024;
  // The part of it the laid-out page may hold by the estimate (the rest is
  // the page's text, the parsers' trees and the drawing).
  static constexpr std::int64_t kMostLayoutBytes = kMostPageMemoryBytes / 2;
  static constexpr std::int64_t kElementBytes = 2048;
  static constexpr std::int64_t kPieceBytes = 400;
  // Each byte of an attribute, a comment or a processing instruction,
  // kept by both parsers' trees.
  static constexpr std::int64_t kMarkupByteCost = 8;
  // Memory litehtml keeps for each style rule an element may match.
  static constexpr std::int64_t kMatchedRuleBytes = 64;
  // litehtml's inline layout spends time growing faster than the number
  // of an element's children: the elements of a page (its comments and
  // processing instructions among them) are held to this many.
  static constexpr std::int64_t kMostElements = 8000;
  static constexpr double kElementWork = 800;
  static constexpr double kPieceWork = 160;
  // Parsing a byte of declarations: of a style attribute, and of each
  // rule an element matches (litehtml parses them again for each element).
  static constexpr double kDeclarationByteWork = 30;
  // The parser's look-up of an end tag that does not close the innermost
  // element, for each element open (an element past kMostNesting stays
  // open to the parser, though built as a child of the deepest).
  static constexpr double kOpenElementWork = 1;
  // litehtml looks each inherited style property of an element up its
  // ancestors, one after another, until one sets it: an element costs
  // this for each element above it (an element past kMostNesting, a child
  // of the deepest, is as deep as kMostNesting), and a word or space,
  // which looks up fewer properties, kPieceAncestorWork.
  static constexpr double kAncestorWork = 18;
  static constexpr double kPieceAncestorWork = 8;
  // Elements past kMostNesting, each a child of the deepest and so each
  // looking its style up through every element nested as written, several
  // times dearer than an element side by side with others (a list item
  // there, with its marker's style, about 0.25 ms in the release build):
  // a page holds this many of them, a quarter of a second's worth, so the
  // deepest page loads well within a second.
  static constexpr std::int64_t kMostElementsPastNesting = 1000;
  static constexpr double kMostLayoutWork = 2.5e7;

  // Layout.
  // Real pages nest tables a few deep; each level past it multiplies the
  // layout's time (measured: 0.06 s at 8 levels, 0.9 s at 12, 6 s at 14).
  static constexpr int kMostTableNesting = 8;
  static constexpr int kMostFloats = 400;
  static constexpr int kMostTableSpan = 100;
  // Parentheses a calc() in a page's style nests (each one a step of the
  // reader's recursion).
  static constexpr int kMostCalcNesting = 32;
  static constexpr double kMostPixels = 1 << 28;
  static constexpr int kMostPictures = 64;
  static constexpr std::int64_t kMostPictureBytes = 64LL * 1024 * 1024;
  static constexpr int kMostTiles = 4096;
  // Generated content (WebPageCounters): counters one element's
  // counter-reset or counter-increment names, resets of one counter that
  // nest (past it a reset sets the innermost one: counters() writes at most
  // this many numbers; real pages number 3-6 levels deep), and the value a
  // counter holds either side of zero.
  static constexpr int kMostCountersPerElement = 16;
  static constexpr int kMostCounterNesting = 32;
  static constexpr long kMostCounterValue = 1'000'000'000;
  // Counted text one page generates in all; boxes past it stay empty.
  static constexpr std::size_t kMostGeneratedBytes = 64 * 1024;
};

}  // namespace services
