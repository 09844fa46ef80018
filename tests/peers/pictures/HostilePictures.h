#pragma once
// Pictures that are small files but huge pictures, for the tests of the
// pixel limits of every picture reader.

#include <cstdint>
#include <string>

namespace peers {

// A real black PNG of `width` x `height` at one bit a pixel: a few kilobytes
// that decode to width x height x 4 bytes.
std::string blankOneBitPng(std::uint32_t width, std::uint32_t height);

}  // namespace peers
