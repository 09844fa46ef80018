/*
 * Creates a bridge bound to the shown page's host and the current user, but only if the page has a
 * script context and an allowed address.
 */
#include "Src/account/webpage/ScriptBridgeInstaller.h"

#include "Src/core/UserManager.h"
#include "platform/services/webview/wire/WebURL.h"

std::shared_ptr<JavaScriptObj> ScriptBridgeInstaller::installIfAllowed(
    services::UIWebView& webView, const std::weak_ptr<JavaScriptObjDelegate>& delegate) const {
  const auto context = webView.scriptContext();
  const std::string url = webView.currentURL();
  if (!context || !allowList_.allows(url)) return nullptr;
  auto bridge =
      std::make_shared<JavaScriptObj>(services::parseWebURL(url).host, UserManager::currentUidForRequests());
  bridge->delegate = delegate;
  bridge->installInto(*context);
  // Called after installInto, so the page's ready function can already use the bridge.
  context->callFunction(kReadyFunction);
  return bridge;
}
