#include "platform/av/SyntheticSources.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/av/FrameStamp.h"
#include "platform/av/MediaTunables.h"

namespace av {
namespace {

constexpr std::int64_t kStampRange = 1 << 24;
// Height of one band of the moving picture and how far it moves per frame.
constexpr int kBandPixels = 48;
constexpr int kBandStepPixels = 6;
constexpr std::uint8_t kBandDark = 60;
constexpr std::uint8_t kBandLight = 170;
constexpr std::uint8_t kNeutralChroma = 128;
// A strip of fresh noise under the stamp: detail the encoder must spend its
// bit rate on, so the bytes sent follow the bit rate set.
constexpr int kNoiseTop = 96;
constexpr int kNoiseRows = 160;

}  // namespace

std::int64_t captureSlot(std::chrono::steady_clock::time_point time, int framesPerSecond) {
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return ticks * framesPerSecond / 1000000000;
}

std::chrono::steady_clock::time_point captureSlotTime(std::int64_t slot, int framesPerSecond) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(slot * 1000000000 / framesPerSecond)));
}

std::int64_t slotOfStamp(std::uint32_t stamp, std::chrono::steady_clock::time_point now, int framesPerSecond) {
  std::int64_t current = captureSlot(now, framesPerSecond);
  std::int64_t slot = current - ((current - static_cast<std::int64_t>(stamp)) % kStampRange + kStampRange) % kStampRange;
  return slot;
}

void drawCameraPicture(AVFrame& frame, std::int64_t slot) {
  int offset = static_cast<int>((slot * kBandStepPixels) % (2 * kBandPixels));
  for (int y = 0; y < frame.height; ++y) {
    bool light = ((y + offset) / kBandPixels) % 2 == 0;
    std::memset(frame.data[0] + y * frame.linesize[0], light ? kBandLight : kBandDark, frame.width);
  }
  std::uint32_t seed = static_cast<std::uint32_t>(slot) * 2654435761u | 1u;
  for (int y = kNoiseTop; y < std::min(frame.height, kNoiseTop + kNoiseRows); ++y) {
    std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
    for (int x = 0; x < frame.width; ++x) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      row[x] = static_cast<std::uint8_t>(seed);
    }
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < frame.height / 2; ++y) {
      std::memset(frame.data[plane] + y * frame.linesize[plane], kNeutralChroma, frame.width / 2);
    }
  }
  FrameStamp::draw(frame.data[0], frame.linesize[0], frame.width, frame.height,
                   static_cast<std::uint32_t>(slot % kStampRange));
}

void fillMicrophoneSamples(AVFrame& frame, std::int64_t firstSample, int sampleRate, bool muted) {
  for (int channel = 0; channel < frame.ch_layout.nb_channels; ++channel) {
    auto* samples = reinterpret_cast<float*>(frame.data[channel]);
    for (int i = 0; i < frame.nb_samples; ++i) {
      double t = static_cast<double>(firstSample + i) / sampleRate;
      samples[i] = muted ? 0.0f
                         : static_cast<float>(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneFrequency * t));
    }
  }
}

}  // namespace av
