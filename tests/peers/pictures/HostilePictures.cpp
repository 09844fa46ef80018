#include "tests/peers/pictures/HostilePictures.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/peers/pictures/PictureServer.h"

namespace peers {
namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void appendPngChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  appendBigEndian(out, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string blankOneBitPng(std::uint32_t width, std::uint32_t height) {
  const std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');  // filter 0, black rows
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not pack the picture rows");
  }
  packed.resize(packedSize);
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, greyscale, deflate, filter 0, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendPngChunk(png, "IHDR", header);
  appendPngChunk(png, "IDAT", packed);
  appendPngChunk(png, "IEND", "");
  return png;
}

const std::vector<HostilePicture>& hostilePictures() {
  constexpr std::uint32_t kLongSide = 100000;  // past any side a picture may have
  constexpr int kGifLongSide = 65535;          // the longest side a GIF can state
  constexpr std::size_t kManyFrames = 10000;
  constexpr int kSmallFrameSide = 16;
  static const std::vector<HostilePicture> pictures = {
      {"tall.png", blankOneBitPng(1, kLongSide)},
      {"wide.png", blankOneBitPng(kLongSide, 1)},
      {"huge.png", blankOneBitPng(10000, 10000)},
      {"tall.gif", PictureServer::solidGif(1, kGifLongSide, {0xff0000u}, 10)},
      {"many-frames.gif",
       PictureServer::solidGif(kSmallFrameSide, kSmallFrameSide, std::vector<unsigned>(kManyFrames, 0x00ff00u), 1)},
  };
  return pictures;
}

}  // namespace peers
