#include "platform/services/webview/host/WebPageHostView.h"

#include <cmath>
#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

void applySettings(WebKitSettings* settings) {
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // The display is a virtual X server without GL: WebKit draws in software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

WebPageHostView::WebPageHostView() {
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
  applySettings(webkit_web_view_get_settings(view_));
  window_ = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(view_, "size-allocate", G_CALLBACK(&WebPageHostView::onAllocated), this);
  setViewport({WebPageHostLimits::kFirstSide, WebPageHostLimits::kFirstSide, 0, 0, 1});
  gtk_widget_show_all(window_);
  // The view holds its window's focus, as the one view of a phone's
  // screen: the keys typed reach the page's focused field.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

WebPageHostView::~WebPageHostView() {
  gtk_widget_destroy(window_);
  g_object_unref(context_);
}

bool WebPageHostView::fits(const WebPageViewport& viewport) {
  return std::lround(viewport.width * viewport.scale) * std::lround(viewport.height * viewport.scale) <=
         WebPageWireLimits::kMostTilePixels;
}

void WebPageHostView::setViewport(const WebPageViewport& viewport) {
  viewport_ = viewport;
  webkit_web_view_set_zoom_level(view_, viewport.scale);
  gtk_widget_set_size_request(GTK_WIDGET(view_), pixelWidth(), pixelHeight());
  gtk_window_resize(GTK_WINDOW(window_), pixelWidth(), pixelHeight());
}

void WebPageHostView::whenSized(std::function<void()> then) {
  if (sized()) {
    then();
    return;
  }
  waiting_.push_back(std::move(then));
}

bool WebPageHostView::sized() const {
  return gtk_widget_get_allocated_width(GTK_WIDGET(view_)) == pixelWidth() &&
         gtk_widget_get_allocated_height(GTK_WIDGET(view_)) == pixelHeight();
}

void WebPageHostView::onAllocated(GtkWidget*, GdkRectangle*, gpointer self) {
  auto* view = static_cast<WebPageHostView*>(self);
  if (!view->sized()) return;
  for (std::function<void()>& then : std::exchange(view->waiting_, {})) then();
}

int WebPageHostView::pixelWidth() const { return static_cast<int>(std::lround(viewport_.width * viewport_.scale)); }

int WebPageHostView::pixelHeight() const { return static_cast<int>(std::lround(viewport_.height * viewport_.scale)); }

}  // namespace services
