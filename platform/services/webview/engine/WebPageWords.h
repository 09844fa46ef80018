#pragma once
// WebPageWords: the words and spaces litehtml lays a text out in. Words are
// the pieces between the Unicode line-breaking rules' opportunities
// (LineBreaker.h), so a line never starts with closing punctuation; each
// whitespace character litehtml lays out as a space (space, tab, line
// feed, carriage return, form feed) is a space of its own, and a
// non-breaking space stays inside its word. The page engine lays words out
// by it and the page budget counts them by it.
//
// Thread safety: as the LineBreaker given.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/uikit/LineBreaker.h"

namespace services {

struct WebPagePiece {
  std::size_t begin = 0;  // UTF-8 byte offsets in the text
  std::size_t end = 0;
  bool space = false;
};

class WebPageWords {
 public:
  // The pieces of `text` (valid UTF-8) in order.
  static std::vector<WebPagePiece> of(std::string_view text, uikit::LineBreaker& lineBreaker);
};

}  // namespace services
