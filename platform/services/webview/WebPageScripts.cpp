/*
 * Passes the app's calls on to the web view, along with the number of the page they are meant for.
 * Once the view is gone, setting an object does nothing, a call answers false and an evaluation
 * null.
 */
#include "platform/services/webview/WebPageScripts.h"

#include "platform/services/webview/UIWebView.h"

namespace services {

void WebPageScripts::setObject(const std::string& name, const std::map<std::string, Function>& functions) {
  if (const auto webView = webView_.lock()) webView->setPageObject(page_, name, functions);
}

bool WebPageScripts::callFunction(const std::string& name, const std::vector<foundation::Value>& arguments) {
  const auto webView = webView_.lock();
  return webView && webView->callPageFunction(page_, name, arguments);
}

foundation::Value WebPageScripts::evaluate(const std::string& expression) {
  const auto webView = webView_.lock();
  return webView ? webView->evaluateInPage(page_, expression) : foundation::Value();
}

}  // namespace services
