#pragma once
// WebPageDocumentBudget: the page's own budget, in its page process (not the
// app's count of page processes, WebPageProcessBudget, nor the drawn parts'
// memory, WebPageTileBudget): holds a parsed page (libxml2's tree) within
// WebPageLimits before litehtml sees it. One account charges the page's
// layout memory and time part by part in document order: each element (with its
// attributes), comment and processing instruction, each word and space
// of its text, and the parser's look-ups of stray end tags. The parser charges
// each part as it reads it and stops at the first that does not fit; an
// element nested deeper than the most is built as a child of the deepest
// element nested as written, with its attributes and text. The tree is then walked in document order: style
// rules with too many selector steps, or past the most rules, selectors or
// declarations, are left out of its style sheets; each part is charged again,
// elements with what the style rules may cost them, and the first one that
// does not fit is cut with everything after it.
//
// Thread safety: one page per call; no state kept between calls.

#include <libxml/HTMLparser.h>

#include <string>

namespace services {

class WebPageDocumentBudget {
 public:
  // `text` parsed (libxml2's HTML parser with `options`); `cut` is set when
  // the parser stopped at the limits. Null when nothing parses.
  static xmlDocPtr parse(const std::string& text, const char* url, const char* encoding, int options, bool& cut);
  // Bounds `document` in place; true when a part of it was cut.
  static bool bound(xmlDocPtr document);
};

}  // namespace services
