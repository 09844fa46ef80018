#pragma once
// AVAudioPlayer: plays one sound file (any format FFmpeg reads: MP3, AAC,
// WAV, ...) through the device's NullAudioSink. Opening the file decodes it
// whole, so a file that is missing or cannot be decoded gives no player.
// Playing runs on the shared clock: the sound lasts its decoded duration
// (times the number of plays), the sink is given the frames that played
// when the sound ends or is stopped, and they count as silenced when the
// audio session was silenced by the switch as playing began.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Timer.h"

namespace av {

class AVAudioPlayer;

class AVAudioPlayerDelegate {
 public:
  virtual ~AVAudioPlayerDelegate() = default;
  virtual void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool /*successfully*/) {}
};

// What decoding a sound file found.
struct DecodedSound {
  std::int64_t frames = 0;  // sample frames of the whole file
  int sampleRate = 0;
  int channels = 0;
  double duration() const { return sampleRate > 0 ? double(frames) / sampleRate : 0; }
};

// Decodes the first audio stream of a file with FFmpeg; nothing when the
// file is missing, has no audio or does not decode.
std::optional<DecodedSound> decodeSoundFile(const std::string& path);

class AVAudioPlayer : public std::enable_shared_from_this<AVAudioPlayer> {
 public:
  // Nil (with the reason in `error`, when given) for a file that does not
  // decode.
  static std::shared_ptr<AVAudioPlayer> playerWithContentsOfFile(const std::string& path,
                                                                 std::string* error = nullptr);
  ~AVAudioPlayer();
  AVAudioPlayer(const AVAudioPlayer&) = delete;
  AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

  // Extra plays after the first; a negative number repeats until stopped.
  int numberOfLoops = 0;
  std::weak_ptr<AVAudioPlayerDelegate> delegate;

  bool prepareToPlay();
  bool play();
  // Stops; the frames played so far reach the sink.
  void stop();
  bool isPlaying() const { return startedAt_.has_value(); }
  double duration() const { return sound_.duration(); }
  const DecodedSound& sound() const { return sound_; }

 private:
  explicit AVAudioPlayer(DecodedSound sound) : sound_(sound) {}
  void finish();
  // Hands the sink what played since the start, up to `limitFrames`.
  void flushPlayed(std::int64_t limitFrames);

  DecodedSound sound_;
  std::optional<double> startedAt_;
  bool silenced_ = false;
  std::shared_ptr<foundation::Timer> endTimer_;
};

}  // namespace av
