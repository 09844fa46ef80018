#pragma once
// WebPageHostDrawing: draws a part of the page for the app. The page is
// scrolled to the part's place and WebKit paints what is then in view
// (its snapshot of the visible region, painted at the scroll just set) as
// straight RGBA: the page's layer with its fixed boxes hidden, or the
// fixed layer alone on a transparent ground. The part's rectangle is where
// the page could scroll (a page ends before a part below its end), its
// pixels at most WebPageWireLimits::kMostTilePixels, else nothing is drawn.
//
// Thread safety: the main thread only.

#include <cairo.h>

#include <functional>
#include <optional>

#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/services/webview/host/WebPageHostScript.h"
#include "platform/services/webview/host/WebPageHostView.h"

namespace services {

class WebPageHostDrawing {
 public:
  using Drawn = std::function<void(std::optional<WebPageTile>)>;

  WebPageHostDrawing(WebPageHostView& view, WebPageHostScript& scripts) : view_(view), scripts_(scripts) {}

  void draw(const WebPageDraw& draw, Drawn drawn);
  // The surface's pixels (premultiplied ARGB) as straight RGBA, for the
  // part at `origin` drawn at `scale` pixels a point.
  static WebPageTile tileOf(cairo_surface_t* surface, uikit::CGPoint origin, double scale);

 private:
  void snapshot(WebPageLayer layer, uikit::CGPoint origin, Drawn drawn);

  WebPageHostView& view_;
  WebPageHostScript& scripts_;
};

}  // namespace services
