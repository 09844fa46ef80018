#pragma once
// RgbaPictureMaker: turns YUV frames into the toolkit's RGBA images through
// libswscale, at the frame's own size. The player shows what it decodes
// with it; the publishing session's preview shows what its camera stand-in
// draws.
//
// Thread safety: one thread per instance.

#include <memory>

struct AVFrame;
struct SwsContext;

namespace uikit {
class UIImage;
}

namespace av {

class RgbaPictureMaker {
 public:
  RgbaPictureMaker() = default;
  ~RgbaPictureMaker();
  RgbaPictureMaker(const RgbaPictureMaker&) = delete;
  RgbaPictureMaker& operator=(const RgbaPictureMaker&) = delete;

  // The frame as an image; nullptr when its format cannot be converted.
  std::shared_ptr<uikit::UIImage> picture(const AVFrame& frame);

 private:
  SwsContext* scaler_ = nullptr;
};

}  // namespace av
