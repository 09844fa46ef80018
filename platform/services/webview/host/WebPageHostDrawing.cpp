#include "platform/services/webview/host/WebPageHostDrawing.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace services {
namespace {

constexpr int kOpaque = 255;

// What a snapshot's answer needs.
struct Snapshot {
  WebPageHostDrawing::Drawn drawn;
  uikit::CGPoint origin;
  double scale;
};

std::uint8_t unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
  return static_cast<std::uint8_t>(alpha == 0 ? 0 : (channel * kOpaque + alpha / 2) / alpha);
}

}  // namespace

void WebPageHostDrawing::draw(const WebPageDraw& draw, Drawn drawn) {
  const WebPageViewport& wanted = draw.viewport;
  const WebPageViewport& shown = view_.viewport();
  if (!WebPageHostView::fits(wanted)) {
    drawn(std::nullopt);
    return;
  }
  if (wanted.width != shown.width || wanted.height != shown.height || wanted.scale != shown.scale) {
    view_.setViewport(wanted);
  }
  const std::string call = "tlHost.showLayer(" + std::to_string(static_cast<int>(draw.layer)) + "), tlHost.scrollTo(" +
                           std::to_string(wanted.x) + ", " + std::to_string(wanted.y) + ")";
  const WebPageLayer layer = draw.layer;
  view_.whenSized([this, call, layer, drawn = std::move(drawn)]() mutable {
    scripts_.inHost(call, [this, layer, drawn = std::move(drawn)](std::optional<std::string> json) mutable {
      const std::optional<uikit::CGPoint> origin = WebPageHostScript::pointOf(json);
      if (!origin) {
        drawn(std::nullopt);
        return;
      }
      snapshot(layer, *origin, std::move(drawn));
    });
  });
}

void WebPageHostDrawing::snapshot(WebPageLayer layer, uikit::CGPoint origin, Drawn drawn) {
  const auto options =
      layer == WebPageLayer::Fixed ? WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND : WEBKIT_SNAPSHOT_OPTIONS_NONE;
  auto* asked = new Snapshot{std::move(drawn), origin, view_.viewport().scale};
  webkit_web_view_get_snapshot(
      view_.view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, options, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Snapshot> snapshot(static_cast<Snapshot*>(data));
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (!surface) {
          snapshot->drawn(std::nullopt);
          return;
        }
        WebPageTile tile = tileOf(surface, snapshot->origin, snapshot->scale);
        cairo_surface_destroy(surface);
        snapshot->drawn(std::move(tile));
      },
      asked);
  scripts_.inHost("tlHost.restoreLayer()", [](std::optional<std::string>) {});
}

WebPageTile WebPageHostDrawing::tileOf(cairo_surface_t* surface, uikit::CGPoint origin, double scale) {
  // Painted onto an image of our own: whatever surface WebKit made, its
  // pixels are then ARGB32 rows of a known stride.
  const double width = cairo_image_surface_get_width(surface);
  const double height = cairo_image_surface_get_height(surface);
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  cairo_t* cairo = cairo_create(image);
  cairo_set_source_surface(cairo, surface, 0, 0);
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(image);
  WebPageTile tile;
  tile.pixelWidth = cairo_image_surface_get_width(image);
  tile.pixelHeight = cairo_image_surface_get_height(image);
  tile.scale = scale;
  tile.rect = uikit::CGRectMake(origin.x, origin.y, tile.pixelWidth / scale, tile.pixelHeight / scale);
  tile.rgba.resize(static_cast<std::size_t>(tile.pixelWidth) * tile.pixelHeight * 4);
  const unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::uint8_t* out = tile.rgba.data();
  for (int y = 0; y < tile.pixelHeight; ++y) {
    for (int x = 0; x < tile.pixelWidth; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, rows + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof pixel);
      const std::uint32_t alpha = pixel >> 24;
      *out++ = unpremultiplied((pixel >> 16) & 0xFF, alpha);
      *out++ = unpremultiplied((pixel >> 8) & 0xFF, alpha);
      *out++ = unpremultiplied(pixel & 0xFF, alpha);
      *out++ = static_cast<std::uint8_t>(alpha);
    }
  }
  cairo_surface_destroy(image);
  return tile;
}

}  // namespace services
