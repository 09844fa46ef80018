/*
 * Stores a number and its checksum as a grid of bright and dark blocks, and recovers it by
 * sampling block centres. draw and read share blockPixels and withCheck and must keep the same bit
 * order.
 */
#include "platform/av/FrameStamp.h"

#include <algorithm>
#include <cstring>

#include "platform/av/MediaTunables.h"
#include "platform/uikit/UIImage.h"

namespace av::FrameStamp {
namespace {

constexpr int kBits = kStampBlocksPerRow * kStampRows;
constexpr std::uint8_t kLumaOne = 235;
constexpr std::uint8_t kLumaZero = 16;
constexpr std::uint32_t kNumberMask = 0xFFFFFF;
constexpr std::uint8_t kCheckSalt = 0x5A;

// The check byte is the XOR of the number's three bytes and the salt: 1 gives 0x0000015B. Thanks
// to the salt, an all-black corner does not pass as frame 0.
std::uint32_t withCheck(std::uint32_t number) {
  number &= kNumberMask;
  std::uint8_t check = static_cast<std::uint8_t>((number ^ (number >> 8) ^ (number >> 16)) & 0xFF) ^ kCheckSalt;
  return number << 8 | check;
}

}  // namespace

int blockPixels(int width) {
  // Multiplying first keeps precision, and dividing then doubling rounds down to an even side.
  return std::clamp(kStampBlockPixels * width / kCameraWidth / 2 * 2, 2, kStampBlockPixels);
}

int stampRows(int width) { return blockPixels(width) * kStampRows; }

int stampColumns(int width) { return std::min(width, blockPixels(width) * kStampBlocksPerRow); }

void draw(std::uint8_t* luma, int stride, int width, int height, std::uint32_t number) {
  std::uint32_t word = withCheck(number);
  const int side = blockPixels(width);
  for (int bit = 0; bit < kBits; ++bit) {
    int left = (bit % kStampBlocksPerRow) * side;
    int top = (bit / kStampBlocksPerRow) * side;
    if (left + side > width || top + side > height) return;
    // The highest bit goes top left, matching the left shift in read.
    std::uint8_t value = (word >> (kBits - 1 - bit)) & 1 ? kLumaOne : kLumaZero;
    for (int y = top; y < top + side; ++y) std::memset(luma + y * stride + left, value, side);
  }
}

std::optional<std::uint32_t> read(const uikit::UIImage& image) {
  std::uint32_t word = 0;
  const int side = blockPixels(image.pixelWidth());
  for (int bit = 0; bit < kBits; ++bit) {
    int x = (bit % kStampBlocksPerRow) * side + side / 2;
    int y = (bit / kStampBlocksPerRow) * side + side / 2;
    if (x >= image.pixelWidth() || y >= image.pixelHeight()) return std::nullopt;
    std::size_t at = (static_cast<std::size_t>(y) * image.pixelWidth() + x) * uikit::UIImage::kChannels;
    const auto& rgba = image.rgba();
    int brightness = (rgba[at] + rgba[at + 1] + rgba[at + 2]) / 3;
    // The threshold lies near the middle between the two luma levels, leaving room for compression
    // noise on either side.
    word = word << 1 | (brightness > 128 ? 1u : 0u);
  }
  std::uint32_t number = word >> 8;
  if (withCheck(number) != word) return std::nullopt;
  return number;
}

}  // namespace av::FrameStamp
