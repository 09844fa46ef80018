/*
 * Sorts, resolves and splits the addresses of links, with libcurl's URL parser doing the work for
 * web addresses. A link is first trimmed and its scheme read by hand; script and outside-app links
 * keep their own text, and the rest are resolved against the base. Failure shows as empty strings,
 * never as an exception or error code, so callers test for emptiness. No state is kept between
 * calls: each parse makes its own handle.
 */
#include "platform/services/webview/wire/WebURL.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <string_view>

namespace services {
namespace {

struct URLHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleFree>;

// A part the URL lacks and a failed read both come back empty. libcurl allocates the text, so it
// is copied and then released with curl_free.
std::string part(CURLU* handle, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

constexpr std::string_view kScriptScheme = "javascript";
// The schemes the phone hands to its own apps (mail, phone, messages).
constexpr std::string_view kOutsideAppSchemes[] = {"mailto", "tel", "sms"};

// The scheme an address is written with, in lower case (empty when it
// names none: a relative address).
std::string schemeOf(std::string_view address) {
  // The text before the first colon counts only if it is spelled as a scheme: "a/b:c" gives none,
  // because of the slash, and "TEL:5" gives "tel".
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = address.substr(0, colon);
  const auto schemeCharacter = [](unsigned char c) { return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.'; };
  if (std::isalpha(static_cast<unsigned char>(scheme.front())) == 0 ||
      !std::all_of(scheme.begin(), scheme.end(), schemeCharacter)) {
    return {};
  }
  return asciiLowerCased(std::string(scheme));
}

// `text` without the ASCII white space around it, as a browser reads a link.
std::string_view trimmed(std::string_view text) {
  // The result is a view into the caller's text, which must outlive it.
  constexpr std::string_view kSpace = " \t\n\f\r";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

WebLinkKind webLinkKind(const std::string& address) {
  const std::string scheme = schemeOf(trimmed(address));
  if (scheme == kScriptScheme) return WebLinkKind::Script;
  const bool outside =
      std::find(std::begin(kOutsideAppSchemes), std::end(kOutsideAppSchemes), scheme) != std::end(kOutsideAppSchemes);
  // Relative addresses and unlisted schemes also end up as Web.
  return outside ? WebLinkKind::OutsideApp : WebLinkKind::Web;
}

std::string resolveWebLink(const std::string& base, const std::string& href) {
  const std::string_view link = trimmed(href);
  if (webLinkKind(std::string(link)) == WebLinkKind::Web) return resolveWebURL(base, std::string(link));
  const std::string scheme = schemeOf(link);
  // Only the scheme's case changes: "TEL:5" becomes "tel:5". libcurl, called without flags, would
  // refuse these schemes.
  return scheme + std::string(link.substr(scheme.size()));
}

std::string scriptOfLink(const std::string& address) {
  const std::string_view link = trimmed(address);
  // Expects a link of kind Script: it drops 11 characters, "javascript:", without checking them.
  // The min keeps substr from throwing on shorter text.
  return percentDecoded(std::string(link.substr(std::min(link.size(), kScriptScheme.size() + 1))));
}

std::string asciiLowerCased(std::string text) {
  // Only A to Z change, whatever the locale, so the bytes of UTF-8 characters pass through intact.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

WebURLParts parseWebURL(const std::string& url) {
  URLHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  return {asciiLowerCased(part(handle.get(), CURLUPART_SCHEME)), asciiLowerCased(part(handle.get(), CURLUPART_HOST))};
}

bool isWebAddress(const std::string& url) {
  const WebURLParts parts = parseWebURL(url);
  return (parts.scheme == "http" || parts.scheme == "https") && !parts.host.empty();
}

std::string resolveWebURL(const std::string& base, const std::string& reference) {
  URLHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (reference.empty() || reference.front() == '#') {
    // The base itself with the reference's fragment (libcurl would take the
    // base's folder): a link within the page names the page.
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const std::string resolved = part(handle.get(), CURLUPART_URL) + reference;
    return curl_url_set(handle.get(), CURLUPART_URL, resolved.c_str(), 0) == CURLUE_OK ? resolved : std::string();
  }
  // The handle already holds the base, so libcurl resolves a relative reference against it; an
  // absolute one replaces it.
  if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return {};
  return part(handle.get(), CURLUPART_URL);
}

WebURLFragment splitWebURLFragment(const std::string& url) {
  WebURLFragment split;
  const std::size_t hash = url.find('#');
  // Tells "page#", with an empty fragment, from "page", with none.
  split.hasFragment = hash != std::string::npos;
  if (split.hasFragment) split.fragment = url.substr(hash + 1);
  URLHandle handle(curl_url());
  if (handle && curl_url_set(handle.get(), CURLUPART_URL, url.substr(0, hash).c_str(), 0) == CURLUE_OK) {
    split.document = part(handle.get(), CURLUPART_URL);
  }
  return split;
}

std::string percentDecoded(const std::string& text) {
  const auto hexValue = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text; a malformed or cut-off escape such as "%4" is kept as
    // written.
    const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
    if (low < 0) {
      decoded += text[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    // Decoded output is not scanned again: "%2541" gives "%41", not "A".
    i += 2;
  }
  return decoded;
}

}  // namespace services
