/*
 * Matches page addresses against the listed hosts; the https-only check puts a stricter scheme
 * test before the http-or-https one.
 */
#include "platform/services/webview/WebHostAllowList.h"

#include <algorithm>

#include "platform/services/webview/wire/WebURL.h"

namespace services {

WebHostAllowList::WebHostAllowList(std::vector<std::string> hosts) {
  for (std::string& host : hosts) {
    // An empty entry would match any host that ends in a dot.
    if (!host.empty()) hosts_.push_back(asciiLowerCased(std::move(host)));
  }
}

bool WebHostAllowList::allows(const std::string& url) const {
  return parseWebURL(url).scheme == "https" && listsHostOf(url);
}

bool WebHostAllowList::listsHostOf(const std::string& url) const {
  const WebURLParts parts = parseWebURL(url);
  if ((parts.scheme != "https" && parts.scheme != "http") || parts.host.empty()) return false;
  return std::any_of(hosts_.begin(), hosts_.end(), [&](const std::string& allowed) {
    if (parts.host == allowed) return true;
    // The size check keeps this index from wrapping; for "badexample.org" against "example.org" it
    // is 2, a 'd', so no match.
    return parts.host.size() > allowed.size() && parts.host.ends_with(allowed) &&
           parts.host[parts.host.size() - allowed.size() - 1] == '.';
  });
}

}  // namespace services
