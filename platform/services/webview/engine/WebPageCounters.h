#pragma once
// WebPageCounters: the text of ::before and ::after boxes whose content
// names counters, which litehtml leaves empty. Counters are read in
// document order: counter-reset starts a counter (at 0, or the value
// given) seen by the element, its descendants and its following siblings
// with theirs; counter-increment adds to the innermost one of its name (1,
// or the value given), starting one on the element when none is seen.
// Elements not displayed count nothing. The content is written from
// quoted strings, attr(name) of the box's element, counter(name[, style])
// and counters(name, separator[, style]) in the list styles a list item
// writes; content naming anything else keeps litehtml's text. Held to
// WebPageLimits' counter limits: text past the page's share of generated
// text is left out.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

namespace services {

class WebPageCounters {
 public:
  // Writes the counted content of every box under `root`, once after the
  // page's styles are read.
  static void write(const litehtml::element::ptr& root);
};

}  // namespace services
