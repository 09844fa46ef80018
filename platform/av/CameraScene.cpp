#include "platform/av/CameraScene.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/av/MediaTunables.h"

namespace av {
namespace drawings {
// The drawings' SVG text, built into the library (CameraSceneDrawings.cpp).
extern const char kScene_back[];
extern const char kScene_front[];
extern const char kScene_cloud[];
}  // namespace drawings

namespace {

// The drawings are laid out for pictures this many pixels high; every
// place below is in those pixels and scales with the picture's height.
constexpr double kDrawingHeight = 960;
// The cloud's drawing, and where the water begins (the drawings' lake and
// canal fill the rows below it).
constexpr double kCloudDrawingWidth = 240;
constexpr double kCloudDrawingHeight = 100;
constexpr double kWaterTop = 800;
// The drawings' sky group, and the same group hidden: rendered without it,
// a drawing's coverage is what stands in front of the clouds.
constexpr std::string_view kSkyGroup = "<g id=\"sky\">";
constexpr std::string_view kHiddenSkyGroup = "<g id=\"sky\" display=\"none\">";

struct Cloud {
  double top;    // drawing pixels
  double speed;  // drawing pixels a slot
  double start;  // drawing pixels along its way at slot 0
};
// Three clouds at their own heights and speeds, all below the frame stamp.
constexpr std::array<Cloud, 3> kClouds{{{100, 0.45, 0}, {190, 0.7, 900}, {280, 0.3, 1500}}};

// How far the light changes over the day, and how much warmer (evening) or
// cooler (morning) the colours turn, in chroma steps (at most 16, so chroma
// stays within a byte).
constexpr double kDaylightSwing = 0.2;
constexpr double kWarmthSteps = 12;
// The glitter on the water: each pixel moves up or down by up to half this
// much luma (a power of two) each picture. Fresh detail the encoder must
// spend its bit rate on, so the bytes sent follow the bit rate set.
constexpr std::uint32_t kGlitterSpan = 64;

// BT.601 limited range, as the encoder and the player's conversion take it.
std::uint8_t lumaOf(int r, int g, int b) {
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
std::uint8_t blueDifferenceOf(int r, int g, int b) {
  return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t redDifferenceOf(int r, int g, int b) {
  return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// The range of luma and chroma (BT.601 limited range): the drawing, the
// clouds and the glitter stay in it, so the light's byte-wise arithmetic
// below never carries from one pixel into the next.
constexpr int kLumaFloor = 16;
constexpr int kLumaCeiling = 235;
// The light works on eight pixels at a time in a 64-bit word: a gain in
// 256ths, applied to the even and the odd bytes in 16-bit lanes.
constexpr std::uint64_t kGainOne = 256;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

// Every luma byte of the row moves towards black: floor + (b - floor) * gain.
void dimRow(std::uint8_t* row, int width, std::uint64_t gain) {
  constexpr std::uint64_t floor = kLumaFloor * kEveryByte;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    word -= floor;
    const std::uint64_t even = ((word & kEvenBytes) * gain >> 8) & kEvenBytes;
    const std::uint64_t odd = (((word >> 8) & kEvenBytes) * gain >> 8) & kEvenBytes;
    word = (even | odd << 8) + floor;
    std::memcpy(row + x, &word, sizeof word);
  }
  for (; x < width; ++x) row[x] = static_cast<std::uint8_t>(kLumaFloor + (row[x] - kLumaFloor) * gain / kGainOne);
}

// Every chroma byte of the row moves by `steps` (small: chroma lies in
// 16..240).
void shiftRow(std::uint8_t* row, int width, int steps) {
  const std::uint64_t shift = static_cast<std::uint64_t>(std::abs(steps)) * kEveryByte;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    word = steps >= 0 ? word + shift : word - shift;
    std::memcpy(row + x, &word, sizeof word);
  }
  for (; x < width; ++x) row[x] = static_cast<std::uint8_t>(row[x] + steps);
}

int evenFloor(double value) { return static_cast<int>(std::floor(value / 2)) * 2; }

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The drawing rendered over width x height pixels; null when it cannot be.
Surface rendered(const char* svg, int width, int height) {
  Surface none(nullptr, cairo_surface_destroy);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), std::strlen(svg), &error);
  if (handle == nullptr) {
    if (error) g_error_free(error);
    return none;
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (error) g_error_free(error);
  if (!drawn) return none;
  cairo_surface_flush(surface.get());
  return surface;
}

// The rendered drawing as YUV 4:2:0 planes (width and height even), with
// its coverage when `withAlpha`.
CameraScene::Planes planesOf(cairo_surface_t* surface, bool withAlpha) {
  CameraScene::Planes planes;
  const int width = cairo_image_surface_get_width(surface) / 2 * 2;
  const int height = cairo_image_surface_get_height(surface) / 2 * 2;
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint8_t* data = cairo_image_surface_get_data(surface);
  planes.width = width;
  planes.height = height;
  const std::size_t chromaSize = static_cast<std::size_t>(width / 2) * (height / 2);
  planes.y.resize(static_cast<std::size_t>(width) * height);
  planes.u.resize(chromaSize);
  planes.v.resize(chromaSize);
  if (withAlpha) {
    planes.alpha.resize(planes.y.size());
    planes.chromaAlpha.resize(chromaSize);
  }
  for (int cy = 0; cy < height / 2; ++cy) {
    for (int cx = 0; cx < width / 2; ++cx) {
      int r = 0, g = 0, b = 0, a = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int x = cx * 2 + dx;
          const int y = cy * 2 + dy;
          std::uint32_t argb = 0;
          std::memcpy(&argb, data + y * stride + x * 4, sizeof argb);
          // Cairo's pixels are premultiplied: undo it for the colour.
          const int alpha = static_cast<int>(argb >> 24);
          const auto straight = [alpha](std::uint32_t channel) {
            return alpha == 0 ? 0 : static_cast<int>(std::min<std::uint32_t>(255, channel * 255 / alpha));
          };
          const int pr = straight((argb >> 16) & 0xFF);
          const int pg = straight((argb >> 8) & 0xFF);
          const int pb = straight(argb & 0xFF);
          const std::size_t at = static_cast<std::size_t>(y) * width + x;
          planes.y[at] = lumaOf(pr, pg, pb);
          if (withAlpha) planes.alpha[at] = static_cast<std::uint8_t>(alpha);
          r += pr;
          g += pg;
          b += pb;
          a += alpha;
        }
      }
      const std::size_t at = static_cast<std::size_t>(cy) * (width / 2) + cx;
      planes.u[at] = blueDifferenceOf(r / 4, g / 4, b / 4);
      planes.v[at] = redDifferenceOf(r / 4, g / 4, b / 4);
      if (withAlpha) planes.chromaAlpha[at] = static_cast<std::uint8_t>(a / 4);
    }
  }
  return planes;
}

// A cover of 255 by 255: wholly covered.
constexpr int kFullCover = 255 * 255;

// One plane of the frame being drawn, and the coverage of what stands in
// front of the sky there (the panorama's, `maskOffset` columns in).
struct Target {
  std::uint8_t* plane;
  int stride;
  int width;
  int height;
  const std::vector<std::uint8_t>& mask;
  int maskWidth;
  int maskOffset;
};

// Blends `sprite` into the target plane with its left edge at `left` and
// top at `top` (in that plane's pixels), behind what stands in front of the
// sky.
void blendBehind(const Target& target, const std::vector<std::uint8_t>& sprite, const std::vector<std::uint8_t>& alpha,
                 int spriteWidth, int spriteHeight, int left, int top) {
  const int x0 = std::max(0, left);
  const int x1 = std::min(target.width, left + spriteWidth);
  const int y0 = std::max(0, top);
  const int y1 = std::min(target.height, top + spriteHeight);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = target.plane + y * target.stride;
    const std::uint8_t* front = target.mask.data() + static_cast<std::size_t>(y) * target.maskWidth + target.maskOffset;
    const std::size_t line = static_cast<std::size_t>(y - top) * spriteWidth;
    const std::uint8_t* cover = alpha.data() + line;
    const std::uint8_t* colour = sprite.data() + line;
    for (int x = x0; x < x1; ++x) {
      const int at = x - left;
      if (cover[at] == 0) continue;
      // The cloud's cover over what the sky leaves, both out of 255.
      const int a = cover[at] * (255 - front[x]);
      row[x] = static_cast<std::uint8_t>((row[x] * (kFullCover - a) + colour[at] * a + kFullCover / 2) / kFullCover);
    }
  }
}

// The drawing with its sky group hidden.
std::string withoutSky(const char* svg) {
  std::string text(svg);
  if (const std::size_t at = text.find(kSkyGroup); at != std::string::npos) {
    text.replace(at, kSkyGroup.size(), kHiddenSkyGroup);
  }
  return text;
}

const char* drawingFor(CaptureDevicePosition position) {
  return position == CaptureDevicePosition::Front ? drawings::kScene_front : drawings::kScene_back;
}

}  // namespace

std::shared_ptr<const CameraScene> CameraScene::forPicture(CaptureDevicePosition position, int width, int height) {
  // Rendering takes far longer than a picture, so each size is rendered
  // once, under the lock, and shared by every camera of the process.
  static std::mutex mutex;
  static std::map<std::tuple<bool, int, int>, std::shared_ptr<const CameraScene>> scenes;
  const bool front = position == CaptureDevicePosition::Front;
  std::lock_guard lock(mutex);
  auto& scene = scenes[{front, width, height}];
  if (scene) return scene;
  const double scale = height / kDrawingHeight;
  Surface panorama = rendered(drawingFor(position), 2 * width, height);
  Surface foreground = rendered(withoutSky(drawingFor(position)).c_str(), 2 * width, height);
  Surface cloud = rendered(drawings::kScene_cloud, std::max(2, static_cast<int>(kCloudDrawingWidth * scale)),
                           std::max(2, static_cast<int>(kCloudDrawingHeight * scale)));
  if (!panorama || !foreground || !cloud) return nullptr;
  Planes planes = planesOf(panorama.get(), false);
  Planes standing = planesOf(foreground.get(), true);
  planes.alpha = std::move(standing.alpha);
  planes.chromaAlpha = std::move(standing.chromaAlpha);
  scene = std::make_shared<const CameraScene>(std::move(planes), planesOf(cloud.get(), true), width, height);
  return scene;
}

CameraScene::CameraScene(Planes panorama, Planes cloud, int width, int height)
    : panorama_(std::move(panorama)), cloud_(std::move(cloud)), width_(width), height_(height) {}

int CameraScene::panOffset(std::int64_t slot) const {
  // There and back along the panorama, easing at each end.
  const double turn = static_cast<double>(slot % kScenePanPeriodSlots) / kScenePanPeriodSlots;
  const double share = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * turn);
  return std::clamp(evenFloor(share * (panorama_.width - width_)), 0, panorama_.width - width_);
}

double CameraScene::daylight(std::int64_t slot) {
  const double turn = static_cast<double>(slot % kSceneDaySlots) / kSceneDaySlots;
  return 1 - kDaylightSwing * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * turn));
}

void CameraScene::draw(AVFrame& frame, std::int64_t slot) const {
  if (frame.width != width_ || frame.height != height_) return;
  const int offset = panOffset(slot);
  copyView(frame, offset);
  drawClouds(frame, slot, offset);
  drawGlitter(frame, slot);
  light(frame, slot);
}

void CameraScene::copyView(AVFrame& frame, int offset) const {
  for (int y = 0; y < height_; ++y) {
    std::memcpy(frame.data[0] + y * frame.linesize[0], panorama_.y.data() + y * panorama_.width + offset, width_);
  }
  const int chromaWidth = panorama_.width / 2;
  for (int y = 0; y < height_ / 2; ++y) {
    const std::size_t from = static_cast<std::size_t>(y) * chromaWidth + offset / 2;
    std::memcpy(frame.data[1] + y * frame.linesize[1], panorama_.u.data() + from, width_ / 2);
    std::memcpy(frame.data[2] + y * frame.linesize[2], panorama_.v.data() + from, width_ / 2);
  }
}

void CameraScene::drawClouds(AVFrame& frame, std::int64_t slot, int offset) const {
  const double scale = height_ / kDrawingHeight;
  for (const Cloud& cloud : kClouds) {
    // A cloud drifts along the panorama and comes round again past its end;
    // the picture sees it where the pan puts the panorama.
    const double way = panorama_.width + cloud_.width;
    const double along = std::fmod(cloud.start * scale + static_cast<double>(slot) * cloud.speed * scale, way);
    const int left = evenFloor(along - cloud_.width) - offset;
    const int top = evenFloor(cloud.top * scale);
    blendBehind({frame.data[0], frame.linesize[0], width_, height_, panorama_.alpha, panorama_.width, offset}, cloud_.y,
                cloud_.alpha, cloud_.width, cloud_.height, left, top);
    for (int plane = 1; plane <= 2; ++plane) {
      blendBehind({frame.data[plane], frame.linesize[plane], width_ / 2, height_ / 2, panorama_.chromaAlpha,
                   panorama_.width / 2, offset / 2},
                  plane == 1 ? cloud_.u : cloud_.v, cloud_.chromaAlpha, cloud_.width / 2, cloud_.height / 2, left / 2,
                  top / 2);
    }
  }
}

void CameraScene::drawGlitter(AVFrame& frame, std::int64_t slot) const {
  std::uint32_t seed = static_cast<std::uint32_t>(slot) * 2654435761u | 1u;
  for (int y = static_cast<int>(kWaterTop / kDrawingHeight * height_); y < height_; ++y) {
    std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
    for (int x = 0; x < width_; ++x) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      const int value = row[x] + static_cast<int>(seed & (kGlitterSpan - 1)) - static_cast<int>(kGlitterSpan / 2);
      row[x] = static_cast<std::uint8_t>(value < kLumaFloor ? kLumaFloor : value > kLumaCeiling ? kLumaCeiling : value);
    }
  }
}

void CameraScene::light(AVFrame& frame, std::int64_t slot) const {
  const auto gain = static_cast<std::uint64_t>(std::lround(daylight(slot) * kGainOne));
  const double turn = static_cast<double>(slot % kSceneDaySlots) / kSceneDaySlots;
  // Warm light in the afternoon and evening, cool towards morning.
  const auto warmth = static_cast<int>(std::lround(kWarmthSteps * std::sin(2 * std::numbers::pi * turn)));
  for (int y = 0; y < height_; ++y) dimRow(frame.data[0] + y * frame.linesize[0], width_, gain);
  for (int y = 0; y < height_ / 2; ++y) {
    shiftRow(frame.data[1] + y * frame.linesize[1], width_ / 2, -warmth);
    shiftRow(frame.data[2] + y * frame.linesize[2], width_ / 2, warmth);
  }
}

}  // namespace av
