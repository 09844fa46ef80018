#pragma once
// ScriptBridgeInstaller: gives the page a web view shows its script bridge,
// but only when the address the page finally came from (after every
// redirect) is allowed; the check is made each time, so a later page, a
// redirect elsewhere or a delayed installation after the user moved on never
// gets the bridge of an earlier allowed page. After installing it calls the
// page's "appWebViewHasReady".
//
// Thread safety: main thread only.

#include <memory>

#include "Src/account/webpage/JavaScriptObj.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebHostAllowList.h"

class ScriptBridgeInstaller {
 public:
  static constexpr const char* kReadyFunction = "appWebViewHasReady";

  explicit ScriptBridgeInstaller(services::WebHostAllowList allowList) : allowList_(std::move(allowList)) {}

  // The new bridge, or null when the page shown may not have one.
  std::shared_ptr<JavaScriptObj> installIfAllowed(services::UIWebView& webView,
                                                  const std::weak_ptr<JavaScriptObjDelegate>& delegate) const;
  bool allows(const std::string& url) const { return allowList_.allows(url); }

 private:
  services::WebHostAllowList allowList_;
};
