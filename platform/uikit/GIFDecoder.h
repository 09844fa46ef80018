#pragma once
// Decodes every frame of a GIF with giflib, composed as a browser shows
// them: each frame drawn over what its predecessor's disposal left (kept,
// cleared to transparent, or put back as it was before), transparent where
// no frame has drawn. Frames are read one at a time, and each is measured
// against the limits before its pixels are taken, so a small file of many
// frames costs no more than its limits allow. A frame reaching outside the
// picture, or bytes that stop being a GIF, end the picture with the frames
// read so far.
//
// Thread safety: no shared state; safe on any thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

namespace uikit {

struct GIFLimits {
  // Pixels of all frames together (each frame is as large as the picture).
  std::int64_t maxPixels = 0;
  int maxSide = 0;
  std::size_t maxFrames = 0;
};

struct GIFFrames {
  int width = 0;
  int height = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // 8-bit RGBA, rows top to bottom
  double durationSeconds = 0;                     // the frames' delays together
};

// The frames of `data`; nothing when it is no GIF, has no frame, or passes a
// limit anywhere.
std::optional<GIFFrames> decodeGIF(const foundation::Data& data, const GIFLimits& limits);

}  // namespace uikit
