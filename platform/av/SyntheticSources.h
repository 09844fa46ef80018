#pragma once
// The camera and microphone stand-ins of the publishing session. The camera
// takes a picture for each capture slot of the steady clock (slot = seconds
// since the clock's epoch times the frame rate): the scene that camera films
// (CameraScene), with the slot number stamped in (FrameStamp) when a test
// asks, so it can tell when a frame a viewer shows was taken. The microphone
// plays a steady tone.
//
// Thread safety: callable from any thread (the scenes are shared, made once).

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/av/StreamingSession.h"

struct AVFrame;

namespace uikit {
class UIImage;
}

namespace av {

// The capture slot running at `time` for `framesPerSecond`.
std::int64_t captureSlot(std::chrono::steady_clock::time_point time, int framesPerSecond);
// When capture slot `slot` began.
std::chrono::steady_clock::time_point captureSlotTime(std::int64_t slot, int framesPerSecond);
// The newest slot at or before `now` whose stamp reads `stamp` (stamps keep
// the low 24 bits of a slot).
std::int64_t slotOfStamp(std::uint32_t stamp, std::chrono::steady_clock::time_point now, int framesPerSecond);

// Whether the camera's pictures carry their slot number.
enum class FrameNumbers : bool { Hidden = false, Stamped = true };

// Draws the picture the camera at `position` takes in `slot` into a YUV
// 4:2:0 frame.
void drawCameraPicture(AVFrame& frame, std::int64_t slot, CaptureDevicePosition position, FrameNumbers numbers);
// The same picture as an RGBA image `width` x `height` (even numbers), as
// the preview and the player show frames: for the phone's still camera and
// for tests that compare a screen with what the camera filmed. Null when it
// cannot be made.
std::shared_ptr<uikit::UIImage> cameraImage(CaptureDevicePosition position, std::int64_t slot, int width, int height,
                                            FrameNumbers numbers);
// Fills a planar float frame with the tone, continuing from `firstSample`;
// silence when `muted`.
void fillMicrophoneSamples(AVFrame& frame, std::int64_t firstSample, int sampleRate, bool muted);

}  // namespace av
