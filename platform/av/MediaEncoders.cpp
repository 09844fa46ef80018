/*
 * Codes drawn pictures into H.264 and float samples into AAC. For both, the caller opens the
 * encoder, asks for the writable frame, fills it and calls encode(), which stamps the frame, sends
 * it and passes the finished packets to the sink before returning. One frame and one packet are
 * reused throughout. The bit rate is the only state shared between threads: it waits in an atomic
 * until the next H.264 encode().
 */
#include "platform/av/MediaEncoders.h"

#include "platform/av/MediaTunables.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace av {
namespace {

// Drains every packet the encoder has ready into the sink.
bool drain(AVCodecContext* context, AVPacket* packet, int64_t ticksPerSecond, const CodedFrameSink& sink) {
  while (true) {
    int result = avcodec_receive_packet(context, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    CodedFrame coded;
    coded.data.assign(packet->data, packet->data + packet->size);
    coded.pts = packet->pts;
    // Ticks become milliseconds, with the fraction cut off: video frame 45 at 30 a second gives
    // 1500 ms, audio sample 1024 at 44100 a second gives 23 ms.
    coded.ptsMs = packet->pts * 1000 / ticksPerSecond;
    coded.dtsMs = packet->dts * 1000 / ticksPerSecond;
    coded.isKeyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet);
    sink(std::move(coded));
  }
}

void release(AVCodecContext*& context, AVFrame*& frame, AVPacket*& packet) {
  avcodec_free_context(&context);
  av_frame_free(&frame);
  av_packet_free(&packet);
}

// The encoder may still hold a reference to the last picture's buffers. The frame then gets
// buffers of its own, so drawing cannot change what is being encoded. Ask for it again before
// filling each frame.
AVFrame* writable(AVCodecContext* context, AVFrame* frame) {
  if (context == nullptr || av_frame_make_writable(frame) < 0) return nullptr;
  return frame;
}

std::vector<std::uint8_t> extradata(const AVCodecContext* context) {
  if (context == nullptr || context->extradata == nullptr) return {};
  return {context->extradata, context->extradata + context->extradata_size};
}

}  // namespace

H264Encoder::~H264Encoder() { release(context_, frame_, packet_); }

bool H264Encoder::open(int width, int height, int framesPerSecond, int keyFrameInterval, int bitrate) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return false;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) return false;
  framesPerSecond_ = framesPerSecond;
  context_->width = width;
  context_->height = height;
  context_->pix_fmt = AV_PIX_FMT_YUV420P;
  context_->time_base = AVRational{1, framesPerSecond};
  context_->framerate = AVRational{framesPerSecond, 1};
  context_->gop_size = keyFrameInterval;
  context_->keyint_min = keyFrameInterval;
  context_->max_b_frames = 0;
  context_->bit_rate = bitrate;
  // Peak rate and buffer size follow the bit rate, which makes the buffer one second's worth of
  // bits.
  context_->rc_max_rate = bitrate;
  context_->rc_buffer_size = bitrate;
  // Puts SPS and PPS into the extradata at open, where parameterSets() reads them, instead of in
  // front of key frames.
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  context_->thread_count = kEncoderThreads;
  context_->profile = FF_PROFILE_H264_BASELINE;
  context_->level = 31;
  av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
  av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
  av_opt_set(context_->priv_data, "profile", "baseline", 0);
  // Key frames only when asked or at the interval; the rate control counts
  // bits per second of stream time, so frames the camera leaves out do not
  // make the others smaller.
  av_opt_set(context_->priv_data, "x264-params", "scenecut=0:force-cfr=0", 0);
  if (avcodec_open2(context_, codec, nullptr) < 0) return false;
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  if (av_frame_get_buffer(frame_, 0) < 0) return false;
  // Both start equal, so the first encode() changes nothing unless a new rate came in between; a
  // rate set before open() is overwritten.
  pendingBitrate_.store(bitrate);
  appliedBitrate_.store(bitrate);
  return true;
}

// Runs on the encoding thread, so setBitrate() need not touch the context. After
// setBitrate(500000), bitrate() still gives the old rate until the next encode() copies 500000
// into all three fields. Zero and negative rates are ignored.
void H264Encoder::applyPendingBitrate() {
  int bitrate = pendingBitrate_.load();
  if (bitrate <= 0 || bitrate == context_->bit_rate) return;
  // x264 reconfigures itself at the next frame when these differ from what it runs.
  context_->bit_rate = bitrate;
  context_->rc_max_rate = bitrate;
  context_->rc_buffer_size = bitrate;
  appliedBitrate_.store(bitrate);
}

bool H264Encoder::encode(std::int64_t index, bool forceKeyFrame, const CodedFrameSink& sink) {
  if (context_ == nullptr) return false;
  applyPendingBitrate();
  // Numbers may skip but must rise: index 8 straight after 0 at 30 a second is stamped 266 ms, and
  // the rate control counts the whole gap.
  frame_->pts = index;
  // Set on each call because the frame is reused; a forced key frame would otherwise force the
  // following ones too.
  frame_->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (avcodec_send_frame(context_, frame_) < 0) return false;
  return drain(context_, packet_, framesPerSecond_, sink);
}

AVFrame* H264Encoder::writableFrame() { return writable(context_, frame_); }

std::vector<std::uint8_t> H264Encoder::parameterSets() const { return extradata(context_); }

AacEncoder::~AacEncoder() { release(context_, frame_, packet_); }

bool AacEncoder::open(int sampleRate, int channels, int bitrate) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (codec == nullptr) return false;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) return false;
  context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context_->sample_rate = sampleRate;
  av_channel_layout_default(&context_->ch_layout, channels);
  context_->bit_rate = bitrate;
  context_->time_base = AVRational{1, sampleRate};
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(context_, codec, nullptr) < 0) return false;
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->sample_rate = sampleRate;
  // The encoder settles its frame size in avcodec_open2(), so the sample buffers can only be sized
  // after it.
  frame_->nb_samples = context_->frame_size;
  if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0) return false;
  return av_frame_get_buffer(frame_, 0) >= 0;
}

AVFrame* AacEncoder::writableFrame() { return writable(context_, frame_); }

int AacEncoder::frameSize() const { return context_ ? context_->frame_size : 0; }

int AacEncoder::sampleRate() const { return context_ ? context_->sample_rate : 0; }

bool AacEncoder::encode(std::int64_t firstSample, const CodedFrameSink& sink) {
  if (context_ == nullptr) return false;
  // The caller advances this by frameSize() per call: with 1024 samples a frame, the calls pass 0,
  // 1024, 2048.
  frame_->pts = firstSample;
  if (avcodec_send_frame(context_, frame_) < 0) return false;
  return drain(context_, packet_, context_->sample_rate, sink);
}

std::vector<std::uint8_t> AacEncoder::audioSpecificConfig() const { return extradata(context_); }

}  // namespace av
