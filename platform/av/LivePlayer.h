#pragma once
// The live-video player: plays one RTMP stream into a view. The video is
// decoded (H.264) and converted into the image of the player's view, the
// audio decoded (AAC) and resampled into a null audio output that plays in
// real time. The player tells a delegate, on the delegate's queue, each
// change of its status and a stop with an error.
//
// Statuses as numbered here are passed on by the app unchanged: preparing
// (1) after play, caching (3) once the server plays the stream and until
// the first picture, playing (4) once the first picture is in the view;
// stopped (6) after stop; error (7) comes only with stoppedWithError.
//
// Buffers: the first-level buffer holds received packets waiting for the
// decoder (milliseconds of media); past its limit the waiting video is
// dropped up to the next key frame so the picture stays live. The
// second-level buffer is the audio output's queue (milliseconds); past its
// limit the oldest samples are dropped.
//
// Thread safety: every member may be called from any thread, except
// playerView(), which is for the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIImageView.h"

namespace av {

enum class PlayerStatus : int {
  Unknown = 0,
  Preparing = 1,
  Ready = 2,
  Caching = 3,
  Playing = 4,
  Paused = 5,
  Stopped = 6,
  Error = 7,
};

// Option keys of PlayerOptions::setOptionValue.
inline constexpr const char* kPlayerOptionKeyTimeoutIntervalForMediaPackets = "timeoutIntervalForMediaPackets";
inline constexpr const char* kPlayerOptionKeyMaxL1BufferDuration = "maxL1BufferDuration";
inline constexpr const char* kPlayerOptionKeyMaxL2BufferDuration = "maxL2BufferDuration";

struct PlayerOptions {
  // Seconds without a media packet (or without the server's answer while
  // connecting) before the player stops with kErrorTimedOut.
  double timeoutIntervalForMediaPackets = 10;
  // Buffer limits, milliseconds.
  double maxL1BufferDuration = 1000;
  double maxL2BufferDuration = 1000;

  static PlayerOptions defaultOptions() { return {}; }
  // Sets the option named by one of the keys above; unknown keys are ignored.
  void setOptionValue(const std::string& key, double value);
};

class LivePlayer;

class LivePlayerDelegate {
 public:
  virtual ~LivePlayerDelegate() = default;
  virtual void statusDidChange(LivePlayer&, PlayerStatus) {}
  virtual void stoppedWithError(LivePlayer&, int /*errorCode*/) {}
};

class LivePlayer {
 public:
  // Error codes of stoppedWithError.
  static constexpr int kErrorTimedOut = -1001;
  static constexpr int kErrorCannotConnect = -1004;
  static constexpr int kErrorConnectionLost = -1005;
  // The server has no such stream: the host is not broadcasting yet.
  static constexpr int kErrorStreamNotOnline = -1014;
  static constexpr int kErrorUnsupportedMedia = -1100;

  virtual ~LivePlayer() = default;

  virtual void setDelegate(std::weak_ptr<LivePlayerDelegate> delegate,
                           std::shared_ptr<foundation::DispatchQueue> queue = nullptr) = 0;
  virtual void setBackgroundPlayEnabled(bool enabled) = 0;
  // The view showing the picture; main thread only.
  virtual std::shared_ptr<uikit::UIImageView> playerView() = 0;
  // Starts playing; nothing when already playing or preparing.
  virtual void play() = 0;
  // Stops at once; play() may start again.
  virtual void stop() = 0;
  virtual PlayerStatus status() const = 0;
  virtual bool isPlaying() const = 0;
  virtual const std::string& url() const = 0;
  // Samples (per channel) the audio output has played so far.
  virtual std::int64_t audioSamplesPlayed() const = 0;
};

// A player of an RTMP stream URL.
std::shared_ptr<LivePlayer> makeRtmpLivePlayer(const std::string& url, const PlayerOptions& options);

}  // namespace av
