#pragma once
// Small URL helpers of the web view, over libcurl's URL parser: the scheme
// and host of an address and the address a relative link or redirect target
// points to from a page.
//
// Thread safety: stateless; callable from any thread.

#include <string>

namespace services {

struct WebURLParts {
  std::string scheme;  // lower case, empty when the address cannot be parsed
  std::string host;    // lower case
};

WebURLParts parseWebURL(const std::string& url);
// True for an address the web view loads: an http or https one with a host.
bool isWebAddress(const std::string& url);
// ASCII letters of `text` in lower case (host names, schemes).
std::string asciiLowerCased(std::string text);
// `reference` resolved against `base`; empty when either cannot be parsed.
std::string resolveWebURL(const std::string& base, const std::string& reference);

}  // namespace services
