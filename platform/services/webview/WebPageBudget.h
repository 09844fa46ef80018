#pragma once
// WebPageBudget: holds a parsed page (libxml2's tree) within WebPageLimits
// before litehtml sees it. The parser stops once the page's elements and
// words are more than the layout could hold; the tree is then walked in document
// order: style rules with too many selector steps, or past the most rules,
// are left out of its style sheets; elements nested too deep are replaced
// by their text; each element, word and space is charged to the page's
// layout memory and styling time, and the first one past either is cut
// with everything after it.
//
// Thread safety: one page per call; no state kept between calls.

#include <libxml/HTMLparser.h>

#include <string>

namespace services {

class WebPageBudget {
 public:
  // `text` parsed (libxml2's HTML parser with `options`); `cut` is set when
  // the parser stopped at the limits. Null when nothing parses.
  static xmlDocPtr parse(const std::string& text, const char* url, const char* encoding, int options, bool& cut);
  // Bounds `document` in place; true when a part of it was cut.
  static bool bound(xmlDocPtr document);
};

}  // namespace services
