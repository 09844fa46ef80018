/*
 * Turns Set-Cookie lines into a list of cookies and builds the Cookie header for a request from
 * that list. Lines from a reply and lines from a page's engine both go through parseCookie, which
 * checks a Domain against an origin host; the result then replaces any kept cookie of the same
 * name and domain. Members that touch the list lock the mutex themselves, and it is not recursive,
 * so none may call another while holding it.
 */
#include "platform/services/webview/HTTPCookieStorage.h"

#include <algorithm>
#include <sstream>

#include "platform/services/webview/wire/WebURL.h"

namespace services {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool domainCovers(const std::string& domain, const std::string& host) {
  return host == domain ||
         (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

// One "set-cookie" value; nullopt when it has no name or an unfit Domain.
std::optional<HTTPCookie> parseCookie(const std::string& line, const WebURLParts& origin) {
  std::istringstream fields(line);
  std::string field;
  if (!std::getline(fields, field, ';')) return std::nullopt;
  // Only the first '=' splits, so "id=a=b" gives the name "id" and the value "a=b".
  const auto equals = field.find('=');
  if (equals == std::string::npos) return std::nullopt;
  HTTPCookie cookie{trimmed(field.substr(0, equals)), trimmed(field.substr(equals + 1)), origin.host};
  if (cookie.name.empty()) return std::nullopt;
  while (std::getline(fields, field, ';')) {
    const auto split = field.find('=');
    // For a flag without '=', split is npos and substr takes the whole field, so a bare "Secure"
    // is recognised.
    const std::string attribute = asciiLowerCased(trimmed(field.substr(0, split)));
    if (attribute == "secure") cookie.secure = true;
    if (attribute == "domain" && split != std::string::npos) {
      std::string domain = asciiLowerCased(trimmed(field.substr(split + 1)));
      if (domain.starts_with(".")) domain.erase(0, 1);
      if (domain.empty() || !domainCovers(domain, origin.host)) return std::nullopt;
      cookie.domain = domain;
      cookie.hostOnly = false;
    }
  }
  return cookie;
}

// The Domain attribute of a Set-Cookie line, lower case, as written.
std::string domainOf(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  // Skips the name=value pair, so a cookie that is itself named "domain" is not taken for the
  // attribute.
  std::getline(fields, field, ';');
  while (std::getline(fields, field, ';')) {
    const auto split = field.find('=');
    if (split != std::string::npos && asciiLowerCased(trimmed(field.substr(0, split))) == "domain") {
      return asciiLowerCased(trimmed(field.substr(split + 1)));
    }
  }
  return {};
}

}  // namespace

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::sharedHTTPCookieStorage() {
  static const auto storage = std::make_shared<HTTPCookieStorage>();
  return storage;
}

void HTTPCookieStorage::setCookiesFromHeader(const std::string& setCookieHeader, const std::string& url) {
  const WebURLParts origin = parseWebURL(url);
  if (origin.host.empty()) return;
  std::istringstream lines(setCookieHeader);
  std::string line;
  std::lock_guard<std::mutex> lock(mutex_);
  while (std::getline(lines, line)) {
    std::optional<HTTPCookie> cookie = parseCookie(line, origin);
    if (!cookie) continue;
    // hostOnly is not part of the match, so a host-only cookie and a sub-domain one with equal
    // name and domain replace each other.
    std::erase_if(cookies_, [&](const HTTPCookie& kept) {
      return kept.name == cookie->name && kept.domain == cookie->domain;
    });
    cookies_.push_back(std::move(*cookie));
  }
}

void HTTPCookieStorage::setCookiesFromPage(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& line : lines) {
    const std::string domain = domainOf(line);
    const bool hostOnly = !domain.starts_with(".");
    WebURLParts origin;
    // The line's own domain serves as the origin, so parseCookie's cover check compares it with
    // itself. For ".example.com" the host is "example.com" and hostOnly is false.
    origin.host = hostOnly ? domain : domain.substr(1);
    if (origin.host.empty()) continue;
    std::optional<HTTPCookie> cookie = parseCookie(line, origin);
    if (!cookie) continue;
    // parseCookie clears hostOnly for any Domain attribute; here only the leading dot decides,
    // which lets setCookieLines output read back unchanged.
    cookie->hostOnly = hostOnly;
    std::erase_if(cookies_,
                  [&](const HTTPCookie& kept) { return kept.name == cookie->name && kept.domain == cookie->domain; });
    cookies_.push_back(std::move(*cookie));
  }
}

std::vector<std::string> HTTPCookieStorage::setCookieLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const HTTPCookie& cookie : cookies_) {
    lines.push_back(cookie.name + "=" + cookie.value + "; Domain=" + (cookie.hostOnly ? "" : ".") + cookie.domain +
                    "; Path=/" + (cookie.secure ? "; Secure" : ""));
  }
  return lines;
}

std::string HTTPCookieStorage::cookieHeaderForURL(const std::string& url) const {
  const WebURLParts target = parseWebURL(url);
  std::string header;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const HTTPCookie& cookie : cookies_) {
    if (cookie.secure && target.scheme != "https") continue;
    const bool matches = cookie.hostOnly ? target.host == cookie.domain : domainCovers(cookie.domain, target.host);
    if (!matches) continue;
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  // The copy is made under the lock, so callers can walk it while other threads change the store.
  std::lock_guard<std::mutex> lock(mutex_);
  return cookies_;
}

void HTTPCookieStorage::deleteAllCookies() {
  std::lock_guard<std::mutex> lock(mutex_);
  cookies_.clear();
}

}  // namespace services
