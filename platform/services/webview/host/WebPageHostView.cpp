#include "platform/services/webview/host/WebPageHostView.h"

#include <cmath>
#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

// What would have WebKit start a web process besides the view's one: a
// page whose opener and embedder policies put it in a group of its own
// (WebKit swaps its process even with swaps between sites off), and
// workers that serve pages of any site (a site's worker runs in a process
// of that site). The phone's web view has none of them.
constexpr const char* kFeaturesOff[] = {"CrossOriginOpenerPolicy", "CrossOriginEmbedderPolicy", "ServiceWorkers",
                                        "SharedWorker"};

void turnOff(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize each = 0; each < webkit_feature_list_get_length(features); ++each) {
    WebKitFeature* feature = webkit_feature_list_get(features, each);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

void applySettings(WebKitSettings* settings) {
  for (const char* feature : kFeaturesOff) turnOff(settings, feature);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // No page is kept aside, in a web process of its own, for going back.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // The display is a virtual X server without GL: WebKit draws in software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// The app's scroll view scrolls the page and shows its own indicators:
// WebKit's scroll bars would only be drawn into the page's cells, and each
// scroll the app asks for would start their fade, which WebKit animates by
// drawing the whole view again and again for seconds after the answer, as
// much work as the page itself, unasked. They take no room in the layout
// either way (WebKit's are overlay scroll bars). Every scroller of the page
// keeps scrolling; only its bars are not drawn. Web pages' only: with the
// sheet on the warm-up's own blank page too, no spare ever became ready.
constexpr const char* kNoScrollBars = "* { scrollbar-width: none !important; }";
const char* const kWebPages[] = {"http://*/*", "https://*/*", nullptr};

void hideScrollBars(WebKitWebView* view) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, kWebPages, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace

WebPageHostView::WebPageHostView() {
  // One web process for the view, whatever sites it goes to: the app
  // bounds the processes that run pages' content by bounding page
  // programs, each with its one web process (WebPageCeilings).
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr));
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
  applySettings(webkit_web_view_get_settings(view_));
  hideScrollBars(view_);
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
