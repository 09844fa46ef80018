#pragma once
// The shared cookie store of the web views: cookies set by pages' replies
// ("set-cookie") and sent back with later requests to the same host (or, for
// a cookie with a Domain attribute, its sub-domains). A cookie marked Secure
// goes out over https only. Attributes other than Domain and Secure are not
// kept: every cookie lives until it is replaced or the store is cleared.
//
// Thread safety: every member may be called from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct HTTPCookie {
  std::string name;
  std::string value;
  std::string domain;      // lower case host, or the Domain attribute
  bool hostOnly = true;    // false: sub-domains of `domain` get it too
  bool secure = false;
};

class HTTPCookieStorage {
 public:
  static std::shared_ptr<HTTPCookieStorage> sharedHTTPCookieStorage();

  // Stores the cookies of one reply's "set-cookie" values (several joined
  // by "\n") received from `url`. A Domain attribute that does not cover the
  // reply's host is refused, as a browser refuses it.
  void setCookiesFromHeader(const std::string& setCookieHeader, const std::string& url);
  // Stores the cookies a page process's engine holds, as its Set-Cookie
  // lines, each naming the Domain it belongs to (a leading dot: its
  // sub-domains too); a line naming none is refused.
  void setCookiesFromPage(const std::vector<std::string>& lines);
  // Every cookie as a Set-Cookie line naming its Domain (a leading dot for
  // one its sub-domains get), for a page process's engine.
  std::vector<std::string> setCookieLines() const;
  // The "Cookie" header value for a request to `url`; empty when none.
  std::string cookieHeaderForURL(const std::string& url) const;
  std::vector<HTTPCookie> cookies() const;
  void deleteAllCookies();

 private:
  mutable std::mutex mutex_;
  std::vector<HTTPCookie> cookies_;
};

}  // namespace services
