/*
 * Turns the coded H.264 and AAC bytes of a stream into pictures and 16-bit samples. Both decoders
 * take the same path: open() drops the earlier decoder and builds a context from the stream's
 * configuration, then decode() sends one packet and hands out what comes back before it returns.
 * The context, frame and packet are reused from call to call, and decode() returns false while no
 * context is open.
 */
#include "platform/av/MediaDecoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/uikit/UIImage.h"

namespace av {
namespace {

// A decoder context for `id` carrying `extradata` (copied, padded as
// libavcodec requires).
AVCodecContext* openDecoder(AVCodecID id, std::span<const std::uint8_t> extradata) {
  const AVCodec* codec = avcodec_find_decoder(id);
  if (codec == nullptr || extradata.empty()) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  // Comes from libavutil's allocator because avcodec_free_context() frees it; the zeroed tail
  // covers bit readers that read past the end.
  context->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (context->extradata == nullptr) {
    avcodec_free_context(&context);
    return nullptr;
  }
  std::copy(extradata.begin(), extradata.end(), context->extradata);
  context->extradata_size = static_cast<int>(extradata.size());
  // One thread and low delay: a picture leaves the decoder as soon as it is whole.
  context->thread_count = 1;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // On failure this also sets the pointer to null, so the return below reports it.
  if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
  return context;
}

// Sends `bytes` to the decoder and hands every frame it has ready to `each`.
bool decodeInto(AVCodecContext* context, AVPacket* packet, AVFrame* frame, std::span<const std::uint8_t> bytes,
                std::int64_t pts, const std::function<void(AVFrame&)>& each) {
  if (av_new_packet(packet, static_cast<int>(bytes.size())) < 0) return false;
  std::copy(bytes.begin(), bytes.end(), packet->data);
  packet->pts = pts;
  int sent = avcodec_send_packet(context, packet);
  // The decoder keeps its own reference to the data, so the packet can be cleared here, on failure
  // as well.
  av_packet_unref(packet);
  if (sent < 0) return false;
  // Emptying the decoder after each packet leaves it ready for the next one. A packet may yield no
  // frame, and the result is still true.
  while (avcodec_receive_frame(context, frame) == 0) {
    each(*frame);
    av_frame_unref(frame);
  }
  return true;
}

}  // namespace

VideoDecoder::~VideoDecoder() { close(); }

// The free functions accept null and reset the pointers, so this also serves a half-finished
// open() and repeated calls.
void VideoDecoder::close() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

bool VideoDecoder::open(std::span<const std::uint8_t> configuration) {
  close();
  context_ = openDecoder(AV_CODEC_ID_H264, configuration);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
    close();
    return false;
  }
  return true;
}

bool VideoDecoder::decode(std::span<const std::uint8_t> units, std::int64_t ptsMs,
                          const std::function<void(std::shared_ptr<uikit::UIImage>)>& picture) {
  if (context_ == nullptr) return false;
  return decodeInto(context_, packet_, frame_, units, ptsMs, [&](AVFrame& frame) {
    if (auto image = pictures_.picture(frame)) picture(std::move(image));
  });
}

AudioDecoder::~AudioDecoder() { close(); }

void AudioDecoder::close() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
}

bool AudioDecoder::open(std::span<const std::uint8_t> audioSpecificConfig) {
  close();
  context_ = openDecoder(AV_CODEC_ID_AAC, audioSpecificConfig);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
    close();
    return false;
  }
  return true;
}

bool AudioDecoder::decode(std::span<const std::uint8_t> frame,
                          const std::function<void(const std::int16_t*, int samplesPerChannel)>& samples) {
  if (context_ == nullptr) return false;
  return decodeInto(context_, packet_, frame_, frame, 0, [&](AVFrame& decoded) {
    // Built from the first decoded frame, which tells the actual sample rate, format and channel
    // layout.
    if (resampler_ == nullptr) {
      AVChannelLayout output;
      av_channel_layout_default(&output, outputChannels_);
      if (swr_alloc_set_opts2(&resampler_, &output, AV_SAMPLE_FMT_S16, outputRate_, &decoded.ch_layout,
                              static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return;
      }
    }
    // An upper bound in samples per channel, counting what the resampler still holds. A bound of
    // 1000 with two channels makes the buffer 2000 values long.
    int capacity = swr_get_out_samples(resampler_, decoded.nb_samples);
    if (capacity <= 0) return;
    buffer_.resize(static_cast<std::size_t>(capacity) * outputChannels_);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer_.data())};
    int converted = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(decoded.extended_data),
                                decoded.nb_samples);
    // The pointer is good only during the call, as the next frame overwrites the buffer.
    if (converted > 0) samples(buffer_.data(), converted);
  });
}

}  // namespace av
