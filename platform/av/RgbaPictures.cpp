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

}  // namespace

RgbaPictureMaker::~RgbaPictureMaker() { sws_freeContext(scaler_); }

std::shared_ptr<uikit::UIImage> RgbaPictureMaker::picture(const AVFrame& frame) {
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                 frame.width, frame.height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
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
