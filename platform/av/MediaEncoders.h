#pragma once
// The publisher's encoders over libavcodec: H.264 Baseline through x264
// (zero-latency tuning, a fixed key-frame interval, an average bit rate per
// second of stream time, whatever the spacing of the frames, that can change
// between two frames without reopening) and AAC. Both give their
// codec configuration up front and hand each coded frame to a sink.
//
// Thread safety: one thread per encoder, except setBitrate(), which may be
// called from any thread and takes effect at the next frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace av {

struct CodedFrame {
  std::vector<std::uint8_t> data;  // H.264: Annex B units; AAC: one raw frame
  // In the encoder's own ticks: the frame number given to encode() (video),
  // the first sample's number (audio). The encoder may hand a frame back
  // one or more calls after the one that gave it.
  std::int64_t pts = 0;
  std::int64_t ptsMs = 0;
  std::int64_t dtsMs = 0;
  bool isKeyFrame = false;
};
using CodedFrameSink = std::function<void(CodedFrame&&)>;

class H264Encoder {
 public:
  H264Encoder() = default;
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  bool open(int width, int height, int framesPerSecond, int keyFrameInterval, int bitrate);
  // The frame to draw the next picture into (YUV 4:2:0), or nullptr.
  AVFrame* writableFrame();
  // Encodes the drawn frame as frame number `index`.
  bool encode(std::int64_t index, bool forceKeyFrame, const CodedFrameSink& sink);
  void setBitrate(int bitrate) { pendingBitrate_.store(bitrate); }
  // The bit rate the encoder runs at now (bit/s).
  int bitrate() const { return appliedBitrate_.load(); }
  // SPS and PPS in Annex B form.
  std::vector<std::uint8_t> parameterSets() const;

 private:
  void applyPendingBitrate();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int framesPerSecond_ = 30;
  std::atomic<int> pendingBitrate_{0};
  std::atomic<int> appliedBitrate_{0};
};

class AacEncoder {
 public:
  AacEncoder() = default;
  ~AacEncoder();
  AacEncoder(const AacEncoder&) = delete;
  AacEncoder& operator=(const AacEncoder&) = delete;

  bool open(int sampleRate, int channels, int bitrate);
  // Samples per channel of one frame.
  int frameSize() const;
  // The frame to fill with the next planar float samples, or nullptr.
  AVFrame* writableFrame();
  bool encode(std::int64_t firstSample, const CodedFrameSink& sink);
  std::vector<std::uint8_t> audioSpecificConfig() const;
  int sampleRate() const;

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace av
