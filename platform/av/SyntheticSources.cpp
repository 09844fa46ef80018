/*
 * Produces test pictures and sound purely from a slot or sample number, so the same number gives
 * the same timing wherever it is asked for. Steady clock time becomes a slot, drawCameraPicture
 * paints that slot's scene and optionally its stamp, and slotOfStamp leads from a stamp read back
 * to the full slot. cameraImage runs the same drawing through a temporary frame and converts it to
 * RGBA.
 */
#include "platform/av/SyntheticSources.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/av/CameraScene.h"
#include "platform/av/FrameStamp.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/RgbaPictures.h"
#include "platform/uikit/UIImage.h"

namespace av {
namespace {

constexpr std::int64_t kStampRange = 1 << 24;
constexpr std::uint8_t kNeutralChroma = 128;
// What the camera shows when its scene cannot be rendered.
constexpr std::uint8_t kBlankLuma = 128;

// Goes row by row because the stride may exceed the width.
void fillPlane(std::uint8_t* plane, int stride, int width, int rows, std::uint8_t value) {
  for (int y = 0; y < rows; ++y) std::memset(plane + y * stride, value, width);
}

}  // namespace

// Multiplies before dividing to keep the fraction: 2.5 s at 30 frames a second is slot 75.
std::int64_t captureSlot(std::chrono::steady_clock::time_point time, int framesPerSecond) {
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return ticks * framesPerSecond / 1000000000;
}

std::chrono::steady_clock::time_point captureSlotTime(std::int64_t slot, int framesPerSecond) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(slot * 1000000000 / framesPerSecond)));
}

// Steps back from the current slot by the distance modulo 2^24. With current 16777221 and stamp 3
// the distance is 2, giving slot 16777219. The added range and second modulo keep the distance
// from going negative when the stamp is the larger number.
std::int64_t slotOfStamp(std::uint32_t stamp, std::chrono::steady_clock::time_point now, int framesPerSecond) {
  std::int64_t current = captureSlot(now, framesPerSecond);
  std::int64_t slot = current - ((current - static_cast<std::int64_t>(stamp)) % kStampRange + kStampRange) % kStampRange;
  return slot;
}

void drawCameraPicture(AVFrame& frame, std::int64_t slot, CaptureDevicePosition position, FrameNumbers numbers) {
  if (auto scene = CameraScene::forPicture(position, frame.width, frame.height)) {
    scene->draw(frame, slot);
  } else {
    fillPlane(frame.data[0], frame.linesize[0], frame.width, frame.height, kBlankLuma);
    fillPlane(frame.data[1], frame.linesize[1], frame.width / 2, frame.height / 2, kNeutralChroma);
    fillPlane(frame.data[2], frame.linesize[2], frame.width / 2, frame.height / 2, kNeutralChroma);
  }
  if (numbers == FrameNumbers::Hidden) return;
  // The stamp is black and white, whatever colour the scene has there.
  const int stampChromaRows = std::min(frame.height, FrameStamp::stampRows(frame.width)) / 2;
  const int stampChromaColumns = FrameStamp::stampColumns(frame.width) / 2;
  // Chroma planes have half the luma's size each way, hence the halved counts. This has to follow
  // the scene, which would otherwise paint over it.
  fillPlane(frame.data[1], frame.linesize[1], stampChromaColumns, stampChromaRows, kNeutralChroma);
  fillPlane(frame.data[2], frame.linesize[2], stampChromaColumns, stampChromaRows, kNeutralChroma);
  FrameStamp::draw(frame.data[0], frame.linesize[0], frame.width, frame.height,
                   static_cast<std::uint32_t>(slot % kStampRange));
}

std::shared_ptr<uikit::UIImage> cameraImage(CaptureDevicePosition position, std::int64_t slot, int width, int height,
                                            FrameNumbers numbers) {
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  std::shared_ptr<uikit::UIImage> image;
  // The buffer is sized from the format, width and height set above. If allocation fails, image
  // stays null and the frame is still freed below.
  if (av_frame_get_buffer(frame, 0) == 0) {
    drawCameraPicture(*frame, slot, position, numbers);
    RgbaPictureMaker maker;
    image = maker.picture(*frame);
  }
  av_frame_free(&frame);
  return image;
}

void fillMicrophoneSamples(AVFrame& frame, std::int64_t firstSample, int sampleRate, bool muted) {
  for (int channel = 0; channel < frame.ch_layout.nb_channels; ++channel) {
    auto* samples = reinterpret_cast<float*>(frame.data[channel]);
    for (int i = 0; i < frame.nb_samples; ++i) {
      // Time counts from the stream's first sample, not the frame's, so the tone's phase runs on
      // unbroken from one frame to the next.
      double t = static_cast<double>(firstSample + i) / sampleRate;
      samples[i] = muted ? 0.0f
                         : static_cast<float>(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneFrequency * t));
    }
  }
}

}  // namespace av
