/*
 * Reduces a sound file to a frame count and a rate with FFmpeg, then plays it as a span of clock
 * time. The decoded samples themselves are dropped: playerWithContentsOfFile() keeps the totals,
 * and play() sets one timer from them. startedAt_ is the playing state: play() sets it, while
 * stop() and finish() both clear it through flushPlayed(), so a start reaches the sink at most
 * once.
 */
#include "platform/av/AVAudioPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/av/AVAudioSession.h"
#include "platform/av/NullAudioSink.h"
#include "platform/foundation/Clock.h"

namespace av {
namespace {

// FFmpeg's close and free calls take the address of a pointer so that they can null it. These
// deleters pass the address of their own by-value copy.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Receives every frame the decoder has ready, adding their sample counts.
bool drainFrames(AVCodecContext* codec, AVFrame* frame, DecodedSound& sound) {
  for (;;) {
    const int result = avcodec_receive_frame(codec, frame);
    // EAGAIN means the decoder wants another packet, EOF that it is fully drained after the flush.
    // Both are normal ends.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    // nb_samples counts per channel: a stereo frame of 1024 adds 1024, not 2048.
    sound.frames += frame->nb_samples;
    av_frame_unref(frame);
  }
}

}  // namespace

std::optional<DecodedSound> decodeSoundFile(const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return std::nullopt;
  std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return std::nullopt;
  }
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  DecodedSound sound;
  sound.sampleRate = codec->sample_rate;
  sound.channels = codec->ch_layout.nb_channels;
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == stream;
    // Packets of other streams, such as cover art, are skipped but still unreferenced below.
    // Draining after each packet leaves the decoder ready to accept the next.
    const bool sent = !ours || avcodec_send_packet(codec.get(), packet.get()) >= 0;
    av_packet_unref(packet.get());
    if (!sent || !drainFrames(codec.get(), frame.get(), sound)) return std::nullopt;
  }
  // A null packet starts the flush, which releases frames the decoder held back.
  avcodec_send_packet(codec.get(), nullptr);
  if (!drainFrames(codec.get(), frame.get(), sound)) return std::nullopt;
  if (sound.frames == 0 || sound.sampleRate <= 0) return std::nullopt;
  return sound;
}

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::playerWithContentsOfFile(const std::string& path,
                                                                      std::string* error) {
  const std::optional<DecodedSound> sound = decodeSoundFile(path);
  if (!sound) {
    if (error) *error = "cannot decode sound file " + path;
    return nullptr;
  }
  // The constructor is private, so make_shared cannot reach it. Shared ownership is required,
  // since play() calls weak_from_this().
  return std::shared_ptr<AVAudioPlayer>(new AVAudioPlayer(*sound));
}

AVAudioPlayer::~AVAudioPlayer() {
  if (endTimer_) endTimer_->invalidate();
}

bool AVAudioPlayer::prepareToPlay() { return true; }

bool AVAudioPlayer::play() {
  if (isPlaying()) return true;
  startedAt_ = foundation::Clock::monotonic();
  silenced_ = AVAudioSession::sharedInstance().isOutputSilenced();
  // Endless repeats have no end to schedule, so only stop() finishes them.
  if (numberOfLoops < 0) return true;
  const std::weak_ptr<AVAudioPlayer> weak = weak_from_this();
  // A 2 s sound with numberOfLoops 2 ends after 6 s. The weak pointer keeps the timer from holding
  // the player alive.
  endTimer_ = foundation::Timer::scheduledTimerWithTimeInterval(duration() * (numberOfLoops + 1), false,
                                                                [weak](foundation::Timer&) {
                                                                  if (auto self = weak.lock()) self->finish();
                                                                });
  return true;
}

void AVAudioPlayer::stop() {
  if (!isPlaying()) return;
  // The cap matters when a stop comes after the sound's end but before its timer has run.
  flushPlayed(numberOfLoops < 0 ? std::numeric_limits<std::int64_t>::max() : sound_.frames * (numberOfLoops + 1));
  if (endTimer_) endTimer_->invalidate();
  endTimer_.reset();
}

void AVAudioPlayer::finish() {
  flushPlayed(sound_.frames * (numberOfLoops + 1));
  // Cleared before the delegate is told, so a delegate that calls play() again keeps its new
  // timer.
  endTimer_.reset();
  if (const auto target = delegate.lock()) target->audioPlayerDidFinishPlaying(*this, true);
}

// Needs startedAt_ to be set. Half a second at 44100 Hz gives 22050 frames.
void AVAudioPlayer::flushPlayed(std::int64_t limitFrames) {
  const double elapsed = foundation::Clock::monotonic() - *startedAt_;
  const auto played = static_cast<std::int64_t>(std::llround(elapsed * sound_.sampleRate));
  NullAudioSink::shared().write(std::min(played, limitFrames), sound_.sampleRate, silenced_);
  startedAt_.reset();
}

}  // namespace av
