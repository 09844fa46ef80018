#include "platform/foundation/Text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <unicode/regex.h>

#include <cerrno>
#include <memory>

namespace foundation {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `i`; a byte that starts no valid sequence counts
// as one U+FFFD. Answers the code point and sets `size` to the bytes used.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& size) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (i + need >= s.size()) return kReplacement;
  for (std::size_t k = 1; k <= need; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  size = need + 1;
  return cp;
}

std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void appendUTF8(std::string& out, char32_t cp) {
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

// Byte offset where UTF-16 unit `units` starts. When it falls inside a
// surrogate pair, the offset of the pair's start: a cut there keeps the pair
// whole on the right side of the cut.
std::size_t byteOffsetForUnits(std::string_view text, std::size_t units) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < text.size()) {
    std::size_t size;
    count += unitsOf(decodeAt(text, i, size));
    if (count > units) break;
    i += size;
  }
  return i;
}

}  // namespace

std::string Digest::md5(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

Data SecureRandom::bytes(std::size_t count) {
  Data out(count);
  if (count == 0) return out;
  if (RAND_bytes(out.data(), static_cast<int>(count)) == 1) return out;
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t n = ::getrandom(out.data() + filled, count - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

std::uint32_t SecureRandom::uint32() {
  Data b = bytes(4);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool RegularExpression::wholeMatch(std::string_view pattern, std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0,
      parseError, status));
  if (U_FAILURE(status)) return false;
  icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status)) return false;
  matcher->setTimeLimit(kRegexTimeLimit, status);
  matcher->setStackLimit(kRegexStackLimitKB * 1024, status);
  bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

std::u16string UTF16::fromUTF8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) {
    char32_t cp = decodeAt(text, i, size);
    if (cp >= 0x10000) {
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
      appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUTF8(out, kReplacement);  // a lone surrogate
    } else {
      appendUTF8(out, u);
    }
  }
  return out;
}

std::size_t UTF16::length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0, size = 0; i < text.size(); i += size) units += unitsOf(decodeAt(text, i, size));
  return units;
}

std::string UTF16::prefix(std::string_view text, std::size_t units) {
  return std::string(text.substr(0, byteOffsetForUnits(text, units)));
}

std::string UTF16::substring(std::string_view text, std::size_t location, std::size_t length) {
  std::size_t begin = byteOffsetForUnits(text, location);
  std::size_t end = length > SIZE_MAX - location ? text.size() : byteOffsetForUnits(text, location + length);
  return end > begin ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace foundation
