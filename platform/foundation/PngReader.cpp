// PNG through libpng, read row by row: the image data is inflated only as
// far as the rows the header names need, and the rest of the file is never
// read. libpng reports failures by a long jump, so everything a jump could
// leave behind lives in the PngRead object, outside the frames it skips.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/foundation/PictureReaders.h"

namespace foundation::pictures {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkHeadBytes = 8;  // length and type
constexpr std::size_t kChunkCrcBytes = 4;
// Per row of each interlace pass at most: its filter byte and the part of a
// byte its pixels may leave over; seven passes at most.
constexpr std::size_t kRowOverheadBytes = 4;
constexpr std::size_t kInterlacePasses = 7;

std::uint32_t bigEndian32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The bytes of image data (IDAT chunks) the file carries, walked from the
// chunks' lengths alone; a walk that runs off the end stops there (libpng
// then finds the file broken on its own).
std::size_t imageDataBytes(const Data& bytes) {
  std::size_t total = 0;
  for (std::size_t at = kSignatureBytes; bytes.size() - at >= kChunkHeadBytes;) {
    const std::size_t length = bigEndian32(&bytes[at]);
    if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) break;
    if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) total += length;
    if (bytes.size() - at - kChunkHeadBytes < length + kChunkCrcBytes) break;
    at += kChunkHeadBytes + length + kChunkCrcBytes;
  }
  return total;
}

// The most compressed bytes rows of `rowBytes` x `height` can take in any
// encoding: stored blocks add a few bytes a block, fixed codes an eighth.
std::size_t imageDataBound(std::size_t rowBytes, std::size_t height) {
  const std::size_t raw = (rowBytes + kRowOverheadBytes) * height + kInterlacePasses * kRowOverheadBytes;
  return raw + raw / 6 + kPngImageDataSlackBytes;
}

class PngRead {
 public:
  PngRead(const Data& bytes, PictureBudget& budget) : bytes_(bytes), budget_(budget) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, failed, ignoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngRead() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  // The picture, or nothing with the budget's failure set.
  std::optional<DecodedPicture> run(PictureFrames frames) {
    if (!png_ || !info_) {
      budget_.fail("libpng could not start");
      return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png_))) return std::nullopt;
    if (!readHeader() || (frames != PictureFrames::None && !readRows())) return std::nullopt;
    return std::move(picture_);
  }

 private:
  [[noreturn]] static void failed(png_structp png, png_const_charp message) {
    static_cast<PngRead*>(png_get_error_ptr(png))->budget_.fail(std::string("broken PNG: ") + message);
    png_longjmp(png, 1);
  }
  static void ignoreWarning(png_structp, png_const_charp) {}

  static void readBytes(png_structp png, png_bytep out, png_size_t size) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (size > read->bytes_.size() - read->at_) png_error(png, "the file ends early");
    std::memcpy(out, read->bytes_.data() + read->at_, size);
    read->at_ += size;
  }

  bool readHeader() {
    png_set_read_fn(png_, this, readBytes);
    png_set_sig_bytes(png_, 0);
    png_set_chunk_cache_max(png_, kPngMaxAncillaryChunks);
    png_set_chunk_malloc_max(png_, kPngMaxChunkBytes);
    png_read_info(png_, info_);  // up to the image data; no pixel memory is taken yet
    const int width = static_cast<int>(png_get_image_width(png_, info_));
    const int height = static_cast<int>(png_get_image_height(png_, info_));
    if (!budget_.admitsFrames(width, height, 1)) return false;
    if (imageDataBytes(bytes_) > imageDataBound(png_get_rowbytes(png_, info_), static_cast<std::size_t>(height))) {
      budget_.fail("PNG whose image data holds far more than its " + std::to_string(height) + " rows");
      return false;
    }
    picture_ = {PictureFormat::PNG, width, height, {}, 0};
    return true;
  }

  // Every pixel as 8-bit RGBA, as the picture's own colours say, without
  // gamma: palettes and grey widened, 16 bits cut to their high byte,
  // transparency to alpha, full alpha where the picture has none.
  void askForRgba() {
    png_set_expand(png_);
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
  }

  // libpng converts each row as it reads it (the steps askForRgba asks
  // for, and putting an interlaced picture's passes in place), so checking
  // the time before every row of every pass keeps them all inside it.
  bool readRows() {
    askForRgba();
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    const std::size_t rowBytes = static_cast<std::size_t>(picture_.width) * kChannels;
    if (png_get_rowbytes(png_, info_) != rowBytes) {
      budget_.fail("PNG of an unknown pixel layout");
      return false;
    }
    std::vector<std::uint8_t>& pixels = picture_.frames.emplace_back(rowBytes * picture_.height, 0);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < picture_.height; ++y) {
        if (!budget_.inTime()) return false;
        png_read_row(png_, pixels.data() + rowBytes * y, nullptr);
      }
    }
    return true;
  }

  const Data& bytes_;
  PictureBudget& budget_;
  std::size_t at_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  DecodedPicture picture_;
};

}  // namespace

std::optional<DecodedPicture> readPng(const Data& bytes, PictureFrames frames, PictureBudget& budget) {
  PngRead read(bytes, budget);
  return read.run(frames);
}

}  // namespace foundation::pictures
