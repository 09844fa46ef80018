/*
 * Wraps OpenSSL and ICU behind static helpers that keep no state between calls. Failures in
 * hashing or matching come back as an empty string or false rather than as an exception. Random
 * integers are built from the same byte source as random blocks.
 */
#include "platform/foundation/Text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <unicode/regex.h>

#include <cerrno>
#include <memory>

namespace foundation {


std::string Digest::md5(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x3F gives "3f".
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
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at filled.
    ssize_t n = ::getrandom(out.data() + filled, count - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

std::uint32_t SecureRandom::uint32() {
  Data b = bytes(4);
  // The first byte is the lowest: 01 02 00 00 gives 513.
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
  // The matcher refers to this string without copying it, so input must outlive matcher.
  icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status)) return false;
  matcher->setTimeLimit(kRegexTimeLimit, status);
  matcher->setStackLimit(kRegexStackLimitKB * 1024, status);
  bool matched = matcher->matches(status);
  // Passing a limit sets a failure status, which makes the answer false.
  return U_SUCCESS(status) && matched;
}

}  // namespace foundation
