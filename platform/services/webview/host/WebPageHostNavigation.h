#pragma once
// WebPageHostNavigation: what the page host lets its web view navigate to.
// The load the app asked for goes ahead without asking back; every other
// navigation of http or https (a link, a form, a script, a redirect, back
// and forward, a reload, a move to a fragment) is held and told to the app
// (Navigate), which answers with a Decision; one unanswered within
// WebPageHostLimits::kDecisionSeconds is ignored. A navigation to any
// other scheme is ignored without asking (about:blank and about:srcdoc
// frames aside); a new window is told (as the main frame's) and ignored:
// the app loads it in the same view. A reply WebKit cannot show is
// ignored, never downloaded.
//
// WebKitGTK does not say which frame a navigation is for: every navigation
// told is the main frame's.
//
// Thread safety: the main thread only.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageHostNavigation {
 public:
  using Tell = std::function<void(WebPageNavigate)>;

  WebPageHostNavigation(WebKitWebView* view, Tell tell);
  ~WebPageHostNavigation();
  WebPageHostNavigation(const WebPageHostNavigation&) = delete;
  WebPageHostNavigation& operator=(const WebPageHostNavigation&) = delete;

  // The app's own load of `url`, about to start: allowed without asking.
  void expect(const std::string& url) { expected_ = url; }
  // The app's answer; one for a navigation no longer held is dropped.
  void decide(const WebPageDecision& decision);

 private:
  struct Held {
    WebKitPolicyDecision* decision = nullptr;
    guint timer = 0;
  };

  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean onUnanswered(gpointer held);
  void decideNavigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action, bool newWindow);
  void hold(WebKitPolicyDecision* decision, WebPageNavigate navigate);
  void release(std::uint32_t id, bool use);
  // Whether `url`, shown now, only moves to a fragment of the page shown.
  bool sameDocument(const std::string& url) const;

  WebKitWebView* const view_;
  Tell tell_;
  gulong handler_ = 0;
  std::string expected_;
  std::uint32_t nextId_ = 1;
  std::map<std::uint32_t, Held> held_;
};

}  // namespace services
