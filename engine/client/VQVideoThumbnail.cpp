/*
 * Turns a video file into a JPEG of its first decodable frame. Control runs one way through the
 * helpers: open the container, open a decoder for the best video stream, read packets until a
 * frame comes out, convert its pixels, encode them, and write the bytes. A null pointer or empty
 * string from a step ends the run with false. FFmpeg objects sit in unique_ptr wrappers, so an
 * early return frees what was acquired so far.
 */
#include "engine/client/VQVideoThumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <memory>

namespace vqsdk {
namespace {

// Packets read while looking for the first frame; a file whose first this
// many packets decode to nothing counts as having no frame.
constexpr int kMaxPacketsForFirstFrame = 512;
// JPEG quality on the encoder's scale (2 best .. 31 worst).
constexpr int kJpegQualityScale = 4;

struct InputDeleter {
  // avformat_close_input wants the address of a pointer so that it can null it; here that is the
  // parameter, a local copy. The codec, frame and packet deleters work the same way.
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

// A decoder for the file's best video stream, with that stream's index.
Codec openVideoDecoder(AVFormatContext& input, int& streamIndex) {
  const AVCodec* decoder = nullptr;
  streamIndex = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (streamIndex < 0 || decoder == nullptr) return nullptr;
  Codec context(avcodec_alloc_context3(decoder));
  if (!context || avcodec_parameters_to_context(context.get(), input.streams[streamIndex]->codecpar) < 0 ||
      avcodec_open2(context.get(), decoder, nullptr) < 0) {
    return nullptr;
  }
  return context;
}

// The first frame the decoder gives for the stream, or null.
Frame firstFrame(AVFormatContext& input, AVCodecContext& decoder, int streamIndex) {
  Frame frame(av_frame_alloc());
  Packet packet(av_packet_alloc());
  if (!frame || !packet) return nullptr;
  // Packets of other streams count towards the limit too, so a long run of audio at the start can
  // use it up.
  for (int read = 0; read < kMaxPacketsForFirstFrame; ++read) {
    // A read error is treated like the end of the file: both switch to draining the decoder.
    const bool ended = av_read_frame(&input, packet.get()) < 0;
    if (!ended && packet->stream_index != streamIndex) {
      av_packet_unref(packet.get());
      continue;
    }
    // At the end an empty packet drains the frames the decoder still holds.
    const int sent = avcodec_send_packet(&decoder, ended ? nullptr : packet.get());
    av_packet_unref(packet.get());
    // AVERROR(EAGAIN) means the decoder wants its output read first, which the next step does;
    // other errors end the search.
    if (sent < 0 && sent != AVERROR(EAGAIN)) return nullptr;
    if (avcodec_receive_frame(&decoder, frame.get()) == 0) return frame;
    if (ended) return nullptr;
  }
  return nullptr;
}

// The frame converted to the JPEG encoder's full-range 4:2:0 pixels.
Frame toJpegPixels(const AVFrame& source) {
  Frame converted(av_frame_alloc());
  if (!converted) return nullptr;
  converted->format = AV_PIX_FMT_YUVJ420P;
  converted->width = source.width;
  converted->height = source.height;
  // Format, width and height must be set before this call, which sizes the pixel buffers from
  // them.
  if (av_frame_get_buffer(converted.get(), 0) < 0) return nullptr;
  // Source and target sizes are equal, so only the pixel format changes.
  Scaler scaler(sws_getContext(source.width, source.height, static_cast<AVPixelFormat>(source.format),
                               source.width, source.height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr,
                               nullptr, nullptr));
  if (!scaler) return nullptr;
  sws_scale(scaler.get(), source.data, source.linesize, 0, source.height, converted->data,
            converted->linesize);
  return converted;
}

// The JPEG bytes of one picture, or "".
std::string encodeJpeg(AVFrame& picture) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (encoder == nullptr) return "";
  Codec context(avcodec_alloc_context3(encoder));
  if (!context) return "";
  context->width = picture.width;
  context->height = picture.height;
  context->pix_fmt = AV_PIX_FMT_YUVJ420P;
  context->time_base = AVRational{1, 1};
  // With this flag the encoder works at a fixed quality instead of a target bit rate. The value is
  // in lambda units: FF_QP2LAMBDA is 118, so scale 4 gives 472.
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * kJpegQualityScale;
  picture.quality = context->global_quality;
  picture.pts = 0;
  if (avcodec_open2(context.get(), encoder, nullptr) < 0) return "";
  Packet packet(av_packet_alloc());
  if (!packet || avcodec_send_frame(context.get(), &picture) < 0 ||
      avcodec_receive_packet(context.get(), packet.get()) < 0) {
    return "";
  }
  return std::string(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes buffered bytes, so a full disk may show up only here; its result counts as much
  // as that of fwrite, and a partial file is removed.
  const bool closed = std::fclose(file) == 0;
  if (!(written && closed)) std::remove(path.c_str());
  return written && closed;
}

}  // namespace

bool VQVideoThumbnail::writeFirstFrame(const std::string& videoPath, const std::string& jpegPath) {
  if (videoPath.empty() || jpegPath.empty()) return false;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, videoPath.c_str(), nullptr, nullptr) < 0) return false;
  // Wrapped only after a successful open: on failure avformat_open_input has already freed the
  // context.
  Input input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return false;
  int streamIndex = -1;
  Codec decoder = openVideoDecoder(*input, streamIndex);
  if (!decoder) return false;
  Frame frame = firstFrame(*input, *decoder, streamIndex);
  if (!frame || frame->width <= 0 || frame->height <= 0) return false;
  Frame picture = toJpegPixels(*frame);
  if (!picture) return false;
  const std::string jpeg = encodeJpeg(*picture);
  return !jpeg.empty() && writeFile(jpegPath, jpeg);
}

}  // namespace vqsdk
