#pragma once
// WebPageHostLoader: the loads the app asks of the page host, from their
// start to their end. A load goes ahead without asking the app back
// (WebPageHostNavigation::expect); a page whose certificate the system
// does not trust loads again once it verifies against the load's extra
// authorities (WebPageHostTrust), else the load fails; so does one that
// shows no web page (WebKit blanks an address it refuses). An https
// address's certificate is trusted ahead of its load where it can be
// (WebPageHostTrust::trustAhead). Whatever loads, each commit of a web
// page is told (with the address after redirects); the end of a load the
// host started (the page's load event passed, or its failure,
// a cancelled or ignored one included) is told once. A warm-up loads a
// tiny page with a script, so WebKit's processes start and are ready.
//
// Thread safety: the main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/services/webview/host/WebPageHostNavigation.h"

namespace services {

class WebPageHostLoader {
 public:
  struct Events {
    std::function<void(std::string url)> committed;
    // Empty: the load finished; else why it failed.
    std::function<void(std::optional<std::string> error)> ended;
  };

  WebPageHostLoader(WebKitWebView* view, WebKitWebContext* context, WebPageHostNavigation& navigation, Events events);
  ~WebPageHostLoader();
  WebPageHostLoader(const WebPageHostLoader&) = delete;
  WebPageHostLoader& operator=(const WebPageHostLoader&) = delete;

  void load(const std::string& url, std::string extraCaPem);
  void warmUp();

 private:
  static void onChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean onTlsFailed(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
  // Loads one hop of the load asked last: its first, or one that loads again.
  void begin(const std::string& url);
  void finished();
  static gboolean onRetry(gpointer self);
  // Drops a hop waiting to load again: a new load or warm-up replaces it.
  void forgetRetry();

  WebKitWebView* const view_;
  WebKitWebContext* const context_;
  WebPageHostNavigation& navigation_;
  Events events_;
  gulong handlers_[3] = {};
  bool loading_ = false;
  // WebKit has started the load asked last. What it tells before that is
  // the end of the load this one replaced (a hop cancelled once its
  // certificate was trusted, the warm-up's page): none of this load's.
  bool started_ = false;
  std::string url_;
  std::string extraCaPem_;
  std::optional<std::string> error_;
  // The load's page committed with a web address (not a blank page).
  bool committedWeb_ = false;
  // The hop whose certificate is trusted now, which loads again once this
  // load ended.
  std::optional<std::string> again_;
  guint retry_ = 0;  // the idle source that loads it
};

}  // namespace services
