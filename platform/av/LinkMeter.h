#pragma once
// Tells whether the publisher's link keeps up with the stream. It samples
// how many bytes the encoders have produced and the link has passed on so
// far and how many wait, keeps the last samples, and judges the waiting
// bytes by the pace the link kept: how long they will take to get through.
//
// The link falls behind when, through a whole window, the wait never fell
// under `behindSeconds` of that pace, or of the full stream's rate where
// that is higher (a producer kept from its work leaves the pace low and
// only a packet or two waiting). A key frame on a link that carries the
// stream gets through sooner; on a link that cannot carry it the wait never
// falls that low. A wait left from a higher bit rate that the link is
// working off (it passes on clearly more than is produced, or at a pace
// that carries the full stream with room to spare) is not falling behind.
// After a change of the bit rate the link is first judged once the backlog
// of the step before and the encoder's catch-up on the bits it left unspent
// while thinned have had time to pass.
//
// What the link passes on while busy is what it carries. Through a busy
// period (bytes wait; a moment without, as when a receiver opens its window
// in a lump and takes all that waits, is no pause; a whole window without
// is), the meter takes the pace from one passing of waiting bytes to the
// first that lies `measureSeconds` later and finds the link behind, so that
// lumps count whole: once each time the link falls behind (the stream is
// then made to fit, and the link's pace shows no more than that). It
// remembers that rate for `memorySeconds`. A link found to carry the rate it
// is behind at is released at once. A link that seems to fall behind at a
// rate its remembered measure says it carries is measured again first, and
// is behind only if the new measure does not carry the rate (that measure
// is then remembered) or if it passes on nothing to measure it by within
// `measureSeconds`: a window between two lumps of a link working off a
// backlog is no fall, while a link that got slower or stalled shows it. A
// link behind stays behind through a change to a rate it was not seen to
// carry, so the camera stays thinned while the bit rate walks down, and is
// released by a change to a rate it was seen to carry.
//
// Once behind, the stream is thinned and may fit the link, so a drain of
// the wait proves nothing about the full stream: what the link could pass
// shows only while it is full, and buffers along the path hide that from a
// sender that leaves it idle. The link stays behind until, through a whole
// release window of being behind, it stood idle (the wait close to empty)
// nearly all the time, as on a link that came back; a link that cannot
// carry the full stream stays behind until the bit rate changes, which
// starts the judgement afresh. The window is longer than the quality rule
// takes to step down on the frame rate the thinning leaves. While no rate of
// the link is known (the sender then feeds it more than the full stream, in
// large pictures that keep it busy for a while on any link), a link that,
// through the release window, stood idle for `drainIdleShare` of the time and
// passed on what waited at a pace that carries the full stream is released
// too: between its pictures it waits for more.
//
// Thread safety: none; one thread samples and asks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/av/MediaTunables.h"

namespace av {

class LinkMeter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Limits {
    double windowSeconds = kLinkWindowSeconds;
    double behindSeconds = kLinkBehindSeconds;
    double releaseWindowSeconds = kLinkReleaseWindowSeconds;
    double idleShare = kLinkIdleShare;
    // The link stands idle while the wait is under this much of its pace
    // or of the full stream's rate, whichever is higher.
    double idleSeconds = kLinkIdleSeconds;
    // Nothing is judged until the samples span this long after a reset.
    double settleSeconds = kLinkSettleSeconds;
    // A link passing on this many times the full stream's rate carries it.
    double headroom = kLinkHeadroom;
    // How long the link must stay busy for its rate to be taken, and how
    // long that rate stays known.
    double measureSeconds = kLinkMeasureSeconds;
    double memorySeconds = kLinkMemorySeconds;
    // The idle share that, with a pace that carries the full stream,
    // releases a link whose rate is not known.
    double drainIdleShare = kLinkDrainIdleShare;
  };

  LinkMeter();
  explicit LinkMeter(const Limits& limits);

  void sample(TimePoint now, std::uint64_t producedBytes, std::uint64_t passedOnBytes, std::size_t waitingBytes);
  bool isBehind() const { return behind_; }
  // Forgets every sample, the judgement and the rate the link carries, and
  // takes the full stream's rate, video and audio at full frame rate (bytes
  // a second; 0 unknown): a new run.
  void reset(double fullStreamBytesPerSecond);
  // The full stream's rate changed. A link behind stays behind unless it
  // was seen to carry the new rate; otherwise the new rate needs a window of
  // its own, after the settling time.
  void changeRate(TimePoint now, double fullStreamBytesPerSecond);
  // What the link lately passed on while full (bytes a second); none while
  // it showed no limit within the memory. A full stream whose rate times
  // `headroom` is within it is one the link carries.
  std::optional<double> fullLinkRate(TimePoint now) const;

  // Share by which the link's pace must exceed production to count as
  // working a wait off.
  static constexpr double kDrainShare = 0.1;

 private:
  struct Sample {
    TimePoint time;
    std::uint64_t produced = 0;
    std::uint64_t passedOn = 0;
    std::size_t waiting = 0;
  };
  using Samples = std::deque<Sample>;

  // The newest sample at least `span` older than the newest one, or none
  // when the samples do not reach back that far.
  Samples::const_iterator windowStart(std::chrono::duration<double> span) const;
  bool fellBehind() const;
  // Whether the link lately passed on, while full, what a full stream of
  // `fullStreamBytesPerSecond` takes with the headroom.
  bool carries(double fullStreamBytesPerSecond, TimePoint now) const;
  // The link seemed to fall behind: behind, or doubted while its memory
  // says it carries the stream.
  void seemedToFallBehind(TimePoint now);
  void fallBehind(TimePoint now);
  // Whether the link came back: idle nearly throughout the release window,
  // or, while its rate is not known, idle enough and draining what waited
  // at a pace that carries the full stream.
  bool cameBack() const;
  // Follows the link's busy period and takes its pace once it is behind.
  void measureBusyPeriod();
  // Bytes a second the link passed on from `first` to the newest sample.
  double paceSince(Samples::const_iterator first) const;
  // Whether, from `first` on, the wait never fell to what the link passes
  // on at `pace` in behindSeconds.
  bool waitedThroughout(Samples::const_iterator first, double pace) const;
  void forgetSamples();

  const Limits limits_;
  double fullStreamRate_ = 0;
  bool behind_ = false;
  TimePoint behindSince_;
  // The first passing of waiting bytes in the link's busy period, if it is
  // busy.
  std::optional<Sample> busyFrom_;
  bool measured_ = false;  // since the link last fell behind or its measure was forgotten
  // It seemed to fall behind at a rate its remembered measure says it
  // carries, and waits for the new measure, at most measureSeconds.
  bool doubted_ = false;
  TimePoint doubtedSince_;
  // The pace of the link the last time it was full, and when.
  std::optional<double> carried_;
  TimePoint carriedAt_;
  // Samples of the longer window, plus the newest one older than it.
  Samples samples_;
};

}  // namespace av
