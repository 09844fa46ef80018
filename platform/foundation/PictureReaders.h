#pragma once
// The decoders of the formats PictureDecoder.h takes, one a format, each
// meeting its limits through the budget. Nothing comes back for broken bytes
// or a limit passed; the budget's failure then says why.
//
// Thread safety: no shared state; safe on any thread.

#include <optional>

#include "platform/foundation/PictureBudget.h"
#include "platform/foundation/PictureDecoder.h"

namespace foundation::pictures {

// Bytes of each decoded pixel: red, green, blue and alpha.
inline constexpr int kChannels = 4;

std::optional<DecodedPicture> readPng(const Data& bytes, PictureFrames frames, PictureBudget& budget);
std::optional<DecodedPicture> readJpeg(const Data& bytes, PictureFrames frames, PictureBudget& budget);
std::optional<DecodedPicture> readGif(const Data& bytes, PictureFrames frames, PictureBudget& budget);

}  // namespace foundation::pictures
