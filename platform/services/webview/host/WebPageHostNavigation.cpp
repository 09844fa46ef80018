/*
 * Answers WebKit's policy questions for the view, some at once and the others after asking the
 * app. decideNavigation settles own frames, other schemes, the expected load and new windows
 * itself; what remains goes to hold, which stores the decision under a fresh id, starts its timer
 * and tells the app. Either decide or the timer then reaches release, the one place that settles a
 * held decision while the object lives. The destructor ignores those still held.
 */
#include "platform/services/webview/host/WebPageHostNavigation.h"

#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

// What the timer of a held navigation knows.
struct Unanswered {
  WebPageHostNavigation* navigation;
  std::uint32_t id;
};

bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

bool isWeb(const std::string& url) { return startsWith(url, "http://") || startsWith(url, "https://"); }

// The blank and inline-source frames a page makes for itself.
bool isOwnFrame(const std::string& url) { return url == "about:blank" || url == "about:srcdoc"; }

WebPageNavigationType typeOf(WebKitNavigationAction* action) {
  // The redirect flag is separate from the navigation type and is tested first, so a link click
  // that the server redirects is told as Redirect, not LinkClicked.
  if (webkit_navigation_action_is_redirect(action)) return WebPageNavigationType::Redirect;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return WebPageNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return WebPageNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return WebPageNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return WebPageNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return WebPageNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return WebPageNavigationType::Other;
}

// "/page#top" becomes "/page"; with no "#", find returns npos and substr keeps the whole text.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// The address as WebKit writes it: scheme and host in lower case, no
// default port, a path of at least "/" (escapes are left as they are).
std::string normalized(const std::string& url) {
  // Used to compare two spellings of one address: https with host "Shop", port 443 and no path
  // comes out the same as https with host "shop" and path "/". Text that does not parse is
  // returned unchanged, so it matches only an identical spelling.
  GUri* uri =
      g_uri_parse(url.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
  if (!uri) return url;
  gchar* host = g_ascii_strdown(g_uri_get_host(uri) ? g_uri_get_host(uri) : "", -1);
  const char* path = g_uri_get_path(uri);
  GUri* written =
      g_uri_build(g_uri_get_flags(uri), g_uri_get_scheme(uri), g_uri_get_userinfo(uri), host, g_uri_get_port(uri),
                  path && *path ? path : "/", g_uri_get_query(uri), g_uri_get_fragment(uri));
  gchar* text = g_uri_to_string(written);
  std::string result = text;
  g_free(text);
  g_uri_unref(written);
  g_free(host);
  g_uri_unref(uri);
  return result;
}

}  // namespace

WebPageHostNavigation::WebPageHostNavigation(WebKitWebView* view, Tell tell) : view_(view), tell_(std::move(tell)) {
  handler_ = g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebPageHostNavigation::onDecidePolicy), this);
}

WebPageHostNavigation::~WebPageHostNavigation() {
  g_signal_handler_disconnect(view_, handler_);
  for (const auto& [id, held] : held_) {
    // Removing the timer also frees its Unanswered, whose pointer to this object would otherwise
    // outlive it. The unref gives back the reference taken in hold.
    g_source_remove(held.timer);
    webkit_policy_decision_ignore(held.decision);
    g_object_unref(held.decision);
  }
}

gboolean WebPageHostNavigation::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) {
  auto* navigation = static_cast<WebPageHostNavigation*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    // TRUE tells WebKit the decision is dealt with here, so its default handling does not run. For
    // a held navigation, the answer simply comes later.
    return TRUE;
  }
  auto* asked = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  navigation->decideNavigation(decision, webkit_navigation_policy_decision_get_navigation_action(asked),
                               type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
  return TRUE;
}

void WebPageHostNavigation::decideNavigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action,
                                             bool newWindow) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const char* method = webkit_uri_request_get_http_method(request);
  WebPageNavigate navigate;
  navigate.url = uri ? uri : "";
  navigate.type = typeOf(action);
  navigate.method = method ? method : "GET";
  // A new window with a blank address does not pass here; it falls to the scheme check below and
  // is ignored without being told.
  if (!newWindow && isOwnFrame(navigate.url)) {
    webkit_policy_decision_use(decision);
    return;
  }
  if (!isWeb(navigate.url)) {
    webkit_policy_decision_ignore(decision);
    return;
  }
  // The expectation is used up by one match, so a later navigation to the same address is asked
  // about. A load started by the host has type Other; a link or redirect to the expected address
  // therefore does not consume it.
  if (!newWindow && !expected_.empty() && normalized(navigate.url) == normalized(expected_) &&
      navigate.type == WebPageNavigationType::Other) {
    expected_.clear();
    webkit_policy_decision_use(decision);
    return;
  }
  navigate.sameDocument = !newWindow && sameDocument(navigate.url);
  // A new window is told even when the held map is full, and takes no id from nextId_ because no
  // answer is awaited. Any other navigation over the limit is ignored without telling the app.
  if (newWindow || held_.size() >= WebPageHostLimits::kMostHeldDecisions) {
    webkit_policy_decision_ignore(decision);
    if (newWindow) tell_(std::move(navigate));
    return;
  }
  hold(decision, std::move(navigate));
}

void WebPageHostNavigation::hold(WebKitPolicyDecision* decision, WebPageNavigate navigate) {
  navigate.id = nextId_++;
  Held held;
  // The reference keeps the decision alive after the signal handler returns, which is what lets
  // the answer come later.
  held.decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  // The timer carries the id, not a pointer into the map. Its Unanswered is freed by the destroy
  // function, whether the timer fires or is removed.
  held.timer = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, WebPageHostLimits::kDecisionSeconds,
                                          &WebPageHostNavigation::onUnanswered, new Unanswered{this, navigate.id},
                                          [](gpointer data) { delete static_cast<Unanswered*>(data); });
  // Stored before the app is told, so an answer given from within tell_ already finds the entry.
  held_.emplace(navigate.id, held);
  tell_(std::move(navigate));
}

gboolean WebPageHostNavigation::onUnanswered(gpointer data) {
  const auto* unanswered = static_cast<Unanswered*>(data);
  // The entry is sure to exist: release removes the timer along with the entry, so a timer that
  // fires still has its navigation held.
  auto found = unanswered->navigation->held_.find(unanswered->id);
  // The timer ends with this call: the release must not remove it again.
  found->second.timer = 0;
  unanswered->navigation->release(unanswered->id, false);
  return G_SOURCE_REMOVE;
}

void WebPageHostNavigation::decide(const WebPageDecision& decision) {
  // The check also guards release, whose at() throws for an id not in the map.
  if (held_.count(decision.id) != 0) release(decision.id, decision.use);
}

void WebPageHostNavigation::release(std::uint32_t id, bool use) {
  // Copied out and erased before WebKit is told, so the id is no longer held while WebKit acts on
  // the decision, and a repeated answer finds nothing.
  const Held held = held_.at(id);
  held_.erase(id);
  if (held.timer != 0) g_source_remove(held.timer);
  if (use) {
    webkit_policy_decision_use(held.decision);
  } else {
    webkit_policy_decision_ignore(held.decision);
  }
  g_object_unref(held.decision);
}

bool WebPageHostNavigation::sameDocument(const std::string& url) const {
  // With "/a#one" shown, "/a#two" gives true, while "/a" gives false for want of a fragment, and
  // so does "/b#two". Before any page has an address, shown is null and the result is false.
  const char* shown = webkit_web_view_get_uri(view_);
  return shown && url.find('#') != std::string::npos && withoutFragment(url) == withoutFragment(shown);
}

}  // namespace services
