#pragma once
// FrameStamp: a frame number drawn into a picture as black and white blocks
// in its top-left corner (24 bits of number and 8 bits of check), large
// enough to survive the lowest bit rate, so the receiving side can tell which
// frame it shows and how long it took to arrive. The blocks scale with the
// picture's width, so the stamp fits a narrow picture whole and keeps to a
// thin strip at its top.
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>

namespace uikit {
class UIImage;
}

namespace av::FrameStamp {

// Side of one block in a picture `width` pixels wide (even, at most
// kStampBlockPixels).
int blockPixels(int width);
// Rows and columns the stamp covers at the top left of a picture `width`
// pixels wide.
int stampRows(int width);
int stampColumns(int width);
// Draws `number` (its low 24 bits) into an 8-bit luma plane.
void draw(std::uint8_t* luma, int stride, int width, int height, std::uint32_t number);
// Reads the number back from a picture the player showed; nullopt when the
// blocks are missing or their check does not match.
std::optional<std::uint32_t> read(const uikit::UIImage& image);

}  // namespace av::FrameStamp
