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
