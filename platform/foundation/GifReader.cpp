// GIF through giflib, every frame composed as a browser shows them: each
// drawn over what its predecessor's disposal left (kept, cleared to
// transparent, or put back as it was before), transparent where no frame
// has drawn. Frames are read one at a time, and each is measured against the
// budget before its pixels are taken, so a small file of many frames costs
// no more than the limits allow. A frame reaching outside the picture, or
// bytes that stop being a GIF, end the picture with the frames read so far.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/foundation/PictureReaders.h"

namespace foundation::pictures {
namespace {

// GIF delays count hundredths of a second.
constexpr double kDelayUnitsPerSecond = 100;
// Interlaced rows come in four passes: where each starts and its step.
constexpr std::array<int, 4> kInterlaceStart{0, 4, 2, 1};
constexpr std::array<int, 4> kInterlaceStep{8, 8, 4, 2};

struct Reader {
  const Data& data;
  size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(std::max(size, 0)), reader->data.size() - reader->at);
  if (count > 0) std::memcpy(out, reader->data.data() + reader->at, count);
  reader->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// What the graphic control extension before a frame says about it.
struct FrameControl {
  int disposal = DISPOSAL_UNSPECIFIED;
  int delay = 0;  // hundredths of a second
  int transparent = NO_TRANSPARENT_COLOR;
};

// The picture being composed, frame after frame.
class Composer {
 public:
  Composer(GifFileType* gif, PictureFrames frames, PictureBudget& budget)
      : gif_(gif), frames_(frames), budget_(budget), out_{PictureFormat::GIF, gif->SWidth, gif->SHeight, {}, 0} {}

  // Reads the records up to the end (or the first frame); false when a
  // limit is passed.
  bool run() {
    for (;;) {
      if (!budget_.inTime()) return false;
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) return true;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!readExtension()) return true;
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gif_) == GIF_ERROR || !insidePicture()) return true;
        const std::size_t read = out_.frames.size();
        if (!budget_.admitsAnotherFrame(read) || !budget_.admitsFrames(out_.width, out_.height, read + 1)) {
          return false;
        }
        if (!readFrame()) return budget_.failure().empty();
        if (frames_ == PictureFrames::First) return true;
      } else {
        return true;
      }
    }
  }

  // True when the picture's first frame keeps within the limits.
  bool admitsFirstFrame() { return budget_.admitsFrames(out_.width, out_.height, 1); }

  DecodedPicture take() { return std::move(out_); }

 private:
  bool readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
      GraphicsControlBlock gcb{};
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control_ = {gcb.DisposalMode, gcb.DelayTime, gcb.TransparentColor};
      }
    }
    while (block) {
      if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
    }
    return true;
  }

  bool insidePicture() const {
    const GifImageDesc& d = gif_->Image;
    return d.Left >= 0 && d.Top >= 0 && d.Width > 0 && d.Height > 0 && d.Left + d.Width <= out_.width &&
           d.Top + d.Height <= out_.height;
  }

  // Draws the frame over the canvas and keeps a copy; false when its pixels
  // run out before its end (the part read is kept) or its time is up.
  bool readFrame() {
    if (canvas_.empty()) canvas_.assign(static_cast<size_t>(out_.width) * out_.height * kChannels, 0);
    disposePrevious();
    const GifImageDesc& d = gif_->Image;
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    if (control_.disposal == DISPOSE_PREVIOUS) restorePoint_ = canvas_;
    previous_ = {d.Left, d.Top, d.Width, d.Height, control_.disposal};
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    bool whole = colours != nullptr;
    for (size_t pass = 0, row = 0; whole && row < static_cast<size_t>(d.Height) && pass < kInterlaceStart.size();
         ++pass) {
      const int start = d.Interlace ? kInterlaceStart[pass] : 0;
      const int step = d.Interlace ? kInterlaceStep[pass] : 1;
      for (int y = start; whole && y < d.Height; y += step, ++row) {
        whole = budget_.inTime() && DGifGetLine(gif_, line.data(), d.Width) == GIF_OK;
        if (whole) drawLine(line, d.Left, d.Top + y, *colours);
      }
      if (!d.Interlace) break;
    }
    out_.frames.push_back(canvas_);
    out_.durationSeconds += control_.delay / kDelayUnitsPerSecond;
    control_ = {};
    return whole;
  }

  void drawLine(const std::vector<GifPixelType>& line, int left, int y, const ColorMapObject& colours) {
    uint8_t* at = &canvas_[(static_cast<size_t>(y) * out_.width + left) * kChannels];
    for (GifPixelType index : line) {
      if (index != control_.transparent && index < colours.ColorCount) {
        const GifColorType& c = colours.Colors[index];
        at[0] = c.Red;
        at[1] = c.Green;
        at[2] = c.Blue;
        at[3] = 0xFF;
      }
      at += kChannels;
    }
  }

  // Applies the disposal of the frame drawn last, before the next one.
  void disposePrevious() {
    if (previous_.disposal == DISPOSE_PREVIOUS && !restorePoint_.empty()) {
      canvas_.swap(restorePoint_);
      restorePoint_.clear();
    } else if (previous_.disposal == DISPOSE_BACKGROUND) {
      for (int y = previous_.top; y < previous_.top + previous_.height; ++y) {
        const auto row = canvas_.begin() + (static_cast<long>(y) * out_.width + previous_.left) * kChannels;
        std::fill(row, row + static_cast<long>(previous_.width) * kChannels, 0);
      }
    }
  }

  struct Drawn {
    int left = 0, top = 0, width = 0, height = 0;
    int disposal = DISPOSAL_UNSPECIFIED;
  };

  GifFileType* gif_;
  const PictureFrames frames_;
  PictureBudget& budget_;
  DecodedPicture out_;
  FrameControl control_;
  Drawn previous_;
  std::vector<uint8_t> canvas_;
  std::vector<uint8_t> restorePoint_;  // the canvas before a frame to be put back
};

}  // namespace

std::optional<DecodedPicture> readGif(const Data& bytes, PictureFrames frames, PictureBudget& budget) {
  Reader reader{bytes};
  int error = 0;
  const GifFile gif(DGifOpen(&reader, readBytes, &error));
  if (!gif) {
    const char* why = GifErrorString(error);
    budget.fail(std::string("broken GIF: ") + (why ? why : "unreadable"));
    return std::nullopt;
  }
  Composer composer(gif.get(), frames, budget);
  if (!composer.admitsFirstFrame()) return std::nullopt;
  if (frames == PictureFrames::None) return composer.take();
  if (!composer.run()) return std::nullopt;
  DecodedPicture picture = composer.take();
  if (picture.frames.empty()) {
    budget.fail("GIF without a frame");
    return std::nullopt;
  }
  return picture;
}

}  // namespace foundation::pictures
