#pragma once
// The player's decoders over libavcodec, each opened from the codec
// configuration the stream sends first: H.264 pictures converted with
// libswscale into RGBA images, AAC frames resampled with libswresample into
// interleaved 16-bit samples.
//
// Thread safety: one thread per decoder.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/av/RgbaPictures.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace uikit {
class UIImage;
}

namespace av {

class VideoDecoder {
 public:
  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens (again) with a decoder configuration record; false when unusable.
  bool open(std::span<const std::uint8_t> configuration);
  bool isOpen() const { return context_ != nullptr; }
  // Decodes length-prefixed units; each finished picture goes to `picture`.
  // False when the bytes cannot be decoded (the picture is skipped).
  bool decode(std::span<const std::uint8_t> units, std::int64_t ptsMs,
              const std::function<void(std::shared_ptr<uikit::UIImage>)>& picture);

 private:
  void close();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  RgbaPictureMaker pictures_;
};

class AudioDecoder {
 public:
  AudioDecoder(int outputRate, int outputChannels) : outputRate_(outputRate), outputChannels_(outputChannels) {}
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  bool open(std::span<const std::uint8_t> audioSpecificConfig);
  bool isOpen() const { return context_ != nullptr; }
  // Decodes one raw frame; `samples` gets the interleaved output and its
  // count per channel.
  bool decode(std::span<const std::uint8_t> frame,
              const std::function<void(const std::int16_t*, int samplesPerChannel)>& samples);

 private:
  void close();

  const int outputRate_;
  const int outputChannels_;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  std::vector<std::int16_t> buffer_;
};

}  // namespace av
