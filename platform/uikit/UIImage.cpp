/*
 * Turns encoded bytes, files, resources or a plain colour into RGBA bitmaps, and draws, scales,
 * crops and encodes them. Loading runs from a file or resource name to the bytes, then through the
 * picture decoder, and last through a small EXIF reader that finds how a JPEG should be turned.
 * The pixels stay as stored; the orientation is kept beside them and comes in through the upright
 * sizes and the transform. Drawing goes to whichever context is current in UIGraphics.
 */
#include "platform/uikit/UIImage.h"

#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PictureDecoder.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {
namespace {

// JPEG and EXIF layout.
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr std::array<uint8_t, 6> kExifHeader{'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffHeaderSize = 8;
constexpr size_t kTiffEntrySize = 12;
constexpr uint32_t kOrientationTag = 0x0112;

// Write callback for stb, which may hand over the encoded file in several pieces; `context` is the
// Data that collects them in order.
void appendBytes(void* context, void* bytes, int size) {
  auto* out = static_cast<foundation::Data*>(context);
  const auto* p = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), p, p + size);
}

// Reads a big- or little-endian number of `size` bytes at `at`.
uint32_t readNumber(const uint8_t* at, int size, bool bigEndian) {
  uint32_t value = 0;
  // The most significant byte is shifted furthest: big-endian 01 12 gives 0x01 << 8 | 0x12 =
  // 0x0112, and little-endian 12 01 gives the same because the index runs backwards.
  for (int i = 0; i < size; ++i) value |= uint32_t{at[bigEndian ? i : size - 1 - i]} << (8 * (size - 1 - i));
  return value;
}

// The orientation tag of a TIFF block (EXIF data); 0 when absent.
int tiffOrientation(const uint8_t* tiff, size_t size) {
  if (size < kTiffHeaderSize) return 0;
  const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
  if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) return 0;
  const uint32_t ifd = readNumber(tiff + 4, 4, bigEndian);
  // The size check above keeps `size - 2` from wrapping, and this leaves room for the two-byte
  // entry count.
  if (ifd > size - 2) return 0;
  const uint32_t entries = readNumber(tiff + ifd, 2, bigEndian);
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12 =
    // 22.
    const size_t entry = ifd + 2 + size_t{i} * kTiffEntrySize;
    if (entry + kTiffEntrySize > size) return 0;
    // An entry's value field starts at byte 8; a 16-bit value sits in its first two bytes in
    // either byte order.
    if (readNumber(tiff + entry, 2, bigEndian) == kOrientationTag) return int(readNumber(tiff + entry + 8, 2, bigEndian));
  }
  return 0;
}

// The EXIF orientation (1-8) of JPEG bytes; 0 when there is none.
int exifOrientation(const foundation::Data& data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  size_t at = 2;
  // Walks the JPEG segments from just after the two-byte start marker. A segment's length counts
  // its own two bytes but not the marker's, so a segment at 2 with length 16 is followed by one at
  // 2 + 2 + 16 = 20.
  while (at + 4 <= data.size() && data[at] == 0xFF) {
    const uint8_t marker = data[at + 1];
    const size_t length = readNumber(&data[at + 2], 2, true);
    // Compressed picture data follows the start of scan, so the search ends there. A length below
    // 2 would make `bodySize` wrap, and one past the end would let the reads below leave the data.
    if (marker == kStartOfScan || length < 2 || at + 2 + length > data.size()) return 0;
    const uint8_t* body = &data[at + 4];
    const size_t bodySize = length - 2;
    if (marker == kApp1 && bodySize > kExifHeader.size() && std::equal(kExifHeader.begin(), kExifHeader.end(), body)) {
      // TIFF offsets count from the byte after the Exif header, so the block is passed on from
      // there.
      return tiffOrientation(body + kExifHeader.size(), bodySize - kExifHeader.size());
    }
    at += 2 + length;
  }
  return 0;
}

// The two numberings differ, so each value is mapped by hand; 0 (no tag), 1 and values outside 1-8
// give Up.
UIImageOrientation orientationFromExif(int exif) {
  switch (exif) {
    case 2: return UIImageOrientation::UpMirrored;
    case 3: return UIImageOrientation::Down;
    case 4: return UIImageOrientation::DownMirrored;
    case 5: return UIImageOrientation::LeftMirrored;
    case 6: return UIImageOrientation::Right;
    case 7: return UIImageOrientation::RightMirrored;
    case 8: return UIImageOrientation::Left;
    default: return UIImageOrientation::Up;
  }
}

}  // namespace

UIImage::UIImage(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba, double scale)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), rgba_(std::move(rgba)), scale_(scale > 0 ? scale : 1) {
  // Pads with zeros or trims so that the buffer holds exactly width * height * 4 bytes; pixelAt
  // and croppedToRect index it relying on that. A scale of zero or less has become 1, so size()
  // can divide by it.
  rgba_.resize(static_cast<size_t>(pixelWidth_) * pixelHeight_ * kChannels);
}

// The pixels are copied, so the new image does not depend on `image`; animation frames and
// duration are not carried over.
std::shared_ptr<UIImage> UIImage::imageWithCGImage(const UIImage& image, double scale,
                                                   UIImageOrientation orientation) {
  auto copy = std::make_shared<UIImage>(image.pixelWidth_, image.pixelHeight_, image.rgba_, scale);
  copy->orientation_ = orientation;
  return copy;
}

namespace {

// Sets the pixel budget and leaves the other limits at their defaults.
foundation::PictureLimits limitsWithin(std::int64_t maxPixels) {
  foundation::PictureLimits limits;
  limits.maxPixels = maxPixels;
  return limits;
}

bool isTurned(UIImageOrientation o) {
  return o == UIImageOrientation::Left || o == UIImageOrientation::Right ||
         o == UIImageOrientation::LeftMirrored || o == UIImageOrientation::RightMirrored;
}
}  // namespace

CGSize UIImage::orientedPixelSize() const {
  // A picture stored 4000 x 3000 with orientation Right measures 3000 x 4000.
  if (isTurned(orientation_)) return {double(pixelHeight_), double(pixelWidth_)};
  return {double(pixelWidth_), double(pixelHeight_)};
}

CGSize UIImage::size() const {
  const CGSize pixels = orientedPixelSize();
  return {pixels.width / scale_, pixels.height / scale_};
}

// The six numbers are a, b, c, d, tx, ty, with x' = a*x + c*y + tx and y' = b*x + d*y + ty. The
// translation brings the turned or flipped picture back to coordinates from zero up. For Right
// with w = 4 and h = 3, x' = 3 - y and y' = x: the stored corner (0, 0) lands at (3, 0), the
// upright top right, and (4, 3) at (0, 4).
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

std::shared_ptr<UIImage> UIImage::imageWithData(const foundation::Data& data, double scale, std::int64_t maxPixels) {
  return imageWithData(data, scale, limitsWithin(maxPixels));
}

std::shared_ptr<UIImage> UIImage::imageWithData(const foundation::Data& data, double scale,
                                                const foundation::PictureLimits& limits) {
  std::optional<foundation::DecodedPicture> decoded =
      foundation::decodePicture(data, foundation::PictureFrames::First, limits);
  if (!decoded) return nullptr;
  auto image = std::make_shared<UIImage>(decoded->width, decoded->height, std::move(decoded->frames.front()), scale);
  // The orientation is read from the encoded bytes, since the decoded frame is bare pixels. Data
  // that does not start as a JPEG gives 0 and so Up.
  image->orientation_ = orientationFromExif(exifOrientation(data));
  return image;
}

std::shared_ptr<UIImage> UIImage::animatedImageWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                          double duration) {
  if (images.empty() || !images.front()) return nullptr;
  const UIImage& first = *images.front();
  // The first frame's pixels are copied into the animated image itself, so drawing and measuring
  // need no special case; the frames themselves are shared, not copied.
  auto animated = std::make_shared<UIImage>(first.pixelWidth_, first.pixelHeight_, first.rgba_, first.scale_);
  animated->orientation_ = first.orientation_;
  animated->images_ = images;
  animated->duration_ = duration;
  return animated;
}

std::shared_ptr<UIImage> UIImage::animatedImageWithGIFData(const foundation::Data& data, std::int64_t maxPixels) {
  return animatedImageWithGIFData(data, limitsWithin(maxPixels));
}

std::shared_ptr<UIImage> UIImage::animatedImageWithGIFData(const foundation::Data& data,
                                                           const foundation::PictureLimits& limits) {
  // Checked before decoding, so other formats are turned away without the cost of a decode.
  if (foundation::pictureFormat(data) != foundation::PictureFormat::GIF) return nullptr;
  std::optional<foundation::DecodedPicture> decoded =
      foundation::decodePicture(data, foundation::PictureFrames::All, limits);
  if (!decoded) return nullptr;
  std::vector<std::shared_ptr<UIImage>> images;
  images.reserve(decoded->frames.size());
  // The frames move into their images: no copy of any follows the decode.
  for (std::vector<uint8_t>& frame : decoded->frames) {
    images.push_back(std::make_shared<UIImage>(decoded->width, decoded->height, std::move(frame)));
  }
  return animatedImageWithImages(images, decoded->durationSeconds);
}

void UIImage::drawInRect(const CGRect& rect) const { drawInRect(rect, CGBlendMode::Normal, 1); }

void UIImage::drawInRect(const CGRect& rect, CGBlendMode blendMode, double alpha) const {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // Saving and restoring the state keeps the blend mode from reaching whatever is drawn next.
  context->saveGState();
  context->setBlendMode(blendMode);
  context->drawImage(*this, rect, alpha);
  context->restoreGState();
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size()}); }

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  auto bytes = foundation::FileManager::contentsAtPath(path);
  if (!bytes) return nullptr;
  // Files named "@2x"/"@3x" carry their scale in the name, as on the phone.
  double scale = 1;
  if (path.find("@2x.") != std::string::npos) scale = 2;
  // Checked last, so a path holding both marks gets scale 3.
  if (path.find("@3x.") != std::string::npos) scale = 3;
  return imageWithData(*bytes, scale);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  std::string base = name;
  // Both "logo" and "logo.png" become "logo", so that the scale suffix can go before the
  // extension.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  // The first resource found wins, in the order @2x, plain, @3x. If it can't be decoded the result
  // is null; the remaining names are not tried.
  for (const char* suffix : {"@2x", "", "@3x"}) {
    const std::string path = foundation::Bundle::pathForResource(base + suffix, "png");
    if (!path.empty()) return imageWithContentsOfFile(path);
  }
  return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, CGSize size) {
  // Each side is at least one pixel, so a size of 0 x 0.4 still gives a 1 x 1 image.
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

// Packs red into the top byte and alpha into the lowest: opaque red is 0xFF0000FF. Coordinates
// outside the image give 0, the same as a fully transparent black pixel.
uint32_t UIImage::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return 0;
  const uint8_t* p = &rgba_[(static_cast<size_t>(y) * pixelWidth_ + x) * kChannels];
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::shared_ptr<UIImage> UIImage::scaledToSize(CGSize size) const {
  // Points become pixels by the scale: 10 points at scale 2 make 20 pixels, and the result keeps
  // the scale, so it measures 10 points again.
  const int w = std::max(1, static_cast<int>(std::lround(size.width * scale_)));
  const int h = std::max(1, static_cast<int>(std::lround(size.height * scale_)));
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * kChannels);
  if (pixelWidth_ > 0 && pixelHeight_ > 0) {
    // A stride of 0 tells stb that the rows are tightly packed. An image without pixels skips this
    // and leaves the output transparent.
    stbir_resize_uint8(rgba_.data(), pixelWidth_, pixelHeight_, 0, out.data(), w, h, 0, kChannels);
  }
  return std::make_shared<UIImage>(w, h, std::move(out), scale_);
}

std::shared_ptr<UIImage> UIImage::croppedToRect(CGRect rect) const {
  // Rounds outwards to whole pixels, then clamps: a rect from x = 1.5 to 3.2 takes columns 1 to 3
  // (x0 = 1, x1 = 4). A rect wholly outside clamps to x1 <= x0 or y1 <= y0 and gives null.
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
  // The last argument is the row stride in bytes: four per pixel with no padding.
  stbi_write_png_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), UIImage::kChannels,
                         image.rgba().data(), image.pixelWidth() * UIImage::kChannels);
  return out;
}

foundation::Data UIImageJPEGRepresentation(const UIImage& image, double quality) {
  foundation::Data out;
  // stb takes quality as 1 to 100: 0.8 becomes 80, 0 becomes 1 and values above 1 become 100.
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  stbi_write_jpg_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), UIImage::kChannels,
                         image.rgba().data(), q);
  return out;
}

}  // namespace uikit
