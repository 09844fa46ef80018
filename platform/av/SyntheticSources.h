#pragma once
// The camera and microphone stand-ins of the publishing session. The camera
// takes a picture for each capture slot of the steady clock (slot = seconds
// since the clock's epoch times the frame rate): the scene that camera films
// (CameraScene) with the slot number stamped in (FrameStamp), so a viewer
// can tell when a frame it shows was taken. The microphone plays a steady
// tone.
//
// Thread safety: callable from any thread (the scenes are shared, made once).

#include <chrono>
#include <cstdint>

#include "platform/av/StreamingSession.h"

struct AVFrame;

namespace av {

// The capture slot running at `time` for `framesPerSecond`.
std::int64_t captureSlot(std::chrono::steady_clock::time_point time, int framesPerSecond);
// When capture slot `slot` began.
std::chrono::steady_clock::time_point captureSlotTime(std::int64_t slot, int framesPerSecond);
// The newest slot at or before `now` whose stamp reads `stamp` (stamps keep
// the low 24 bits of a slot).
std::int64_t slotOfStamp(std::uint32_t stamp, std::chrono::steady_clock::time_point now, int framesPerSecond);

// Draws the picture the camera at `position` takes in `slot` into a YUV
// 4:2:0 frame.
void drawCameraPicture(AVFrame& frame, std::int64_t slot, CaptureDevicePosition position);
// Fills a planar float frame with the tone, continuing from `firstSample`;
// silence when `muted`.
void fillMicrophoneSamples(AVFrame& frame, std::int64_t firstSample, int sampleRate, bool muted);

}  // namespace av
