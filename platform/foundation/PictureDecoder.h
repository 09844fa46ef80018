#pragma once
// Decodes pictures from strangers' bytes, as the phone's image I/O does: the
// bytes' signature says the format, and only PNG (libpng), JPEG
// (libjpeg-turbo) and GIF (giflib) are decoded; every other format is
// refused before any decoder sees it. Each decoder meets the same limits,
// through one budget (PictureBudget.h): sides and pixels, all frames
// together, are measured from the header before any pixel memory is taken,
// a JPEG's scans are counted, and a decode stops once it has run past its
// time. The time runs through every step after the codec too (colour
// conversion, 16 to 8 bits, de-interlacing, composing frames), checked row
// by row as they go, and the verdict is taken after the last of them: no
// picture comes back that was finished past its time, whatever road it took.
// A PNG is inflated no further than its rows, and one whose image data
// holds far more than its rows could need is refused unread.
//
// Thread safety: no shared state; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

enum class PictureFormat { Unknown, PNG, JPEG, GIF };

// The format the bytes' signature names; Unknown for any other bytes.
PictureFormat pictureFormat(const Data& bytes);

struct PictureLimits {
  std::int64_t maxPixels = kPictureMaxPixels;  // all frames together
  int maxSide = kPictureMaxSide;
  std::size_t maxFrames = kPictureMaxFrames;
  int maxJpegScans = kPictureMaxJpegScans;
  double maxSeconds = kPictureMaxDecodeSeconds;
  // The clock a decode's time is read on (its monotonic reading), from its
  // start to its last conversion; real time when null, whatever clock the
  // process's timers follow: decoding is real work on a real thread.
  std::shared_ptr<const Clock> clock;
};

// Which frames to decode: none (the header's size only, no pixels), a GIF's
// first frame only (as a still picture), or every frame.
enum class PictureFrames { None, First, All };

struct DecodedPicture {
  PictureFormat format = PictureFormat::Unknown;
  int width = 0;
  int height = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // 8-bit RGBA, rows top to bottom
  double durationSeconds = 0;                     // an animation's delays together
};

// The picture, or nothing when the bytes are no PNG, JPEG or GIF, are broken
// or pass a limit; `error`, when given, then says why.
std::optional<DecodedPicture> decodePicture(const Data& bytes, PictureFrames frames, const PictureLimits& limits = {},
                                            std::string* error = nullptr);

}  // namespace foundation
