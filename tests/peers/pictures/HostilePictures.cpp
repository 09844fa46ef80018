#include "tests/peers/pictures/HostilePictures.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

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

void appendPng(std::string& png, std::uint32_t width, std::uint32_t height, const std::string& kind,
               const std::string& imageData) {
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header += kind;
  png.assign("\x89PNG\r\n\x1a\n", 8);
  appendPngChunk(png, "IHDR", header);
  appendPngChunk(png, "IDAT", imageData);
  appendPngChunk(png, "IEND", "");
}

// Zeros deflated raw, ending on a full flush: the bytes stand alone, so
// copies of them follow one another as one stream.
std::string deflatedZeros(std::size_t count) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start");
  }
  std::vector<Bytef> zeros(count, 0);
  std::string packed(deflateBound(&stream, static_cast<uLong>(count)) + 16, '\0');
  stream.next_in = zeros.data();
  stream.avail_in = static_cast<uInt>(count);
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FULL_FLUSH);
  packed.resize(packed.size() - stream.avail_out);
  deflateEnd(&stream);
  if (result != Z_OK || stream.avail_in != 0) throw std::runtime_error("zlib could not pack the zeros");
  return packed;
}

void appendJpegSegment(std::string& out, std::uint8_t marker, const std::string& body) {
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(marker));
  const auto length = static_cast<std::uint16_t>(body.size() + 2);
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out += body;
}

}  // namespace

std::string inflatingPng(std::uint64_t inflatedBytes) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string piece = deflatedZeros(kPiece);
  std::string imageData("\x78\xda", 2);  // zlib, deflate with a 32 KiB window
  for (std::uint64_t done = 0; done < inflatedBytes; done += kPiece) imageData += piece;
  imageData += std::string("\x03\x00", 2);  // the last block: empty, fixed codes
  // Adler-32 of zeros: its first sum stays 1, the second counts them.
  const std::uint64_t count = (inflatedBytes + kPiece - 1) / kPiece * kPiece;
  appendBigEndian(imageData, static_cast<std::uint32_t>(((count % 65521) << 16) | 1));
  std::string png;
  appendPng(png, 1, 1, std::string("\x08\x00\x00\x00\x00", 5), imageData);  // 8-bit grey
  return png;
}

std::string emptyScansJpeg(std::uint16_t side, int scans) {
  const char hi = static_cast<char>(side >> 8);
  const char lo = static_cast<char>(side & 0xFF);
  std::string jpeg("\xff\xd8", 2);
  appendJpegSegment(jpeg, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));  // table 0, all ones
  appendJpegSegment(jpeg, 0xC2, std::string{8, hi, lo, hi, lo, 1, 1, 0x11, 0});   // progressive, grey
  // One code each, "0": the DC difference 0, the AC end of block.
  const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
  appendJpegSegment(jpeg, 0xC4, std::string(1, '\x00') + oneCode);
  appendJpegSegment(jpeg, 0xC4, std::string(1, '\x10') + oneCode);
  appendJpegSegment(jpeg, 0xDA, std::string{1, 1, 0, 0, 0, 0});  // the DC values
  for (int scan = 1; scan < scans; ++scan) appendJpegSegment(jpeg, 0xDA, std::string{1, 1, 0, 1, 63, 0});
  jpeg += std::string("\xff\xd9", 2);
  return jpeg;
}

std::string fifteenBytePnm() { return "P55\n\n\n555\n\n505\n"; }

std::string blankOneBitPng(std::uint32_t width, std::uint32_t height) {
  const std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');  // filter 0, black rows
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not pack the picture rows");
  }
  packed.resize(packedSize);
  std::string png;
  appendPng(png, width, height, std::string("\x01\x00\x00\x00\x00", 5), packed);  // 1 bit, grey
  return png;
}

const std::vector<HostilePicture>& hostilePictures() {
  constexpr std::uint32_t kLongSide = 100000;  // past any side a picture may have
  constexpr int kGifLongSide = 65535;          // the longest side a GIF can state
  constexpr std::size_t kManyFrames = 10000;
  constexpr int kSmallFrameSide = 16;
  constexpr std::uint64_t kInflatedBytes = 1ULL << 30;  // from about 1 MB of file
  constexpr std::uint16_t kScanBombSide = 4096;
  constexpr int kScanBombScans = 20000;  // about 200 KB of file
  static const std::vector<HostilePicture> pictures = {
      {"tall.png", blankOneBitPng(1, kLongSide)},
      {"wide.png", blankOneBitPng(kLongSide, 1)},
      {"huge.png", blankOneBitPng(10000, 10000)},
      {"tall.gif", PictureServer::solidGif(1, kGifLongSide, {0xff0000u}, 10)},
      {"many-frames.gif",
       PictureServer::solidGif(kSmallFrameSide, kSmallFrameSide, std::vector<unsigned>(kManyFrames, 0x00ff00u), 1)},
      {"inflating.png", inflatingPng(kInflatedBytes)},
      {"empty-scans.jpg", emptyScansJpeg(kScanBombSide, kScanBombScans)},
      {"fifteen-bytes.pgm", fifteenBytePnm()},
  };
  return pictures;
}

}  // namespace peers
