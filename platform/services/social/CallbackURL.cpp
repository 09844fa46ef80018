/*
 * Builds and reads callback addresses so that query names and values survive the round trip. The
 * writer percent-encodes each name and value; parse splits at the separators first and decodes
 * afterwards, so an encoded & inside a value does not cut it. The value and integer lookups then
 * read the decoded map. Scheme and host pass through unencoded.
 */
#include "platform/services/social/CallbackURL.h"

#include <charconv>
#include <cstdio>

namespace services {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

std::string encodeText(const std::string& text) {
  std::string out;
  // The unsigned type matters: a negative char would be widened and print as FFFFFFE9 rather than
  // E9.
  for (const unsigned char c : text) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape is kept as it stands.
std::string decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist, so a text ending in "%4" keeps those two characters.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexDigit(text[i + 1]);
      const int low = hexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%2F" this gives 2 * 16 + 15 = 47, the slash.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    // Reading a plus as a space does not clash with encodeText, which writes a real plus as %2B
    // and a space as %20.
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

}  // namespace

std::string CallbackURL::text() const {
  std::string out = scheme + "://" + host;
  char separator = '?';
  for (const auto& [name, value] : query) {
    out += separator + encodeText(name) + "=" + encodeText(value);
    separator = '&';
  }
  return out;
}

std::optional<CallbackURL> CallbackURL::parse(const std::string& text) {
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  CallbackURL url;
  url.scheme = text.substr(0, schemeEnd);
  const std::size_t hostStart = schemeEnd + 3;
  const std::size_t queryStart = text.find('?', hostStart);
  url.host = text.substr(hostStart, queryStart == std::string::npos ? std::string::npos : queryStart - hostStart);
  if (queryStart == std::string::npos) return url;
  std::size_t start = queryStart + 1;
  // After the last pair end is text.size(), so start becomes one more and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      const std::string name = decode(pair.substr(0, equals));
      // A pair without = gets an empty value, and a repeated name keeps its last one.
      url.query[name] = equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return url;
}

std::string CallbackURL::value(const std::string& name) const {
  const auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

int CallbackURL::integer(const std::string& name, int fallback) const {
  const std::string text = value(name);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12x", an empty text and a number too large for int all give the fallback; "-1" is read as -1.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return number;
}

}  // namespace services

namespace services {

std::string CallbackURL::escape(const std::string& text) { return encodeText(text); }

}  // namespace services
