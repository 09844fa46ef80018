#pragma once
// Small picture files for photo-library tests: solid or two-coloured
// pictures written as PNG or JPEG, a JPEG carrying an EXIF orientation.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/uikit/UIImage.h"

namespace servicestest {

// `width` x `height` pixels: the left half `left`, the right half `right`
// (RGB packed 0xRRGGBB).
inline uikit::UIImage twoColourImage(int width, int height, std::uint32_t left, std::uint32_t right) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = x < width / 2 ? left : right;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = 255;
    }
  }
  return uikit::UIImage(width, height, std::move(rgba));
}

inline void writeBytes(const std::string& path, const foundation::Data& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline void writePng(const std::string& path, int width, int height, std::uint32_t colour = 0x3080C0) {
  writeBytes(path, uikit::UIImagePNGRepresentation(twoColourImage(width, height, colour, colour)));
}

// A JPEG with an APP1 EXIF segment holding only the orientation tag.
inline foundation::Data jpegWithOrientation(const uikit::UIImage& image, int orientation) {
  foundation::Data jpeg = uikit::UIImageJPEGRepresentation(image, 0.95);
  const foundation::Data tiff = {'M', 'M', 0, 0x2A, 0, 0, 0, 8,  // big-endian header, IFD at 8
                                 0, 1,                           // one entry
                                 0x01, 0x12, 0, 3, 0, 0, 0, 1,   // orientation, SHORT, count 1
                                 0, static_cast<uint8_t>(orientation), 0, 0,
                                 0, 0, 0, 0};  // no next IFD
  foundation::Data segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

}  // namespace servicestest
