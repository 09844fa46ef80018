/*
 * Carries one ok flag through the libav steps in the order they need: open the encoder, write the
 * header, feed the pictures, flush, write the trailer. The first failure skips the remaining steps
 * but still reaches the shared cleanup, so a false result can leave a partial file at the path.
 * One frame buffer serves every picture.
 */
#pragma once
// Writes a short real H.264 video (MP4) with libavcodec and libavformat, for
// the video message tests: flat frames whose brightness rises frame by frame.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <string>

namespace vqsdk::clienttest {

struct H264ClipShape {
  int frames = 10;
  int width = 64;
  int height = 48;
  int framesPerSecond = 10;
};

namespace clipdetail {

// Sends one frame (null: flush) and writes every packet the encoder gives.
inline bool encode(AVCodecContext* codec, AVFrame* frame, AVFormatContext* output, AVStream* stream) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = true;
  while (avcodec_receive_packet(codec, packet) == 0) {
    // The encoder stamps packets in its own time base, while writing the header may change the
    // stream's. Frame 3 at 1/10 s becomes 3072 if the stream counts in 1/10240 s.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    ok = av_interleaved_write_frame(output, packet) >= 0 && ok;
  }
  av_packet_free(&packet);
  return ok;
}

}  // namespace clipdetail

inline bool writeH264Clip(const std::string& path, const H264ClipShape& shape = {}) {
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
  AVStream* stream = encoder ? avformat_new_stream(output, nullptr) : nullptr;
  AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
  AVFrame* frame = av_frame_alloc();
  bool ok = stream && codec && frame;
  if (ok) {
    codec->width = shape.width;
    codec->height = shape.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, shape.framesPerSecond};
    codec->framerate = AVRational{shape.framesPerSecond, 1};
    codec->max_b_frames = 0;
    // MP4 keeps the H.264 parameter sets in its header, so this flag has to be set before the
    // encoder opens.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
    ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
         avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
  }
  if (ok) {
    stream->time_base = codec->time_base;
    ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
  }
  if (ok) {
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  for (int i = 0; ok && i < shape.frames; ++i) {
    // The encoder may still reference the previous picture; this gives the frame its own buffers
    // before they are overwritten.
    ok = av_frame_make_writable(frame) >= 0;
    for (int plane = 0; ok && plane < 3; ++plane) {
      const int rows = plane == 0 ? shape.height : shape.height / 2;
      // Brightness runs from 40 to 175 over the default ten frames. memset keeps only the low
      // byte, so from frame 15 (265, stored as 9) it wraps.
      const int value = plane == 0 ? 40 + 15 * i : 128;
      for (int y = 0; y < rows; ++y) std::memset(frame->data[plane] + y * frame->linesize[plane], value, frame->linesize[plane]);
    }
    frame->pts = i;
    ok = ok && clipdetail::encode(codec, frame, output, stream);
  }
  ok = ok && clipdetail::encode(codec, nullptr, output, stream) && av_write_trailer(output) >= 0;
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  if (output->pb != nullptr) avio_closep(&output->pb);
  avformat_free_context(output);
  return ok;
}

}  // namespace vqsdk::clienttest
