#include "tests/peers/pictures/HostilePictures.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>
// jpeglib.h uses FILE without including its header.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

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

// A zlib stream of exactly `count` zeros, from copies of one deflated
// piece: a few bytes of stream for every kilobyte of zeros.
std::string zlibZeros(std::uint64_t count) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string piece = deflatedZeros(kPiece);
  std::string stream("\x78\xda", 2);  // zlib, deflate with a 32 KiB window
  for (std::uint64_t done = 0; done + kPiece <= count; done += kPiece) stream += piece;
  if (count % kPiece != 0) stream += deflatedZeros(count % kPiece);
  stream += std::string("\x03\x00", 2);  // the last block: empty, fixed codes
  // Adler-32 of zeros: its first sum stays 1, the second counts them.
  appendBigEndian(stream, static_cast<std::uint32_t>(((count % 65521) << 16) | 1));
  return stream;
}

// The bytes of the rows of an Adam7 interlaced picture: each of the seven
// passes has rows of its own pixels, each row led by its filter byte.
std::uint64_t interlacedRowBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel) {
  struct Pass {
    std::uint32_t x, dx, y, dy;  // first column and row, and their steps
  };
  constexpr std::array<Pass, 7> kPasses{
      {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};
  std::uint64_t total = 0;
  for (const Pass& pass : kPasses) {
    const std::uint64_t columns = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
    const std::uint64_t rows = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
    if (columns > 0) total += rows * (1 + columns * bytesPerPixel);
  }
  return total;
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
  std::string png;
  appendPng(png, 1, 1, std::string("\x08\x00\x00\x00\x00", 5), zlibZeros(inflatedBytes));  // 8-bit grey
  return png;
}

std::string sixteenBitInterlacedPng(std::uint32_t side) {
  constexpr std::uint32_t kBytesPerPixel = 8;  // four channels of 16 bits
  std::string png;
  appendPng(png, side, side, std::string("\x10\x06\x00\x00\x01", 5),  // 16-bit RGBA, Adam7
            zlibZeros(interlacedRowBytes(side, side, kBytesPerPixel)));
  return png;
}

std::string inkJpeg(const std::vector<unsigned char>& row, int height, bool ycck, int quality,
                    const std::vector<std::array<int, 2>>& sampling) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(row.size() / 4);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  for (std::size_t c = 0; c < sampling.size(); ++c) {
    info.comp_info[c].h_samp_factor = sampling[c][0];
    info.comp_info[c].v_samp_factor = sampling[c][1];
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> copy(row.begin(), row.end());
  JSAMPROW rows[] = {copy.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return jpeg;
}

std::string ycckJpeg(std::uint16_t side) {
  // Luma sampled 4x1 and black 1x4, the colours once a block: ten blocks
  // a unit, the most a scan of all four may hold.
  constexpr unsigned char kInk = 0x40;
  constexpr int kQuality = 75;  // libjpeg's own
  return inkJpeg(std::vector<unsigned char>(static_cast<std::size_t>(side) * 4, kInk), side, true, kQuality,
                 {{4, 1}, {1, 1}, {1, 1}, {1, 4}});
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

const std::vector<HostilePicture>& costlyPictures() {
  constexpr std::uint16_t kSide = 4096;  // the pixel budget's square
  static const std::vector<HostilePicture> pictures = {
      {"sixteen-bit-interlaced.png", sixteenBitInterlacedPng(kSide)},
      {"ycck.jpg", ycckJpeg(kSide)},
  };
  return pictures;
}

}  // namespace peers
