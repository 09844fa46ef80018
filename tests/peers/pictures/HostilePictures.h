#pragma once
// Pictures that are small files but huge or costly pictures, for the tests
// of the limits of every picture reader, and the one table of them every
// road a picture travels (decoding, image views, pages) is tested against.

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

// The 15 bytes a fuzz run found, a 16-bit PNM header stb read far past.
std::string fifteenBytePnm();

struct HostilePicture {
  std::string name;  // a file name, its extension the picture's kind
  std::string bytes;
};

// Pictures no reader may take: each must fail to load, as a picture that
// cannot be drawn does, quickly and without taking its pixels.
const std::vector<HostilePicture>& hostilePictures();

// What a hostile picture may cost each road at most: generous bounds that
// only a hang or a bloat passes (the sanitized build is slow).
constexpr double kHostilePictureSeconds = 10;
constexpr long kHostilePictureBytes = 256L * 1024 * 1024;


}  // namespace peers
