#pragma once
// WebPageHostCollector: what the app reads of a page laid out: its title,
// its scroll size in points, whether boxes fixed in the view are drawn
// apart, and its links, controls and anchors with where they are
// (WebPageHostPage.js lists them: links, buttons, fields, labels,
// summaries, elements with a click handler or a control's role), each list
// bounded by WebPageWireLimits. What the page's script world hands back is
// read as a stranger's: a field of the wrong kind or past its limit is
// left out or cut.
//
// Thread safety: the main thread only; read() is a pure function.

#include <functional>
#include <optional>
#include <string>

#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/services/webview/host/WebPageHostScript.h"

namespace services {

struct WebPageFacts {
  std::string title;
  uikit::CGSize contentSize{};
  bool fixedLayer = false;
  WebPageNavigation navigation;
};

class WebPageHostCollector {
 public:
  explicit WebPageHostCollector(WebPageHostScript& scripts) : scripts_(scripts) {}

  // The page's facts, empty ones when the page could not tell them.
  void collect(std::function<void(WebPageFacts)> done);
  // The facts in the collector's JSON; nullopt when it is no such JSON.
  static std::optional<WebPageFacts> read(const std::string& json);

 private:
  WebPageHostScript& scripts_;
};

}  // namespace services
