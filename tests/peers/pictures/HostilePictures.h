#pragma once
// Pictures that are small files but huge or costly pictures, for the tests
// of the limits of every picture reader, and the one table of them every
// road a picture travels (decoding, image views, pages) is tested against.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace peers {

// A real black PNG of `width` x `height` at one bit a pixel: a few kilobytes
// that decode to width x height x 4 bytes.
std::string blankOneBitPng(std::uint32_t width, std::uint32_t height);

// A PNG of 1 x 1 pixel whose image data, about a thousandth of
// `inflatedBytes`, inflates to that many bytes (all rows that never come).
std::string inflatingPng(std::uint64_t inflatedBytes);

// A grey progressive JPEG of side x side pixels with `scans` scans: a first
// one of the DC values, then scans of the other bands, each an empty scan
// (no coded bytes: every block reads as zeros, so each costs a walk over all
// the picture's blocks and ten bytes of file). It decodes mid-grey.
std::string emptyScansJpeg(std::uint16_t side, int scans);

// A transparent black PNG of side x side pixels at 16 bits a channel,
// interlaced: every pass inflated, cut to 8 bits and put in place.
std::string sixteenBitInterlacedPng(std::uint32_t side);

// A JPEG of `height` rows, each `row` (four inks a pixel, stored inverted as
// Adobe's programs do), kept as YCCK when `ycck` (else as CMYK), with the
// Adobe marker that says which, at `quality`, each plane sampled as
// `sampling` says (horizontal, vertical; empty: libjpeg's own).
std::string inkJpeg(const std::vector<unsigned char>& row, int height, bool ycck, int quality,
                    const std::vector<std::array<int, 2>>& sampling = {});

// A YCCK JPEG (inks, as Adobe's programs write them) of side x side pixels,
// its luma sampled 4x1 and its black 1x4: every plane is stretched to the
// picture, turned to inks, and the inks to colours. One flat colour, so a
// small file.
std::string ycckJpeg(std::uint16_t side);

// The 15 bytes a fuzz run found, a 16-bit PNM header stb read far past.
std::string fifteenBytePnm();

struct HostilePicture {
  std::string name;  // a file name, its extension the picture's kind
  std::string bytes;
};

// Pictures no reader may take: each must fail to load, as a picture that
// cannot be drawn does, quickly and without taking its pixels.
const std::vector<HostilePicture>& hostilePictures();

// Pictures within every limit a header shows, at the pixel budget, whose
// decoding with its conversions costs the most: on a slow or busy machine
// they run past the decode's time. Whenever their time runs out, even at
// their last converted pixel, every road refuses them; none shows one late.
const std::vector<HostilePicture>& costlyPictures();

// What a hostile picture may cost each road at most: generous bounds that
// only a hang or a bloat passes (the sanitized build is slow).
constexpr double kHostilePictureSeconds = 10;
constexpr long kHostilePictureBytes = 256L * 1024 * 1024;


}  // namespace peers
