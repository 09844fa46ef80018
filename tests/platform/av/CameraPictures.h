#pragma once
// The camera stand-in's picture of one slot, as the preview and the player
// turn frames into images: for tests that compare what a screen shows with
// what the camera filmed. Stamped with its slot, as the tests' sessions are,
// unless asked otherwise.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/av/MediaTunables.h"
#include "platform/av/SyntheticSources.h"
#include "platform/uikit/UIImage.h"

namespace avtest {

inline std::shared_ptr<uikit::UIImage> cameraPicture(av::CaptureDevicePosition position, std::int64_t slot,
                                                     int width = av::kCameraWidth, int height = av::kCameraHeight,
                                                     av::FrameNumbers numbers = av::FrameNumbers::Stamped) {
  return av::cameraImage(position, slot, width, height, numbers);
}

// Share of the pixels of rows [top, bottom) of two pictures of one size
// that differ by more than `tolerance` in some colour channel.
inline double differingShare(const uikit::UIImage& a, const uikit::UIImage& b, int top, int bottom,
                             int tolerance) {
  long differing = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * a.pixelWidth() + x) * uikit::UIImage::kChannels;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.rgba()[at + c] - b.rgba()[at + c]) > tolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(bottom - top) * a.pixelWidth());
}

}  // namespace avtest
