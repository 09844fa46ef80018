/*
 * Records a live stream's video frames on a thread and measures gaps in the record. The thread
 * runs watch(), which opens the link, reads packets and appends a frame under mutex_, then signals
 * changed_. nextKeyFrame() sleeps on that signal, and frames() copies the record out. The static
 * measures take such a copy, so they need no lock and can be run again over different windows.
 */
#include "tests/peers/rtmp/StreamWatcher.h"

#include <algorithm>
#include <functional>

#include "platform/av/FlvTags.h"

namespace peers {
namespace {

using Seconds = std::chrono::duration<double>;
using Frames = std::vector<StreamWatcher::Frame>;

// The longest of `measure` over the pairs in a row (of the frames `keep`
// selects) whose later one arrived from `from` to `to`.
double longestBetween(const Frames& frames, StreamWatcher::TimePoint from, StreamWatcher::TimePoint to,
                      const std::function<bool(const StreamWatcher::Frame&)>& keep,
                      const std::function<double(const StreamWatcher::Frame&, const StreamWatcher::Frame&)>& measure) {
  double longest = 0;
  const StreamWatcher::Frame* previous = nullptr;
  for (const auto& frame : frames) {
    if (!keep(frame)) continue;
    if (previous != nullptr && frame.arrival >= from && frame.arrival <= to) {
      longest = std::max(longest, measure(*previous, frame));
    }
    // This moves on outside the window too, so a gap that began before `from` counts in full once
    // its later frame arrives inside.
    previous = &frame;
  }
  return longest;
}

// The unsigned subtraction is read as signed: from 4294967290 to 34 is 40 ms, so 0.04 s. A step
// backwards comes out negative and never beats the starting 0.
double streamSeconds(const StreamWatcher::Frame& earlier, const StreamWatcher::Frame& later) {
  // Timestamps wrap: their difference counts.
  return static_cast<std::int32_t>(later.timestampMs - earlier.timestampMs) / 1000.0;
}

// Seconds of `spans` between the two frames' timestamps.
double secondsWithin(const std::vector<StreamWatcher::Span>& spans, const StreamWatcher::Frame& earlier,
                     const StreamWatcher::Frame& later) {
  // Counted from the earlier frame, so that wrapped timestamps compare.
  auto offset = [&](std::uint32_t ms) { return static_cast<std::int32_t>(ms - earlier.timestampMs); };
  const std::int32_t end = offset(later.timestampMs);
  std::int64_t within = 0;
  for (const auto& span : spans) {
    // Clips each span to the pair: frames at 1000 and 1500 with a span from 1200 to 1400 give 400
    // - 200 = 200 ms. A span wholly outside gives a negative length, which the outer max turns
    // into 0.
    within += std::max(0, std::min(end, offset(span.toMs)) - std::max(0, offset(span.fromMs)));
  }
  return static_cast<double>(within) / 1000.0;
}

}  // namespace

// thread_ is declared last in the class, so the link, mutex and record exist before watch() starts
// using them.
StreamWatcher::StreamWatcher(const std::string& url, double waitSeconds)
    : waitSeconds_(waitSeconds), thread_([this, url] { watch(url); }) {}

// The abort must come before the join: watch() reads again after a timeout, so waiting alone would
// not end it.
StreamWatcher::~StreamWatcher() {
  link_.abort();
  thread_.join();
}

void StreamWatcher::watch(const std::string& url) {
  if (link_.open(url, av::RtmpLink::Mode::Play, waitSeconds_) != av::RtmpLink::Result::Ok) return;
  av::RtmpLink::Packet packet;
  while (true) {
    auto result = link_.read(packet, waitSeconds_);
    if (result == av::RtmpLink::Result::TimedOut) continue;
    if (result != av::RtmpLink::Result::Ok) return;
    if (packet.type != av::RtmpLink::kVideo) continue;
    auto tag = av::flv::readVideo(packet.body);
    // A sequence header sets up the decoder and carries no picture, so it must not count as a
    // frame.
    if (!tag || tag->isSequenceHeader) continue;
    {
      std::lock_guard lock(mutex_);
      frames_.push_back({std::chrono::steady_clock::now(), packet.timestamp, tag->isKeyFrame});
      keyFrames_ += tag->isKeyFrame ? 1 : 0;
    }
    changed_.notify_all();
  }
}

std::optional<StreamWatcher::TimePoint> StreamWatcher::nextKeyFrame() {
  std::unique_lock lock(mutex_);
  // Key frames already recorded do not count: with 3 seen, the wait ends at the fourth.
  std::size_t seen = keyFrames_;
  if (!changed_.wait_for(lock, Seconds(waitSeconds_), [&] { return keyFrames_ > seen; })) return std::nullopt;
  // Searches from the back for the newest key frame. One must exist, since the count has just
  // risen and frames are not removed.
  auto key = std::find_if(frames_.rbegin(), frames_.rend(), [](const Frame& frame) { return frame.isKeyFrame; });
  return key->arrival;
}

std::vector<StreamWatcher::Frame> StreamWatcher::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

double StreamWatcher::longestStreamHole(const Frames& frames, TimePoint from, TimePoint to,
                                        const std::vector<Span>& unfilmed) {
  return longestBetween(frames, from, to, [](const Frame&) { return true; },
                        [&](const Frame& earlier, const Frame& later) {
                          return streamSeconds(earlier, later) - secondsWithin(unfilmed, earlier, later);
                        });
}

double StreamWatcher::longestArrivalGap(const Frames& frames, TimePoint from, TimePoint to) {
  return longestBetween(frames, from, to, [](const Frame&) { return true; },
                        [](const Frame& earlier, const Frame& later) {
                          return Seconds(later.arrival - earlier.arrival).count();
                        });
}

double StreamWatcher::longestKeyFrameSpacing(const Frames& frames, TimePoint from, TimePoint to) {
  return longestBetween(frames, from, to, [](const Frame& frame) { return frame.isKeyFrame; }, streamSeconds);
}

double StreamWatcher::longestRunWithoutKeyFrame(const Frames& frames, TimePoint from, TimePoint to) {
  double longest = 0;
  const Frame* lastKey = nullptr;
  const Frame* previous = nullptr;
  for (const auto& frame : frames) {
    if (frame.isKeyFrame) {
      if (lastKey != nullptr && frame.arrival >= from && frame.arrival <= to) {
        // Measures up to the last frame before the new key frame: key at 0 ms, last frame at 960
        // and next key at 2000 give 0.96 s, not 2. The tail after the final key frame is not
        // measured.
        longest = std::max(longest, streamSeconds(*lastKey, *previous));
      }
      lastKey = &frame;
    }
    previous = &frame;
  }
  return longest;
}

}  // namespace peers
