#pragma once
// The bodies of FLV audio and video tags as RTMP carries them: H.264 in AVC
// form (a decoder configuration record, then length-prefixed units) and AAC
// (its audio specific config, then raw frames). The encoder side turns the
// encoder's Annex B output into that form; the player side reads it back.
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace av::flv {

using Bytes = std::vector<std::uint8_t>;

// The decoder configuration record for the SPS and PPS found in Annex B
// bytes; empty when either is missing.
Bytes avcDecoderConfiguration(std::span<const std::uint8_t> annexB);
// Annex B units (start codes) as 4-byte length-prefixed units.
Bytes lengthPrefixed(std::span<const std::uint8_t> annexB);

// Video tag body: configuration (sequence header) or coded units.
Bytes videoSequenceHeader(std::span<const std::uint8_t> configuration);
Bytes videoFrame(bool isKeyFrame, std::int32_t compositionMs, std::span<const std::uint8_t> units);
// Audio tag body for AAC at 44.1 kHz, 16-bit, stereo.
Bytes audioSequenceHeader(std::span<const std::uint8_t> audioSpecificConfig);
Bytes audioFrame(std::span<const std::uint8_t> rawFrame);

// A tag body read back; nullopt for anything but H.264 or AAC, or when
// too short.
struct MediaTag {
  bool isSequenceHeader = false;
  bool isKeyFrame = false;  // video only
  std::span<const std::uint8_t> payload;
};
std::optional<MediaTag> readVideo(std::span<const std::uint8_t> body);
std::optional<MediaTag> readAudio(std::span<const std::uint8_t> body);

}  // namespace av::flv
