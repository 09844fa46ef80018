// JPEG through libjpeg-turbo. Its progress hook, called between the pieces
// of input it takes in (every scan and every row of blocks) and before
// every row it puts out, counts the scans and watches the time, so a file of
// thousands of scans stops at the limit. Inks become colours row by row, as
// each row comes out, so that conversion runs inside the time too. libjpeg
// reports failures by a long jump, so everything a jump could leave behind
// lives in the JpegRead object, outside the frames it skips.

#include <csetjmp>
// jpeglib.h uses FILE without including its header.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "platform/foundation/PictureReaders.h"

namespace foundation::pictures {
namespace {

constexpr unsigned kFullChannel = 255;

class JpegRead {
 public:
  JpegRead(const Data& bytes, PictureBudget& budget) : bytes_(bytes), budget_(budget) {
    jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = failed;
    errors_.manager.emit_message = ignoreMessage;
    errors_.owner = this;
    progress_.manager.progress_monitor = watchProgress;
    progress_.owner = this;
  }
  ~JpegRead() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegRead(const JpegRead&) = delete;
  JpegRead& operator=(const JpegRead&) = delete;

  // The picture, or nothing with the budget's failure set.
  std::optional<DecodedPicture> run(PictureFrames frames) {
    info_.err = &errors_.manager;
    if (setjmp(jump_)) return std::nullopt;
    jpeg_create_decompress(&info_);
    created_ = true;
    info_.progress = &progress_.manager;
    jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
    if (!readHeader()) return std::nullopt;
    if (frames != PictureFrames::None) readPixels();
    return std::move(picture_);
  }

 private:
  struct Errors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is one to the whole
    JpegRead* owner;
  };
  struct Progress {
    jpeg_progress_mgr manager;  // first, as above
    JpegRead* owner;
  };

  [[noreturn]] static void failed(j_common_ptr info) {
    JpegRead* read = reinterpret_cast<Errors*>(info->err)->owner;
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    read->budget_.fail(std::string("broken JPEG: ") + message);
    std::longjmp(read->jump_, 1);
  }
  // Warnings (data that runs short, an odd order of scans) and traces are
  // not shown: what still decodes is shown, as browsers do.
  static void ignoreMessage(j_common_ptr, int) {}

  static void watchProgress(j_common_ptr info) {
    JpegRead* read = reinterpret_cast<Progress*>(info->progress)->owner;
    const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (!read->budget_.admitsScan(scan) || !read->budget_.inTime()) std::longjmp(read->jump_, 1);
  }

  bool readHeader() {
    jpeg_read_header(&info_, TRUE);
    const int width = static_cast<int>(info_.image_width);
    const int height = static_cast<int>(info_.image_height);
    if (!budget_.admitsFrames(width, height, 1)) return false;
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
    picture_ = {PictureFormat::JPEG, width, height, {}, 0};
    return true;
  }

  void readPixels() {
    jpeg_start_decompress(&info_);
    const std::size_t rowBytes = static_cast<std::size_t>(picture_.width) * kChannels;
    std::vector<std::uint8_t>& pixels = picture_.frames.emplace_back(rowBytes * picture_.height, 0);
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = pixels.data() + rowBytes * info_.output_scanline;
      if (jpeg_read_scanlines(&info_, &row, 1) == 1 && cmyk_) cmykToRgba(row, rowBytes);
    }
  }

  // Inks as the files that carry them store them (inverted, as Adobe's
  // programs write them) to red, green and blue: each colour scaled by black.
  static void cmykToRgba(std::uint8_t* row, std::size_t rowBytes) {
    for (std::uint8_t* pixel = row; pixel + kChannels <= row + rowBytes; pixel += kChannels) {
      const unsigned black = pixel[3];
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(pixel[c] * black / kFullChannel);
      pixel[3] = kFullChannel;
    }
  }

  const Data& bytes_;
  PictureBudget& budget_;
  jpeg_decompress_struct info_{};
  Errors errors_{};
  Progress progress_{};
  std::jmp_buf jump_{};
  bool created_ = false;
  bool cmyk_ = false;
  DecodedPicture picture_;
};

}  // namespace

std::optional<DecodedPicture> readJpeg(const Data& bytes, PictureFrames frames, PictureBudget& budget) {
  JpegRead read(bytes, budget);
  return read.run(frames);
}

}  // namespace foundation::pictures
