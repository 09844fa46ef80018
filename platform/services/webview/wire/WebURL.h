#pragma once
// Small URL helpers of the web view, over libcurl's URL parser: the scheme
// and host of an address, the address a relative link or redirect target
// points to from a page, and the document and fragment an address names.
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
// What a page's link names, by its scheme: a web address (or one relative
// to the page), an address another app of the phone opens (mailto:, tel:,
// sms:, which the phone hands to its mail, phone and messages apps) or a
// script of the page (javascript:).
enum class WebLinkKind { Web, OutsideApp, Script };
WebLinkKind webLinkKind(const std::string& address);
// The address a page's link `href` names from the page at `base`: a web
// address resolved against it (empty when either cannot be parsed), any
// other kind as written, its scheme in lower case and the white space
// around it trimmed.
std::string resolveWebLink(const std::string& base, const std::string& href);
// The script a javascript: address runs, its %XX escapes decoded, as a
// browser runs it.
std::string scriptOfLink(const std::string& address);
// `reference` resolved against `base`; empty when either cannot be parsed.
// A reference of only a fragment (or empty) names the base itself.
std::string resolveWebURL(const std::string& base, const std::string& reference);

// An address split at its first '#': the document it names, in the
// parser's form (empty when it cannot be parsed), and the fragment after
// the '#' as written.
struct WebURLFragment {
  std::string document;
  bool hasFragment = false;
  std::string fragment;
};
WebURLFragment splitWebURLFragment(const std::string& url);
// `text` with its %XX escapes decoded (a '%' not followed by two hex
// digits stays as it is).
std::string percentDecoded(const std::string& text);

}  // namespace services
