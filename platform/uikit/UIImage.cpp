#include "platform/uikit/UIImage.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

namespace uikit {
namespace {

void appendBytes(void* context, void* bytes, int size) {
  auto* out = static_cast<foundation::Data*>(context);
  const auto* p = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), p, p + size);
}

}  // namespace

UIImage::UIImage(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba, double scale)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), rgba_(std::move(rgba)), scale_(scale > 0 ? scale : 1) {
  rgba_.resize(static_cast<size_t>(pixelWidth_) * pixelHeight_ * kChannels);
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(const UIImage& image, double scale,
                                                   UIImageOrientation orientation) {
  auto copy = std::make_shared<UIImage>(image.pixelWidth_, image.pixelHeight_, image.rgba_, scale);
  copy->orientation_ = orientation;
  return copy;
}

namespace {
bool isTurned(UIImageOrientation o) {
  return o == UIImageOrientation::Left || o == UIImageOrientation::Right ||
         o == UIImageOrientation::LeftMirrored || o == UIImageOrientation::RightMirrored;
}
}  // namespace

CGSize UIImage::orientedPixelSize() const {
  if (isTurned(orientation_)) return {double(pixelHeight_), double(pixelWidth_)};
  return {double(pixelWidth_), double(pixelHeight_)};
}

CGSize UIImage::size() const {
  const CGSize pixels = orientedPixelSize();
  return {pixels.width / scale_, pixels.height / scale_};
}

CGAffineTransform UIImage::orientationTransform() const {
  const double w = pixelWidth_, h = pixelHeight_;
  switch (orientation_) {
    case UIImageOrientation::Up: return {1, 0, 0, 1, 0, 0};
    case UIImageOrientation::Down: return {-1, 0, 0, -1, w, h};
    case UIImageOrientation::Left: return {0, -1, 1, 0, 0, w};
    case UIImageOrientation::Right: return {0, 1, -1, 0, h, 0};
    case UIImageOrientation::UpMirrored: return {-1, 0, 0, 1, w, 0};
    case UIImageOrientation::DownMirrored: return {1, 0, 0, -1, 0, h};
    case UIImageOrientation::LeftMirrored: return {0, 1, 1, 0, 0, 0};
    case UIImageOrientation::RightMirrored: return {0, -1, -1, 0, h, w};
  }
  return {};
}

std::shared_ptr<UIImage> UIImage::imageWithData(const foundation::Data& data, double scale) {
  if (data.empty() || data.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, kChannels);
  if (!pixels) return nullptr;
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(w) * h * kChannels);
  stbi_image_free(pixels);
  return std::make_shared<UIImage>(w, h, std::move(rgba), scale);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  auto bytes = foundation::FileManager::contentsAtPath(path);
  if (!bytes) return nullptr;
  // Files named "@2x"/"@3x" carry their scale in the name, as on the phone.
  double scale = 1;
  if (path.find("@2x.") != std::string::npos) scale = 2;
  if (path.find("@3x.") != std::string::npos) scale = 3;
  return imageWithData(*bytes, scale);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  std::string base = name;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  for (const char* suffix : {"@2x", "", "@3x"}) {
    const std::string path = foundation::Bundle::pathForResource(base + suffix, "png");
    if (!path.empty()) return imageWithContentsOfFile(path);
  }
  return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, CGSize size) {
  const int w = std::max(1, static_cast<int>(std::lround(size.width)));
  const int h = std::max(1, static_cast<int>(std::lround(size.height)));
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * kChannels);
  for (size_t i = 0; i < rgba.size(); i += kChannels) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
  }
  return std::make_shared<UIImage>(w, h, std::move(rgba));
}

uint32_t UIImage::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return 0;
  const uint8_t* p = &rgba_[(static_cast<size_t>(y) * pixelWidth_ + x) * kChannels];
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::shared_ptr<UIImage> UIImage::scaledToSize(CGSize size) const {
  const int w = std::max(1, static_cast<int>(std::lround(size.width * scale_)));
  const int h = std::max(1, static_cast<int>(std::lround(size.height * scale_)));
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * kChannels);
  if (pixelWidth_ > 0 && pixelHeight_ > 0) {
    stbir_resize_uint8(rgba_.data(), pixelWidth_, pixelHeight_, 0, out.data(), w, h, 0, kChannels);
  }
  return std::make_shared<UIImage>(w, h, std::move(out), scale_);
}

std::shared_ptr<UIImage> UIImage::croppedToRect(CGRect rect) const {
  const int x0 = std::clamp(static_cast<int>(std::floor(rect.minX())), 0, pixelWidth_);
  const int y0 = std::clamp(static_cast<int>(std::floor(rect.minY())), 0, pixelHeight_);
  const int x1 = std::clamp(static_cast<int>(std::ceil(rect.maxX())), 0, pixelWidth_);
  const int y1 = std::clamp(static_cast<int>(std::ceil(rect.maxY())), 0, pixelHeight_);
  if (x1 <= x0 || y1 <= y0) return nullptr;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(x1 - x0) * (y1 - y0) * kChannels);
  for (int y = y0; y < y1; ++y) {
    const auto row = rgba_.begin() + (static_cast<long>(y) * pixelWidth_ + x0) * kChannels;
    out.insert(out.end(), row, row + static_cast<long>(x1 - x0) * kChannels);
  }
  return std::make_shared<UIImage>(x1 - x0, y1 - y0, std::move(out), scale_);
}

foundation::Data UIImagePNGRepresentation(const UIImage& image) {
  foundation::Data out;
  stbi_write_png_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), UIImage::kChannels,
                         image.rgba().data(), image.pixelWidth() * UIImage::kChannels);
  return out;
}

foundation::Data UIImageJPEGRepresentation(const UIImage& image, double quality) {
  foundation::Data out;
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  stbi_write_jpg_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), UIImage::kChannels,
                         image.rgba().data(), q);
  return out;
}

}  // namespace uikit
