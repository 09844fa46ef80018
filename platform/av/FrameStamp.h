#pragma once
// FrameStamp: a frame number drawn into a picture as black and white blocks
// in its top-left corner (24 bits of number and 8 bits of check), large
// enough to survive the lowest bit rate, so the receiving side can tell which
// frame it shows and how long it took to arrive.
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>

namespace uikit {
class UIImage;
}

namespace av::FrameStamp {

// Draws `number` (its low 24 bits) into an 8-bit luma plane.
void draw(std::uint8_t* luma, int stride, int width, int height, std::uint32_t number);
// Reads the number back from a picture the player showed; nullopt when the
// blocks are missing or their check does not match.
std::optional<std::uint32_t> read(const uikit::UIImage& image);

}  // namespace av::FrameStamp
