/*
 * Draws one tile through a chain of asynchronous steps: the view takes its size, the page shows
 * the layer and scrolls, WebKit takes a snapshot, and the pixels are converted. Sizing, scrolling
 * and snapshot each start from the callback of the step before, since the picture depends on both
 * size and scroll. `drawn` is moved along the chain and called at its end, with nothing when the
 * viewport does not fit, the page names no point or the snapshot fails. The callbacks up to the
 * snapshot request hold `this`, so the object must outlive them.
 */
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

// Undoes the multiplication by alpha, rounding to the nearest: channel 64 at alpha 128 gives (64 *
// 255 + 64) / 128 = 128. Alpha 0 would divide by zero and gives 0. A premultiplied channel is at
// most its alpha, which keeps the quotient within 255 for the cast.
std::uint8_t unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
  return static_cast<std::uint8_t>(alpha == 0 ? 0 : (channel * kOpaque + alpha / 2) / alpha);
}

// `surface`'s pixels as an ARGB32 image: the snapshot itself when WebKit
// made one (it does for its snapshots), else a copy painted onto an image of
// our own. The caller destroys the answer.
cairo_surface_t* argbImageOf(cairo_surface_t* surface) {
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
    // Cairo may still hold drawing back, so the surface is flushed before its bytes are read. The
    // added reference gives the caller one to destroy on this path as on the other.
    cairo_surface_flush(surface);
    return cairo_surface_reference(surface);
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                      cairo_image_surface_get_height(surface));
  cairo_t* cairo = cairo_create(image);
  cairo_set_source_surface(cairo, surface, 0, 0);
  // SOURCE copies colour and alpha as they are, without blending.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(image);
  return image;
}

// One row of `width` premultiplied ARGB32 pixels as straight RGBA. Nearly
// every pixel of a page is opaque and is only reordered; the division is
// left to the translucent ones.
void straightRow(const unsigned char* row, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    std::uint32_t pixel = 0;
    // Cairo defines ARGB32 as a 32-bit word in the machine's own byte order, so reading a whole
    // word makes the shifts right on either order. The word 0x80400000 is alpha 128 and red 64,
    // and leaves as the bytes 128, 0, 0, 128.
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
    const std::uint32_t alpha = pixel >> 24;
    std::uint32_t red = (pixel >> 16) & 0xFF;
    std::uint32_t green = (pixel >> 8) & 0xFF;
    std::uint32_t blue = pixel & 0xFF;
    if (alpha != kOpaque) {
      red = unpremultiplied(red, alpha);
      green = unpremultiplied(green, alpha);
      blue = unpremultiplied(blue, alpha);
    }
    out[0] = static_cast<std::uint8_t>(red);
    out[1] = static_cast<std::uint8_t>(green);
    out[2] = static_cast<std::uint8_t>(blue);
    out[3] = static_cast<std::uint8_t>(alpha);
  }
}

}  // namespace

void WebPageHostDrawing::draw(const WebPageDraw& draw, Drawn drawn) {
  const WebPageViewport& wanted = draw.viewport;
  const WebPageViewport& shown = view_.viewport();
  if (!WebPageHostView::fits(wanted)) {
    drawn(std::nullopt);
    return;
  }
  // Only size and scale call for a new viewport; x and y are reached by scrolling below.
  if (wanted.width != shown.width || wanted.height != shown.height || wanted.scale != shown.scale) {
    view_.setViewport(wanted);
  }
  // The comma makes this one expression: the layer is switched first, and the value handed back is
  // that of scrollTo, read below as the tile's origin.
  const std::string call = "tlHost.showLayer(" + std::to_string(static_cast<int>(draw.layer)) + "), tlHost.scrollTo(" +
                           std::to_string(wanted.x) + ", " + std::to_string(wanted.y) + ")";
  // Copied because `draw` is the caller's and the callbacks may run after it is gone.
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
  // The request crosses WebKit's C callback as a raw pointer; the callback takes it back into a
  // unique_ptr, which frees it on both ways out. The scale is kept from now, so a later viewport
  // change cannot alter the tile's measure.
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
  // Sent right behind the snapshot request and not from its callback, so this counts on WebKit
  // taking the two in order.
  scripts_.inHost("tlHost.restoreLayer()", [](std::optional<std::string>) {});
}

WebPageTile WebPageHostDrawing::tileOf(cairo_surface_t* surface, uikit::CGPoint origin, double scale) {
  cairo_surface_t* image = argbImageOf(surface);
  WebPageTile tile;
  tile.pixelWidth = cairo_image_surface_get_width(image);
  tile.pixelHeight = cairo_image_surface_get_height(image);
  tile.scale = scale;
  // The size comes from the pixels received, not from the viewport asked for: 600 pixels at scale
  // 2 cover 300 points. The scale must not be 0.
  tile.rect = uikit::CGRectMake(origin.x, origin.y, tile.pixelWidth / scale, tile.pixelHeight / scale);
  tile.rgba.resize(static_cast<std::size_t>(tile.pixelWidth) * tile.pixelHeight * 4);
  const unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const std::size_t rowBytes = static_cast<std::size_t>(tile.pixelWidth) * 4;
  for (int y = 0; y < tile.pixelHeight; ++y) {
    // The image's rows may be padded, so they are `stride` bytes apart, while the tile's rows
    // follow one another without gaps.
    straightRow(rows + static_cast<std::ptrdiff_t>(y) * stride, tile.pixelWidth, tile.rgba.data() + y * rowBytes);
  }
  cairo_surface_destroy(image);
  return tile;
}

}  // namespace services
