/*
 * Keeps audio and video in one deque in the order pushed. Each push appends first and then trims
 * from the old end until the span of either kind fits the limit, while pop takes from the front.
 * Whatever adds or removes a packet must adjust bytes_ with it. A video cut that finds no later
 * key frame leaves state behind for the next push and for takeKeyFrameRequest.
 */
#include "platform/av/SendQueue.h"

#include <algorithm>
#include <utility>

#include "platform/av/RtmpLink.h"

namespace av {

SendQueue::SendQueue(double limitSeconds) : limitMs_(static_cast<std::int64_t>(limitSeconds * 1000)) {}

void SendQueue::push(QueuedPacket packet) {
  bool isVideo = packet.type == RtmpLink::kVideo;
  if (isVideo && awaitingKeyFrame_) {
    if (!packet.isKeyFrame) {
      ++droppedVideo_;
      return;
    }
    awaitingKeyFrame_ = false;
  }
  // Counted before the move below, which may leave the body empty.
  bytes_ += packet.body.size();
  packets_.push_back(std::move(packet));
  while (spanMs(RtmpLink::kAudio) > limitMs_) dropOldestAudio();
  while (spanMs(RtmpLink::kVideo) > limitMs_) dropOldestVideoGroup();
}

std::optional<QueuedPacket> SendQueue::pop() {
  if (packets_.empty()) return std::nullopt;
  QueuedPacket packet = std::move(packets_.front());
  packets_.pop_front();
  bytes_ -= packet.body.size();
  return packet;
}

double SendQueue::seconds() const {
  return static_cast<double>(std::max(spanMs(RtmpLink::kAudio), spanMs(RtmpLink::kVideo))) / 1000;
}

bool SendQueue::takeKeyFrameRequest() { return std::exchange(keyFrameRequested_, false); }

// A single packet spans 0, the same as none. Across a wrap, 4294967290 to 10 gives 16 ms.
std::int64_t SendQueue::spanMs(std::uint8_t type) const {
  auto isType = [type](const QueuedPacket& packet) { return packet.type == type; };
  auto oldest = std::find_if(packets_.begin(), packets_.end(), isType);
  if (oldest == packets_.end()) return 0;
  auto newest = std::find_if(packets_.rbegin(), packets_.rend(), isType);
  // Timestamps wrap: their difference counts.
  return static_cast<std::int32_t>(newest->timestamp - oldest->timestamp);
}

void SendQueue::dropOldestAudio() {
  auto oldest = std::find_if(packets_.begin(), packets_.end(),
                             [](const QueuedPacket& packet) { return packet.type == RtmpLink::kAudio; });
  bytes_ -= oldest->body.size();
  packets_.erase(oldest);
  ++droppedAudio_;
}

void SendQueue::dropOldestVideoGroup() {
  auto isVideo = [](const QueuedPacket& packet) { return packet.type == RtmpLink::kVideo; };
  auto oldest = std::find_if(packets_.begin(), packets_.end(), isVideo);
  // The search starts past the oldest frame, so a key frame there doesn't end its own group: key,
  // P, P, key loses the first three.
  auto nextKey = std::find_if(std::next(oldest), packets_.end(),
                              [&](const QueuedPacket& packet) { return isVideo(packet) && packet.isKeyFrame; });
  if (nextKey == packets_.end()) {
    awaitingKeyFrame_ = true;
    keyFrameRequested_ = true;
  }
  // Audio between the dropped frames stays.
  std::deque<QueuedPacket> kept;
  for (auto it = packets_.begin(); it != packets_.end(); ++it) {
    // With no later key frame nextKey is the end, so this takes in every queued video frame.
    bool inGroup = it >= oldest && it < nextKey && isVideo(*it);
    if (!inGroup) {
      kept.push_back(std::move(*it));
      continue;
    }
    bytes_ -= it->body.size();
    ++droppedVideo_;
  }
  packets_ = std::move(kept);
}

}  // namespace av
