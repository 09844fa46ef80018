#include "platform/services/webview/host/WebPageHostCookies.h"

#include <memory>
#include <utility>

#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

// The cookies still being added for one load, and what follows them.
struct Adding {
  std::size_t left = 0;
  std::function<void()> done;
};

// A report of every cookie under way, and what follows it.
struct Report {
  WebPageHostCookies* cookies;
  std::function<void()> then;
};

// A Set-Cookie line of the app's as WebKit takes it: each line names its
// Domain, with a leading dot for one its sub-domains get too, without one
// for its host's alone. It is parsed as coming from that host, a line for
// the host alone without the attribute (which the parse would take for a
// domain cookie, one a single-label host such as localhost cannot hold).
// Null when the line is no cookie or names no Domain.
SoupCookie* cookieOf(const std::string& line) {
  gchar** fields = g_strsplit(line.c_str(), ";", -1);
  std::string domain;
  std::string others;
  for (gchar** field = fields; *field; ++field) {
    gchar* stripped = g_strstrip(*field);
    if (g_ascii_strncasecmp(stripped, "domain=", 7) == 0) {
      gchar* lower = g_ascii_strdown(g_strstrip(stripped + 7), -1);
      domain = lower;
      g_free(lower);
    } else {
      others += std::string(others.empty() ? "" : "; ") + stripped;
    }
  }
  g_strfreev(fields);
  const bool hostOnly = !domain.starts_with(".");
  const std::string host = hostOnly ? domain : domain.substr(1);
  if (host.empty()) return nullptr;
  GUri* origin = g_uri_build(G_URI_FLAGS_NONE, "https", nullptr, host.c_str(), -1, "/", nullptr, nullptr);
  SoupCookie* cookie = soup_cookie_parse(hostOnly ? others.c_str() : line.c_str(), origin);
  g_uri_unref(origin);
  return cookie;
}

void onAdded(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* adding = static_cast<Adding*>(data);
  webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  if (--adding->left > 0) return;
  std::unique_ptr<Adding> finished(adding);
  finished->done();
}

}  // namespace

WebPageHostCookies::WebPageHostCookies(WebKitWebContext* context, Changed changed) : changed_(std::move(changed)) {
  manager_ = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
  handler_ = g_signal_connect(manager_, "changed", G_CALLBACK(&WebPageHostCookies::onChanged), this);
}

WebPageHostCookies::~WebPageHostCookies() {
  g_signal_handler_disconnect(manager_, handler_);
  if (waiting_ != 0) g_source_remove(waiting_);
}

void WebPageHostCookies::add(const std::vector<std::string>& cookies, std::function<void()> done) {
  std::vector<SoupCookie*> parsed;
  for (const std::string& line : cookies) {
    if (SoupCookie* cookie = cookieOf(line)) parsed.push_back(cookie);
  }
  if (parsed.empty()) {
    done();
    return;
  }
  auto* adding = new Adding{parsed.size(), std::move(done)};
  for (SoupCookie* cookie : parsed) {
    webkit_cookie_manager_add_cookie(manager_, cookie, nullptr, &onAdded, adding);
    soup_cookie_free(cookie);
  }
}

void WebPageHostCookies::onChanged(WebKitCookieManager*, gpointer self) {
  auto* cookies = static_cast<WebPageHostCookies*>(self);
  if (cookies->waiting_ != 0) return;
  cookies->waiting_ = g_timeout_add(WebPageHostLimits::kCookieQuietMilliseconds, &WebPageHostCookies::onQuiet, self);
}

gboolean WebPageHostCookies::onQuiet(gpointer self) {
  auto* cookies = static_cast<WebPageHostCookies*>(self);
  cookies->waiting_ = 0;
  cookies->report([] {});
  return G_SOURCE_REMOVE;
}

void WebPageHostCookies::flush(std::function<void()> then) {
  if (waiting_ == 0) {
    then();
    return;
  }
  g_source_remove(std::exchange(waiting_, 0));
  report(std::move(then));
}

void WebPageHostCookies::report(std::function<void()> then) {
  webkit_cookie_manager_get_all_cookies(manager_, nullptr, &WebPageHostCookies::onAll,
                                        new Report{this, std::move(then)});
}

void WebPageHostCookies::onAll(GObject* manager, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Report> report(static_cast<Report*>(data));
  GList* all = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  std::vector<std::string> lines;
  for (GList* item = all; item && lines.size() < WebPageWireLimits::kMostCookies; item = item->next) {
    gchar* line = soup_cookie_to_set_cookie_header(static_cast<SoupCookie*>(item->data));
    if (line && std::char_traits<char>::length(line) <= WebPageWireLimits::kMostCookieBytes) lines.emplace_back(line);
    g_free(line);
  }
  g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  report->cookies->changed_(std::move(lines));
  report->then();
}

}  // namespace services
