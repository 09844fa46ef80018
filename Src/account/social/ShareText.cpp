#include "Src/account/social/ShareText.h"

#include "platform/foundation/Unicode.h"

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

// Code points that belong to the character before them.
bool extendsPrevious(char32_t c) {
  return c == kZeroWidthJoiner || (c >= 0xFE00 && c <= 0xFE0F) ||  // variation selectors
         (c >= 0x1F3FB && c <= 0x1F3FF) ||                          // skin tones
         (c >= 0x0300 && c <= 0x036F) ||                            // combining marks
         c == 0x20E3 ||                                             // keycap
         (c >= 0xE0020 && c <= 0xE007F);                            // tag characters
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

std::size_t utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace

std::string ShareText::cut(const std::string& text, std::size_t maxLength, std::size_t cutLength) {
  if (foundation::UTF16::length(text) <= maxLength) return text;
  // Walk the characters: a character starts at a code point that neither
  // extends the one before it nor follows a joiner.
  std::size_t units = 0;
  std::size_t keptBytes = 0;  // end of the last whole character that fits
  std::size_t index = 0;
  char32_t previous = 0;
  std::size_t regionalRun = 0;  // regional indicators in a row: two make a flag
  while (index < text.size()) {
    std::size_t size = 0;
    const char32_t c = foundation::UTF8::decode(text, index, size);
    const bool secondOfFlag = isRegionalIndicator(c) && regionalRun % 2 == 1;
    regionalRun = isRegionalIndicator(c) ? regionalRun + 1 : 0;
    const bool startsCharacter =
        index > 0 && !extendsPrevious(c) && previous != kZeroWidthJoiner && !secondOfFlag;
    if (startsCharacter) keptBytes = index;
    units += utf16Units(c);
    if (units > cutLength) return text.substr(0, keptBytes);
    previous = c;
    index += size;
  }
  return text;
}
