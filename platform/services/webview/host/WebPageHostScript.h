#pragma once
// WebPageHostScript: runs scripts in a page host's web view: the app's in
// the page's own script world, the host's (WebPageHostPage.js, built in)
// in a world of its own that the page's scripts cannot reach. Each answer
// comes on the main loop once the page ran the script: its value as the
// phone's web view gives it (a string as it is, a number or a truth value
// as its text, anything else empty), or nothing when the script threw.
//
// Thread safety: the main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/uikit/Geometry.h"

namespace services {

class WebPageHostScript {
 public:
  using Answer = std::function<void(std::optional<std::string>)>;

  explicit WebPageHostScript(WebKitWebView* view) : view_(view) {}

  void inPage(const std::string& script, Answer answer);
  // Calls `call`, an expression over the host's `tlHost`, in the host's world.
  void inHost(const std::string& call, Answer answer);
  // A JavaScript string literal of `text`.
  static std::string quoted(const std::string& text);
  // A host script's answer [x, y] as a point; nullopt when it is not one.
  static std::optional<uikit::CGPoint> pointOf(const std::optional<std::string>& json);

 private:
  void run(const std::string& script, const char* world, Answer answer);

  WebKitWebView* const view_;
};

}  // namespace services
