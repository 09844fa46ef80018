#pragma once
// CameraScene: what the camera stand-in films. Each camera has a drawing of
// its own (SVG, rendered once per picture size with librsvg into a
// panorama twice the picture's width): the rear camera a lake among
// mountains, the front camera the canal street behind the traveller. Each
// picture is cut from the panorama at a slowly panning offset, with clouds
// drifting across the sky behind the mountains and houses, glitter on the water and the light of a slowly
// turning time of day, all from the slot number alone, so the same slot
// always gives the same picture. The per-picture work is row copies and
// table look-ups; the drawing is never rendered again.
//
// Thread safety: forPicture() may be called from any thread; a scene is
// immutable once made, so draw() may run on several threads at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/av/StreamingSession.h"

struct AVFrame;

namespace av {

class CameraScene {
 public:
  // The scene the camera at `position` films, made for pictures of `width`
  // x `height` (even numbers) on first use and kept for the process; null
  // when its drawing cannot be rendered.
  static std::shared_ptr<const CameraScene> forPicture(CaptureDevicePosition position, int width, int height);

  // Draws the picture of capture slot `slot` into a YUV 4:2:0 frame of the
  // scene's size.
  void draw(AVFrame& frame, std::int64_t slot) const;

  // The panorama's left edge in the picture of `slot`, in pixels (even).
  int panOffset(std::int64_t slot) const;
  // The light of `slot`'s time of day: 1 at noon, lower towards evening.
  static double daylight(std::int64_t slot);

  // A picture in YUV 4:2:0 planes, with a coverage at luma and at chroma
  // size: the cloud's own, and for the panorama that of what stands in
  // front of its sky (the clouds pass behind it).
  struct Planes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v, alpha, chromaAlpha;
  };

  CameraScene(Planes panorama, Planes cloud, int width, int height);

 private:
  void copyView(AVFrame& frame, int offset) const;
  void drawClouds(AVFrame& frame, std::int64_t slot, int offset) const;
  void drawGlitter(AVFrame& frame, std::int64_t slot) const;
  void light(AVFrame& frame, std::int64_t slot) const;

  Planes panorama_;
  Planes cloud_;
  int width_;
  int height_;
};

}  // namespace av
