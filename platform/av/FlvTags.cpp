/*
 * Turns H.264 units separated by start codes, and raw AAC frames, into FLV tag bodies, and splits
 * received bodies back into header facts and payload. The configuration record goes into
 * videoSequenceHeader and length-prefixed units go into videoFrame. The writers return bytes of
 * their own, while the readers return a view into the caller's buffer, which must outlive the tag.
 */
#include "platform/av/FlvTags.h"

namespace av::flv {
namespace {

constexpr std::uint8_t kNalSps = 7;
constexpr std::uint8_t kNalPps = 8;
constexpr std::uint8_t kCodecAvc = 7;
constexpr std::uint8_t kFrameKey = 1;
constexpr std::uint8_t kFrameInter = 2;
constexpr std::uint8_t kSoundAac = 10;
// AAC, 44.1 kHz, 16-bit samples, stereo: the only audio header FLV allows for AAC.
constexpr std::uint8_t kAacAudioHeader = 0xAF;

// Calls `unit` for every unit between Annex B start codes.
template <typename Unit>
void forEachUnit(std::span<const std::uint8_t> data, Unit unit) {
  std::size_t i = 0;
  // SIZE_MAX means no start code has been met yet, so bytes ahead of the first one are skipped.
  std::size_t start = SIZE_MAX;
  while (i + 2 < data.size()) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (start != SIZE_MAX) {
        // Zeros before a start code are padding or the first byte of a four-byte code. In 67 42 00
        // 00 00 01 the code matches at index 3, and end moves back to 2.
        std::size_t end = i;
        while (end > start && data[end - 1] == 0) --end;
        unit(data.subspan(start, end - start));
      }
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  if (start != SIZE_MAX && start < data.size()) unit(data.subspan(start));
}

void appendBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

Bytes avcDecoderConfiguration(std::span<const std::uint8_t> annexB) {
  std::span<const std::uint8_t> sps;
  std::span<const std::uint8_t> pps;
  forEachUnit(annexB, [&](std::span<const std::uint8_t> unit) {
    if (unit.empty()) return;
    std::uint8_t type = unit[0] & 0x1F;
    if (type == kNalSps && sps.empty()) sps = unit;
    if (type == kNalPps && pps.empty()) pps = unit;
  });
  // Bytes 1 to 3 of the SPS (profile, compatibility, level) are copied below, hence the minimum of
  // four.
  if (sps.size() < 4 || pps.empty()) return {};
  // The low two bits of 0xFF give the length size less one, so they must match the 4-byte prefixes
  // of lengthPrefixed. The low five bits of 0xE1 announce one SPS.
  Bytes record = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
  appendBigEndian(record, static_cast<std::uint32_t>(sps.size()), 2);
  record.insert(record.end(), sps.begin(), sps.end());
  record.push_back(1);
  appendBigEndian(record, static_cast<std::uint32_t>(pps.size()), 2);
  record.insert(record.end(), pps.begin(), pps.end());
  return record;
}

Bytes lengthPrefixed(std::span<const std::uint8_t> annexB) {
  Bytes out;
  // A three-byte start code grows by one byte as a prefix, so the spare 16 cover that many units
  // without reallocating.
  out.reserve(annexB.size() + 16);
  forEachUnit(annexB, [&](std::span<const std::uint8_t> unit) {
    if (unit.empty()) return;
    appendBigEndian(out, static_cast<std::uint32_t>(unit.size()), 4);
    out.insert(out.end(), unit.begin(), unit.end());
  });
  return out;
}

Bytes videoSequenceHeader(std::span<const std::uint8_t> configuration) {
  Bytes body = {static_cast<std::uint8_t>(kFrameKey << 4 | kCodecAvc), 0, 0, 0, 0};
  body.insert(body.end(), configuration.begin(), configuration.end());
  return body;
}

Bytes videoFrame(bool isKeyFrame, std::int32_t compositionMs, std::span<const std::uint8_t> units) {
  Bytes body = {static_cast<std::uint8_t>((isKeyFrame ? kFrameKey : kFrameInter) << 4 | kCodecAvc), 1};
  // The offset is signed 24-bit, and the mask keeps its two's complement: -40 becomes FF FF D8.
  appendBigEndian(body, static_cast<std::uint32_t>(compositionMs) & 0xFFFFFF, 3);
  body.insert(body.end(), units.begin(), units.end());
  return body;
}

Bytes audioSequenceHeader(std::span<const std::uint8_t> audioSpecificConfig) {
  Bytes body = {kAacAudioHeader, 0};
  body.insert(body.end(), audioSpecificConfig.begin(), audioSpecificConfig.end());
  return body;
}

Bytes audioFrame(std::span<const std::uint8_t> rawFrame) {
  Bytes body = {kAacAudioHeader, 1};
  body.insert(body.end(), rawFrame.begin(), rawFrame.end());
  return body;
}

std::optional<MediaTag> readVideo(std::span<const std::uint8_t> body) {
  // The five bytes are frame and codec, packet type and a 3-byte composition offset, which is not
  // returned. Packet type 2, end of sequence, is refused.
  if (body.size() < 5 || (body[0] & 0x0F) != kCodecAvc || body[1] > 1) return std::nullopt;
  return MediaTag{body[1] == 0, (body[0] >> 4) == kFrameKey, body.subspan(5)};
}

std::optional<MediaTag> readAudio(std::span<const std::uint8_t> body) {
  if (body.size() < 2 || (body[0] >> 4) != kSoundAac || body[1] > 1) return std::nullopt;
  return MediaTag{body[1] == 0, false, body.subspan(2)};
}

}  // namespace av::flv
