/*
 * Loads pictures into RGBA memory, scales them and writes them as JPEG files. Resizing only works
 * out two rectangles, the canvas and where the scaled picture lies on it, and leaves the pixels to
 * one drawing helper. Compression picks a ratio, resizes with it, encodes into memory and writes
 * the file last. Nothing is shared between calls; failures come back as an empty optional or
 * false.
 */
#include "engine/client/VQImageUtil.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PictureDecoder.h"

// stb resizes and encodes; pictures are decoded by foundation's decoder.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace vqsdk {

namespace {

// Must match the RGBA layout of VQImage: buffer sizes, row offsets and the stb calls all count on
// it.
constexpr int kChannels = 4;
constexpr int kJpegQualityScale = 100;

struct Rect {
  double x, y, width, height;
};

// Rounded outward to whole pixels.
Rect integral(const Rect& rect) {
  // The right and bottom edges are rounded up before the origin is subtracted, so the result
  // covers the whole input. With x = -0.5 and width 101, left is -1, the right edge 100.5 becomes
  // 101, and the width is 102.
  const double left = std::floor(rect.x);
  const double top = std::floor(rect.y);
  return {left, top, std::ceil(rect.x + rect.width) - left, std::ceil(rect.y + rect.height) - top};
}

// Draws the image scaled into `drawn` on a canvas of the given size; what
// falls outside the canvas is cut.
std::optional<VQImage> draw(const VQImage& image, const Rect& canvasRect, const Rect& drawnRect) {
  // Only the canvas's size is used; the drawn rectangle's origin is measured from the canvas's top
  // left corner and may be negative.
  const Rect canvas = integral(canvasRect);
  const Rect drawn = integral(drawnRect);
  const int drawWidth = static_cast<int>(drawn.width);
  const int drawHeight = static_cast<int>(drawn.height);
  if (canvas.width < 1 || canvas.height < 1 || drawWidth < 1 || drawHeight < 1) return std::nullopt;
  std::vector<uint8_t> scaled(static_cast<size_t>(drawWidth) * drawHeight * kChannels);
  // The zero strides tell stb that rows are tightly packed, so the image must hold width x height
  // x 4 bytes.
  if (stbir_resize_uint8(image.pixels.data(), image.width, image.height, 0, scaled.data(), drawWidth, drawHeight, 0,
                         kChannels) == 0) {
    return std::nullopt;
  }
  VQImage out{static_cast<int>(canvas.width), static_cast<int>(canvas.height), {}};
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * kChannels, 0);
  const int offsetX = static_cast<int>(drawn.x);
  const int offsetY = static_cast<int>(drawn.y);
  // Copies only the overlap of picture and canvas. For a 200 pixel wide picture at x = -50 on a
  // 100 pixel canvas, fromX is 0, toX is 100, and each row is read from source column 50.
  for (int y = std::max(0, offsetY); y < std::min(out.height, offsetY + drawHeight); ++y) {
    const int fromX = std::max(0, offsetX);
    const int toX = std::min(out.width, offsetX + drawWidth);
    // Without an overlap the count would be negative and turn into a huge size_t.
    if (fromX >= toX) continue;
    const uint8_t* source = &scaled[(static_cast<size_t>(y - offsetY) * drawWidth + (fromX - offsetX)) * kChannels];
    std::copy_n(source, static_cast<size_t>(toX - fromX) * kChannels,
                &out.pixels[(static_cast<size_t>(y) * out.width + fromX) * kChannels]);
  }
  return out;
}

// Output callback for stb, which may deliver the JPEG in many pieces; each is copied to the end of
// the buffer passed as context.
void appendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<foundation::Data*>(context);
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

}  // namespace

std::optional<VQImage> VQImageUtil::imageWithContentsOfFile(const std::string& path, std::string* error,
                                                            int64_t maxPixels) {
  const auto fail = [error](const std::string& why) -> std::optional<VQImage> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  const auto bytes = foundation::FileManager::contentsAtPath(path);
  if (!bytes) return fail("no readable file");
  foundation::PictureLimits limits;
  limits.maxPixels = maxPixels;
  std::string why;
  auto picture = foundation::decodePicture(*bytes, foundation::PictureFrames::First, limits, &why);
  if (!picture) return fail(why);
  return VQImage{picture->width, picture->height, std::move(picture->frames.front())};
}

std::optional<VQImage> VQImageUtil::resizeImage(const VQImage& image, double width, double height,
                                                bool preserveAspectRatio, bool trimToFit) {
  // Also keeps the two divisions below away from zero.
  if (image.width < 1 || image.height < 1 || width < 1 || height < 1) return std::nullopt;
  const double aspect = static_cast<double>(image.width) / image.height;
  const double target = width / height;
  if (!preserveAspectRatio) return draw(image, {0, 0, width, height}, {0, 0, width, height});
  if (trimToFit) {
    // The picture is wider than the box, so heights are matched and the sides are cut equally. For
    // 200 x 100 into 100 x 100, aspect is 2 and target 1: it is drawn 200 wide at x = -50.
    if (target < aspect) {
      return draw(image, {0, 0, width, height}, {(width - height * aspect) / 2, 0, height * aspect, height});
    }
    return draw(image, {0, 0, width, height}, {0, (height - width / aspect) / 2, width, width / aspect});
  }
  // The canvas shrinks to the fitted picture, with no padding, so 200 x 100 into 100 x 100 gives
  // 100 x 50.
  const Rect fit = target < aspect ? Rect{0, 0, width, width / aspect} : Rect{0, 0, height * aspect, height};
  return draw(image, fit, fit);
}

bool VQImageUtil::compressImage(const VQImage& image, const std::string& jpegPath, double compressRatio,
                                VQSize* newSize) {
  if (image.pixels.empty() || jpegPath.empty() || compressRatio <= 0 || compressRatio >= 1) return false;
  double ratio = compressRatio;
  const double area = static_cast<double>(image.width) * image.height;
  const auto squared = static_cast<float>(ratio) * static_cast<float>(ratio);
  // The ratio scales each side, so the area shrinks by its square. A 7680 x 7680 picture at 0.8
  // would still be over the limit; the ratio becomes sqrt(0.25) = 0.5, giving 3840 x 3840 and also
  // lowering the JPEG quality from 80 to 50.
  if (squared * area > kMaxCompressedPixels) ratio = std::sqrt(static_cast<float>(kMaxCompressedPixels / area));
  const auto resized = resizeImage(image, ratio * image.width, ratio * image.height, true, true);
  if (!resized) return false;
  // Set before encoding and writing, so it means something only when the call returns true.
  if (newSize != nullptr) *newSize = {static_cast<double>(resized->width), static_cast<double>(resized->height)};
  foundation::Data jpeg;
  // The lower bound matters: a ratio of 0.004 rounds to 0, which stb takes as a request for its
  // default quality.
  const int quality = std::clamp(static_cast<int>(std::lround(ratio * kJpegQualityScale)), 1, kJpegQualityScale);
  if (stbi_write_jpg_to_func(appendBytes, &jpeg, resized->width, resized->height, kChannels, resized->pixels.data(),
                             quality) == 0) {
    return false;
  }
  // The file is touched only after the whole JPEG has been encoded.
  return foundation::FileManager::writeAtomically(jpegPath, jpeg);
}

}  // namespace vqsdk
