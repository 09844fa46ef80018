#pragma once
// WebPageScripts: the scripts of the page a web view shows, as the app
// reaches them across the page engine. The app sets native objects on the
// page's global object (each member a function of the app's) and calls the
// page's global functions by name. Values cross as JSON: a page value that
// JSON cannot hold reaches the app as null, and a null the app answers
// reaches the page as no value. A page script's call of a member runs on
// the main thread as a task of its own and its answer goes back; a call
// from any page but the one the object was set on finds no object. Calls
// into the page never wait on it; evaluate() waits at most the web view's
// short deadline and answers null past it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace services {

class UIWebView;

class WebPageScripts {
 public:
  using Function = std::function<foundation::Value(const std::vector<foundation::Value>& arguments)>;

  WebPageScripts(std::weak_ptr<UIWebView> webView, std::uint32_t page) : webView_(std::move(webView)), page_(page) {}

  // Sets the page's global `name` to an object whose members call
  // `functions`; setting the same name again replaces the object. An object
  // past the wire's limits of names and members is not set.
  void setObject(const std::string& name, const std::map<std::string, Function>& functions);
  // Calls the page's global function `name`; false when the page is no
  // longer shown or the call passes the wire's limits (it is then dropped).
  bool callFunction(const std::string& name, const std::vector<foundation::Value>& arguments = {});
  // The value of `expression` in the page; null when it fails, JSON cannot
  // hold it or the page does not answer in time.
  foundation::Value evaluate(const std::string& expression);

  std::uint32_t page() const { return page_; }

 private:
  const std::weak_ptr<UIWebView> webView_;
  const std::uint32_t page_;
};

}  // namespace services
