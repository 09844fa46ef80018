#pragma once
// WebPageHostView: the WebKit web view a page host shows its page in, and
// the WebKit it runs on: an ephemeral web context (nothing kept on disk)
// whose web processes run in WebKit's bubblewrap sandbox, settings that
// leave out what a phone's web view has no use for (files, developer
// tools, windows a script opens), and an offscreen window holding the view
// at the viewport's size in device pixels, zoomed by its scale, so the page
// lays out at the viewport's width in CSS pixels (points).
//
// Thread safety: the main thread only (GTK's).

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageHostView {
 public:
  WebPageHostView();
  ~WebPageHostView();
  WebPageHostView(const WebPageHostView&) = delete;
  WebPageHostView& operator=(const WebPageHostView&) = delete;

  WebKitWebView* view() const { return view_; }
  WebKitWebContext* context() const { return context_; }
  // Whether a window for `viewport` is no larger than a drawn part may be
  // (WebPageWireLimits::kMostTilePixels).
  static bool fits(const WebPageViewport& viewport);
  // Sizes the window and zooms the page for `viewport` (its place is the
  // page's scroll, not the window's), one that fits.
  void setViewport(const WebPageViewport& viewport);
  const WebPageViewport& viewport() const { return viewport_; }
  // The viewport's sides in device pixels.
  int pixelWidth() const;
  int pixelHeight() const;
  // Calls `then` once the view has the viewport's size (GTK sizes it on
  // its next layout), so what follows reaches a page laid out at it.
  void whenSized(std::function<void()> then);

 private:
  static void onAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  bool sized() const;

  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebPageViewport viewport_{};
  std::vector<std::function<void()>> waiting_;
};

}  // namespace services
