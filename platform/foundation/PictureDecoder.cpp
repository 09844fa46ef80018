/*
 * Picks a reader by the leading bytes and runs it under a budget made for this one decode. The
 * same budget goes to whichever reader is chosen and to the fallback for unknown formats, so
 * decodePicture() takes its error text from one place however the decode failed.
 */
#include "platform/foundation/PictureDecoder.h"

#include <algorithm>
#include <array>

#include "platform/foundation/PictureReaders.h"

namespace foundation {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Start of image, then the first marker's lead byte.
constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 6> kGif87Signature{'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, 6> kGif89Signature{'G', 'I', 'F', '8', '9', 'a'};

template <std::size_t N>
bool startsWith(const Data& bytes, const std::array<std::uint8_t, N>& signature) {
  // The length is tested first, since std::equal reads N bytes whatever the size of the data;
  // shorter input, empty included, matches nothing.
  return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin());
}

std::optional<DecodedPicture> read(const Data& bytes, PictureFrames frames, PictureBudget& budget) {
  switch (pictureFormat(bytes)) {
    case PictureFormat::PNG:
      return pictures::readPng(bytes, frames, budget);
    case PictureFormat::JPEG:
      return pictures::readJpeg(bytes, frames, budget);
    case PictureFormat::GIF:
      return pictures::readGif(bytes, frames, budget);
    case PictureFormat::Unknown:
      break;
  }
  // Reached only for an unknown signature, as the other cases return; the reason is recorded here
  // because no reader ran.
  budget.fail("not a PNG, JPEG or GIF picture");
  return std::nullopt;
}

}  // namespace

PictureFormat pictureFormat(const Data& bytes) {
  if (startsWith(bytes, kPngSignature)) return PictureFormat::PNG;
  if (startsWith(bytes, kJpegSignature)) return PictureFormat::JPEG;
  if (startsWith(bytes, kGif87Signature) || startsWith(bytes, kGif89Signature)) return PictureFormat::GIF;
  return PictureFormat::Unknown;
}

std::optional<DecodedPicture> decodePicture(const Data& bytes, PictureFrames frames, const PictureLimits& limits,
                                            std::string* error) {
  PictureBudget budget(limits);
  std::optional<DecodedPicture> picture = read(bytes, frames, budget);
  // The one verdict, after every conversion: a picture finished past its
  // time is refused as one stopped on its way is.
  if (picture && !budget.inTime()) picture.reset();
  // `error` is written only on failure; on success the caller's string keeps its old content.
  if (!picture && error) *error = budget.failure();
  return picture;
}

}  // namespace foundation
