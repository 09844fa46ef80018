/*
 * Walks UTF-8 one code point at a time and derives UTF-16 counts, cuts and conversions from that
 * walk. The loops over UTF-8 start at byte 0 and step by the size that decode reports, which is at
 * least 1, so they end on broken input too. Bad input turns into U+FFFD instead of an error. Cuts
 * are counted in UTF-16 units but made at byte offsets where a decoded character starts.
 */
#include "platform/foundation/Unicode.h"

#include <cstdint>

namespace foundation {

namespace {

// Code points from 0x10000 up need a surrogate pair in UTF-16.
std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Byte offset where UTF-16 unit `units` starts. When it falls inside a
// surrogate pair, the offset of the pair's start: a cut there keeps the pair
// whole on the right side of the cut.
std::size_t byteOffsetForUnits(std::string_view text, std::size_t units) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < text.size()) {
    std::size_t size;
    count += unitsOf(UTF8::decode(text, i, size));
    // For "a", U+1F600, "b" and units 2, the count goes 1, then 3, so the result is byte 1, before
    // the pair.
    if (count > units) break;
    i += size;
  }
  return i;
}

}  // namespace

char32_t UTF8::decode(std::string_view s, std::size_t i, std::size_t& size) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  // Failures below leave size at 1, so the caller goes on at the next byte.
  size = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    // minimum is the smallest value that needs this length; a smaller one is an overlong form such
    // as C0 80.
    need = 1, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  if (i + need >= s.size()) return kReplacementCharacter;
  for (std::size_t k = 1; k <= need; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return kReplacementCharacter;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF) return kReplacementCharacter;
  // Set before the surrogate test, so ED A0 80 is consumed as one piece of three bytes.
  size = need + 1;
  // An encoded surrogate is well formed but names no character: one U+FFFD.
  return cp >= 0xD800 && cp <= 0xDFFF ? kReplacementCharacter : cp;
}

void UTF8::append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool UTF8::isValid(std::string_view text) {
  static constexpr std::string_view kEncodedReplacement = "\xef\xbf\xbd";
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) {
    // A genuine U+FFFD in the text decodes to the same value as an error; its three bytes tell
    // them apart.
    if (decode(text, i, size) == kReplacementCharacter && text.substr(i, size) != kEncodedReplacement) return false;
  }
  return true;
}

std::vector<char32_t> UTF8::codePoints(std::string_view text, std::vector<std::size_t>* starts) {
  std::vector<char32_t> points;
  for (std::size_t at = 0, size = 0; at < text.size(); at += size) {
    points.push_back(decode(text, at, size));
    if (starts) starts->push_back(at);
  }
  return points;
}

std::string UTF8::sanitized(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A bad byte grows to three, so out may outgrow the reserve.
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) append(out, decode(text, i, size));
  return out;
}

std::u16string UTF16::fromUTF8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) {
    char32_t cp = UTF8::decode(text, i, size);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the top ten bits give D83D, the low ten DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string UTF16::toUTF8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      UTF8::append(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      // The low surrogate is used up here; the loop's own step passes the high one.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      UTF8::append(out, kReplacementCharacter);  // a lone surrogate
    } else {
      UTF8::append(out, u);
    }
  }
  return out;
}

std::size_t UTF16::length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) units += unitsOf(UTF8::decode(text, i, size));
  return units;
}

std::string UTF16::prefix(std::string_view text, std::size_t units) {
  return std::string(text.substr(0, byteOffsetForUnits(text, units)));
}

std::string UTF16::substring(std::string_view text, std::size_t location, std::size_t length) {
  std::size_t begin = byteOffsetForUnits(text, location);
  // Comparing this way avoids a wrapped sum when length is huge, and takes everything to the end.
  std::size_t end = length > SIZE_MAX - location ? text.size() : byteOffsetForUnits(text, location + length);
  // Both ends can fall in the same pair, which gives an empty string.
  return end > begin ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace foundation
