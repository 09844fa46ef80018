#include "platform/av/RgbaPictures.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <vector>

#include "platform/uikit/UIImage.h"

namespace av {
namespace {

// Spare bytes after a converted picture for the scaler's wide writes.
constexpr std::size_t kScalerPaddingBytes = 256;
// libswscale's vector YUV-to-RGB code converts runs of 16 columns and a last
// run of 8, and leaves a shorter rest of a row unwritten (the world's small
// streams are 180 wide: 4 dark columns). Such widths take the exact
// conversion, several times slower, so the usual widths keep the fast one.
constexpr int kVectorRun = 16;
constexpr int kVectorLastRun = 8;

int scalerFlags(int width) {
  const int rest = width % kVectorRun;
  return rest != 0 && rest < kVectorLastRun ? SWS_POINT | SWS_ACCURATE_RND : SWS_POINT;
}

}  // namespace

RgbaPictureMaker::~RgbaPictureMaker() { sws_freeContext(scaler_); }

std::shared_ptr<uikit::UIImage> RgbaPictureMaker::picture(const AVFrame& frame) {
  scaler_ =
      sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
                           frame.height, AV_PIX_FMT_RGBA, scalerFlags(frame.width), nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return nullptr;
  std::size_t size = static_cast<std::size_t>(frame.width) * frame.height * uikit::UIImage::kChannels;
  // libswscale's vector code may write a little past the last pixel.
  std::vector<uint8_t> rgba(size + kScalerPaddingBytes);
  uint8_t* planes[1] = {rgba.data()};
  int strides[1] = {frame.width * uikit::UIImage::kChannels};
  sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
  rgba.resize(size);
  return std::make_shared<uikit::UIImage>(frame.width, frame.height, std::move(rgba));
}

}  // namespace av
