#pragma once
// VQImageUtil: the picture work before an image message is sent: loading,
// resizing (stretch, aspect fill or aspect fit) and JPEG compression, where
// the ratio is both the scale and the JPEG quality and the result never
// exceeds 3840 x 3840 pixels.
//
// Thread safety: stateless; callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQMessageBody.h"

namespace vqsdk {

// Pixels in rows of RGBA bytes.
struct VQImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

class VQImageUtil {
 public:
  // Largest pixel count a compressed picture may have.
  static constexpr double kMaxCompressedPixels = 14745600.0;

  // Largest picture a file may declare: its size is read before any pixel
  // is decoded, so a small file that declares a huge picture costs nothing.
  // 48 megapixels holds the largest camera photos (192 MB as RGBA).
  static constexpr int64_t kMaxDecodedPixels = int64_t{48} * 1000 * 1000;

  // The file's picture, decoded by foundation's picture decoder (PNG, JPEG
  // or GIF's first frame; PictureDecoder.h). Nothing for a file that is no
  // such picture, is broken or has more than maxPixels pixels; error, when
  // given, then says which.
  static std::optional<VQImage> imageWithContentsOfFile(const std::string& path, std::string* error = nullptr,
                                                        int64_t maxPixels = kMaxDecodedPixels);
  // Nothing when either size is below 1 pixel.
  static std::optional<VQImage> resizeImage(const VQImage& image, double width, double height,
                                            bool preserveAspectRatio, bool trimToFit);
  // False for a ratio outside the open range 0..1, an empty path, or a file
  // that cannot be written. The written size goes to newSize when given.
  static bool compressImage(const VQImage& image, const std::string& jpegPath, double compressRatio, VQSize* newSize);
};

}  // namespace vqsdk
