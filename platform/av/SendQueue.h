#pragma once
// The publisher's queue between its encoders and the link, bounded in media
// time so that a slow or stalled link never makes it grow. Past the limit
// the oldest audio frames are dropped, and the oldest whole group of video:
// from the oldest queued frame up to the next queued key frame, so what is
// left still decodes. When no key frame is queued to start again from,
// every queued video frame goes, later frames are refused until a key frame
// comes, and the encoder is asked for one (takeKeyFrameRequest).
//
// Thread safety: none; the session guards it with its run's mutex.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/av/FlvTags.h"

namespace av {

struct QueuedPacket {
  std::uint8_t type = 0;        // RtmpLink::kAudio or RtmpLink::kVideo
  std::uint32_t timestamp = 0;  // milliseconds
  flv::Bytes body;
  bool isKeyFrame = false;  // video only
  // When the camera or microphone took it.
  std::chrono::steady_clock::time_point captured;
};

class SendQueue {
 public:
  explicit SendQueue(double limitSeconds);

  void push(QueuedPacket packet);
  // The oldest packet, taken off the queue; nullopt when empty.
  std::optional<QueuedPacket> pop();
  bool empty() const { return packets_.empty(); }
  // Bytes of the bodies queued.
  std::size_t bytes() const { return bytes_; }
  // Media time queued (seconds): the longer of the audio's and the video's.
  double seconds() const;
  // True once after the queue lost video it cannot continue without a key frame.
  bool takeKeyFrameRequest();
  std::size_t droppedVideoFrames() const { return droppedVideo_; }
  std::size_t droppedAudioFrames() const { return droppedAudio_; }

 private:
  // Milliseconds between the oldest and the newest queued packet of `type`.
  std::int64_t spanMs(std::uint8_t type) const;
  void dropOldestAudio();
  void dropOldestVideoGroup();

  const std::int64_t limitMs_;
  std::deque<QueuedPacket> packets_;
  std::size_t bytes_ = 0;
  bool awaitingKeyFrame_ = false;
  bool keyFrameRequested_ = false;
  std::size_t droppedVideo_ = 0;
  std::size_t droppedAudio_ = 0;
};

}  // namespace av
