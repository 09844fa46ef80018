/*
 * Runs one load at a time in the web view and reports how it ended. load passes through
 * trustAhead, whose callback enters begin; WebKit's signals then fill error_, committedWeb_ and
 * again_, and finished reads them either to report the end or to queue another begin. begin and
 * warmUp clear started_, so signals left from the load they replace are passed over until the next
 * WEBKIT_LOAD_STARTED.
 */
#include "platform/services/webview/host/WebPageHostLoader.h"

#include <utility>

#include "platform/services/webview/host/WebPageHostTrust.h"

namespace services {
namespace {

// The warm-up's page: a script runs, a box is laid out.
constexpr const char* kWarmUpPage =
    "<!doctype html><p id='p'>.</p><script>document.getElementById('p').textContent = 'ready';</script>";
constexpr const char* kWarmUpBase = "about:blank";
constexpr const char* kUntrusted = "the server's certificate is not trusted";
// WebKit shows an address it refuses (a port browsers keep pages from) as
// a blank page: the load failed all the same.
constexpr const char* kRefused = "the address cannot be loaded";

bool isWeb(const char* uri) { return uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://")); }

}  // namespace

WebPageHostLoader::WebPageHostLoader(WebKitWebView* view, WebKitWebContext* context, WebPageHostNavigation& navigation,
                                     Events events)
    : view_(view), context_(context), navigation_(navigation), events_(std::move(events)) {
  handlers_[0] = g_signal_connect(view_, "load-changed", G_CALLBACK(&WebPageHostLoader::onChanged), this);
  handlers_[1] = g_signal_connect(view_, "load-failed", G_CALLBACK(&WebPageHostLoader::onFailed), this);
  handlers_[2] =
      g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(&WebPageHostLoader::onTlsFailed), this);
}

WebPageHostLoader::~WebPageHostLoader() {
  // The handlers and the idle source carry a plain pointer to this object, so both go before its
  // fields do.
  for (const gulong handler : handlers_) g_signal_handler_disconnect(view_, handler);
  forgetRetry();
}

void WebPageHostLoader::load(const std::string& url, std::string extraCaPem) {
  extraCaPem_ = std::move(extraCaPem);
  trustAhead(context_, url, extraCaPem_, [this, url] { begin(url); });
}

void WebPageHostLoader::begin(const std::string& url) {
  forgetRetry();
  loading_ = true;
  started_ = false;
  url_ = url;
  error_.reset();
  committedWeb_ = false;
  // Must come before the load starts: the policy handler compares the navigation with this address
  // and would otherwise hold it and ask the app.
  navigation_.expect(url);
  webkit_web_view_load_uri(view_, url.c_str());
}

void WebPageHostLoader::warmUp() {
  forgetRetry();
  loading_ = true;
  started_ = false;
  // An empty url_ marks the warm-up: its about:blank base is no web address, and finished would
  // otherwise report kRefused.
  url_.clear();
  error_.reset();
  webkit_web_view_load_html(view_, kWarmUpPage, kWarmUpBase);
}

void WebPageHostLoader::onChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* loader = static_cast<WebPageHostLoader*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    loader->started_ = true;
    return;
  }
  if (!loader->started_) return;
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    loader->committedWeb_ = isWeb(uri);
    if (loader->committedWeb_) loader->events_.committed(uri);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    loader->finished();
  }
}

gboolean WebPageHostLoader::onFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
  auto* loader = static_cast<WebPageHostLoader*>(self);
  // The first error is kept. Nothing is reported here, because WebKit still sends
  // WEBKIT_LOAD_FINISHED after a failure and finished tells the app then.
  if (loader->started_ && !loader->error_) {
    loader->error_ = error && error->message ? error->message : "the load failed";
  }
  // TRUE keeps WebKit from showing its own error page in the view.
  return TRUE;
}

gboolean WebPageHostLoader::onTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                        gpointer self) {
  auto* loader = static_cast<WebPageHostLoader*>(self);
  if (!loader->started_) return TRUE;
  GUri* address = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const char* host = address ? g_uri_get_host(address) : nullptr;
  if (host && !loader->extraCaPem_.empty() && trustedByExtraCa(certificate, host, loader->extraCaPem_)) {
    webkit_web_context_allow_tls_certificate_for_host(loader->context_, certificate, host);
    // The hop that failed loads again, from where the app's navigation got
    // to: the hops before it were decided already.
    loader->again_ = uri;
  } else if (!loader->error_) {
    loader->error_ = kUntrusted;
  }
  if (address) g_uri_unref(address);
  return TRUE;
}

void WebPageHostLoader::finished() {
  if (!loading_) return;
  // Tested before loading_ is cleared: the load stays open across the retry, so the app hears one
  // end and not the failed hop's. Any error_ of that hop is reset by begin.
  if (again_) {
    // Once WebKit is done with the hop that failed: a load started within
    // its end was now and then cancelled as part of it.
    if (retry_ == 0) retry_ = g_idle_add(&WebPageHostLoader::onRetry, this);
    return;
  }
  loading_ = false;
  if (!url_.empty() && !error_ && !committedWeb_) error_ = kRefused;
  // loading_ and error_ are both cleared before the callback runs, so it finds this load closed
  // and may start another.
  events_.ended(std::exchange(error_, std::nullopt));
}

gboolean WebPageHostLoader::onRetry(gpointer self) {
  auto* loader = static_cast<WebPageHostLoader*>(self);
  // Zeroed first because begin calls forgetRetry, which would otherwise remove the source that is
  // running now.
  loader->retry_ = 0;
  // The address is moved out first: forgetRetry resets again_ inside begin, which still reads its
  // url argument afterwards.
  if (loader->again_) loader->begin(*std::exchange(loader->again_, std::nullopt));
  return G_SOURCE_REMOVE;
}

void WebPageHostLoader::forgetRetry() {
  if (retry_ != 0) g_source_remove(std::exchange(retry_, 0));
  again_.reset();
}

}  // namespace services
