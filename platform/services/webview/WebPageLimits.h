#pragma once
// WebPageLimits: what one page may ask of the layout (litehtml), checked
// before the costly work, as browsers cap nesting, selectors and boxes:
//   - elements nested deeper than kMostNesting show as their text;
//   - a style rule whose selector has more than kMostSelectorSteps
//     compound steps, and the rules past kMostStyleRules, are left out;
//   - the page's memory in the layout is estimated from its elements,
//     words and attribute bytes (kElementBytes, kPieceBytes,
//     kAttributeByteCost, measured on litehtml with both parsers' trees),
//     and its layout time in units of one selector step litehtml may try
//     (kElementWork for an element, kPieceWork for a word or space, the
//     bytes of its attributes and of the rules it may match, and the
//     steps its style rules may try on each element); what lies past
//     kMostLayoutBytes, kMostLayoutWork or kMostElements is cut;
//   - tables nested in more than kMostTableNesting tables, and the floats
//     past the first kMostFloats, are left out of the laid-out page (each
//     table level multiplies litehtml's work on what it holds; floats cost
//     it time growing with the square of their number).
// A page that lost a part this way says so at its end (WebPageView).
//
// Thread safety: constants only.

#include <cstdint>

namespace services {

struct WebPageLimits {
  static constexpr int kMostNesting = 32;
  static constexpr int kMostSelectorSteps = 4;
  static constexpr int kMostStyleRules = 1000;
  static constexpr int kMostTableNesting = 4;
  static constexpr int kMostFloats = 400;
  // The most one page adds to the process, whatever its content.
  static constexpr std::int64_t kMostPageMemoryBytes = 128LL * 1024 * 1024;
  // The part of it the laid-out page may hold by the estimate (the rest is
  // the page's text, the parsers' trees and the drawing).
  static constexpr std::int64_t kMostLayoutBytes = kMostPageMemoryBytes / 2;
  static constexpr std::int64_t kElementBytes = 2048;
  static constexpr std::int64_t kPieceBytes = 400;
  static constexpr std::int64_t kAttributeByteCost = 8;
  // litehtml's inline layout spends time growing faster than the number
  // of an element's children: the elements of a page are held to this many.
  static constexpr std::int64_t kMostElements = 8000;
  static constexpr double kElementWork = 800;
  static constexpr double kPieceWork = 160;
  // Parsing a byte of declarations: of a style attribute, and of each
  // rule an element matches (litehtml parses them again for each element).
  static constexpr double kDeclarationByteWork = 30;
  static constexpr double kMostLayoutWork = 2.5e7;
};

}  // namespace services
