#include "platform/services/webview/host/WebPageHostCookies.h"

#include <memory>
#include <utility>

#include "platform/services/webview/engine/WebPageWire.h"
#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

// The cookies still being added for one load, and what follows them.
struct Adding {
  std::size_t left = 0;
  std::function<void()> done;
};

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
    SoupCookie* cookie = soup_cookie_parse(line.c_str(), nullptr);
    // Without an origin, only a line naming its Domain makes a cookie WebKit can place.
    if (cookie && soup_cookie_get_domain(cookie)) {
      parsed.push_back(cookie);
    } else if (cookie) {
      soup_cookie_free(cookie);
    }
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
  webkit_cookie_manager_get_all_cookies(cookies->manager_, nullptr, &WebPageHostCookies::onAll, self);
  return G_SOURCE_REMOVE;
}

void WebPageHostCookies::onAll(GObject* manager, GAsyncResult* result, gpointer self) {
  GList* all = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  std::vector<std::string> lines;
  for (GList* item = all; item && lines.size() < WebPageWireLimits::kMostCookies; item = item->next) {
    gchar* line = soup_cookie_to_set_cookie_header(static_cast<SoupCookie*>(item->data));
    if (line && std::char_traits<char>::length(line) <= WebPageWireLimits::kMostCookieBytes) lines.emplace_back(line);
    g_free(line);
  }
  g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  static_cast<WebPageHostCookies*>(self)->changed_(std::move(lines));
}

}  // namespace services
