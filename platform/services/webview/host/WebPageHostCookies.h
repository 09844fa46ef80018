#pragma once
// WebPageHostCookies: the cookies of the page host's WebKit, both ways. The
// app's cookies come with a load as Set-Cookie lines, each naming its
// Domain, and are added before the load starts; when WebKit's cookies
// changed (the changes of WebPageHostLimits::kCookieQuietMilliseconds taken together, so a page
// setting cookies without end sends a few lists a second at most), all of
// them go to the app as Set-Cookie lines (domain, path, expiry, Secure,
// HttpOnly), at most WebPageWireLimits::kMostCookies, each at most
// kMostCookieBytes. A change not told yet is told at once before a load's
// answer (flush()), so the app holds what a page set once it hears the page
// loaded.
//
// Thread safety: the main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace services {

class WebPageHostCookies {
 public:
  using Changed = std::function<void(std::vector<std::string>)>;

  WebPageHostCookies(WebKitWebContext* context, Changed changed);
  ~WebPageHostCookies();
  WebPageHostCookies(const WebPageHostCookies&) = delete;
  WebPageHostCookies& operator=(const WebPageHostCookies&) = delete;

  // Adds the cookies (a line that is no cookie is left out); `done` once
  // WebKit holds them all.
  void add(const std::vector<std::string>& cookies, std::function<void()> done);
  // Tells the changes not told yet, if any, then calls `then`.
  void flush(std::function<void()> then);

 private:
  static void onChanged(WebKitCookieManager* manager, gpointer self);
  static gboolean onQuiet(gpointer self);
  static void onAll(GObject* manager, GAsyncResult* result, gpointer report);
  // Asks WebKit for every cookie, tells them, then calls `then`.
  void report(std::function<void()> then);

  WebKitCookieManager* manager_ = nullptr;
  Changed changed_;
  gulong handler_ = 0;
  guint waiting_ = 0;  // the timer of changes not yet told
};

}  // namespace services
