/*
 * Cuts a text into words and single spaces in one pass over its UTF-16 units, while a running
 * count keeps the matching UTF-8 byte offset. The line breaker says where words split, but a
 * layout space ends a word whatever it says.
 */
#include "platform/services/webview/engine/WebPageWords.h"

#include <string>

#include "platform/foundation/Unicode.h"

namespace services {
namespace {

bool isLayoutSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\f';
}

// Bytes of the UTF-8 form of one UTF-16 unit (a surrogate is half of a
// four-byte character).
std::size_t utf8BytesOf(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (unit >= 0xD800 && unit <= 0xDFFF) return 2;
  return 3;
}

}  // namespace

std::vector<WebPagePiece> WebPageWords::of(std::string_view text, uikit::LineBreaker& lineBreaker) {
  const std::u16string units = foundation::UTF16::fromUTF8(text);
  const std::vector<bool> breaks = lineBreaker.opportunities(units);
  std::vector<WebPagePiece> pieces;
  std::size_t wordStart = 0;
  std::size_t at = 0;  // byte offset of units[i]
  const auto endWord = [&] {
    // Nothing is added between two spaces in a row, or for a break right after a space.
    if (at > wordStart) pieces.push_back({wordStart, at, false});
    wordStart = at;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::size_t bytes = utf8BytesOf(units[i]);
    if (isLayoutSpace(units[i])) {
      endWord();
      pieces.push_back({at, at + bytes, true});
      wordStart = at + bytes;
    } else if (breaks[i]) {
      // The break falls before this unit, since its bytes are not yet counted in `at`.
      endWord();
    }
    at += bytes;
  }
  endWord();
  return pieces;
}

}  // namespace services
