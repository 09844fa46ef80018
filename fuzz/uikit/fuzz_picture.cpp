// Picture bytes from strangers, through the decoders the app uses (libpng,
// libjpeg-turbo and giflib behind foundation's picture decoder): reading a
// header, decoding a still picture and an animated one must never crash,
// and whatever decodes keeps within the limits and draws into a small
// context. The corpus holds one picture of each format and the 15 bytes an
// earlier decoder read far past.
#include <cstdlib>

#include "platform/foundation/PictureDecoder.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIImage.h"

using uikit::UIImage;

namespace {

// The decoders' limits, and a budget small enough to keep each input quick.
constexpr std::int64_t kFuzzMaxPixels = 1024 * 1024;
constexpr double kDrawnSide = 16;

void check(const std::shared_ptr<UIImage>& image) {
  if (!image) return;
  const std::int64_t frames = image->images().empty() ? 1 : static_cast<std::int64_t>(image->images().size());
  if (image->pixelWidth() > UIImage::kMaxPixelSide || image->pixelHeight() > UIImage::kMaxPixelSide ||
      static_cast<std::int64_t>(image->pixelWidth()) * image->pixelHeight() * frames > kFuzzMaxPixels ||
      image->images().size() > UIImage::kMaxAnimationFrames) {
    std::abort();
  }
  uikit::CGContext context({kDrawnSide, kDrawnSide}, 1);
  context.drawImage(*image, {{0, 0}, {kDrawnSide, kDrawnSide}});
  if (!context.makeImage()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const foundation::Data bytes(data, data + size);
  foundation::PictureLimits limits;
  limits.maxPixels = kFuzzMaxPixels;
  const auto header = foundation::decodePicture(bytes, foundation::PictureFrames::None, limits);
  if (header && (!header->frames.empty() || header->width > UIImage::kMaxPixelSide)) std::abort();
  check(UIImage::imageWithData(bytes, 1, kFuzzMaxPixels));
  check(UIImage::animatedImageWithGIFData(bytes, kFuzzMaxPixels));
  return 0;
}
