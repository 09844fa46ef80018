/*
 * Parses each address in a libcurl URL handle made for that call and freed on return, copying the
 * wanted parts out; failures come back as empty strings.
 */
#include "platform/services/webview/WebURL.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace services {
namespace {

struct URLHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleFree>;

std::string part(CURLU* handle, CURLUPart which) {
  char* text = nullptr;
  // A part the address lacks is an error code here, so it reads as empty.
  if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

std::string asciiLowerCased(std::string text) {
  // Plain byte ranges ignore the locale and leave UTF-8 bytes unchanged.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

WebURLParts parseWebURL(const std::string& url) {
  URLHandle handle(curl_url());
  // With no flags set, an address without a scheme, such as "a.com/x", fails here.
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
  if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return {};
  return part(handle.get(), CURLUPART_URL);
}

}  // namespace services
