#include "platform/av/LinkMeter.h"

#include <algorithm>
#include <iterator>

namespace av {
namespace {

using Seconds = std::chrono::duration<double>;

}  // namespace

LinkMeter::LinkMeter() : LinkMeter(Limits{}) {}

LinkMeter::LinkMeter(const Limits& limits) : limits_(limits) {}

void LinkMeter::sample(TimePoint now, std::uint64_t producedBytes, std::uint64_t passedOnBytes,
                       std::size_t waitingBytes) {
  samples_.push_back({now, producedBytes, passedOnBytes, waitingBytes});
  Seconds kept(std::max({limits_.windowSeconds, limits_.releaseWindowSeconds, limits_.measureSeconds}));
  while (samples_.size() > 2 && now - samples_[1].time >= kept) samples_.pop_front();
  if (!behind_ && !doubted_ && fellBehind()) {
    seemedToFallBehind(now);
  } else if (doubted_ && now - doubtedSince_ >= Seconds(limits_.measureSeconds)) {
    // Nothing passed on to measure it by: stalled, not between two lumps.
    fallBehind(now);
  } else if (behind_ && cameBack()) {
    behind_ = false;
  }
  measureBusyPeriod();
}

void LinkMeter::seemedToFallBehind(TimePoint now) {
  measured_ = false;
  if (carries(fullStreamRate_, now)) {
    doubted_ = true;
    doubtedSince_ = now;
  } else {
    fallBehind(now);
  }
}

void LinkMeter::fallBehind(TimePoint now) {
  behind_ = true;
  doubted_ = false;
  behindSince_ = now;
}

void LinkMeter::measureBusyPeriod() {
  if (samples_.size() < 2) return;
  const Sample& last = samples_.back();
  // A measure is taken once while it is remembered. A link still behind
  // when it is forgotten is measured again: the stream no longer fits what
  // it showed, and a link that came back is then found to carry the rate.
  if (measured_ && fullLinkRate(last.time)) return;
  double idleBytes = fullStreamRate_ * limits_.idleSeconds;
  auto first = windowStart(Seconds(limits_.windowSeconds));
  if (first != samples_.end() && std::all_of(first, samples_.cend(), [&](const Sample& sample) {
        return static_cast<double>(sample.waiting) <= idleBytes;
      })) {
    // Idle through a whole window: the busy period is over, and what it
    // passed on stays the measure; a doubted fall was none.
    busyFrom_.reset();
    doubted_ = false;
    return;
  }
  // Only what the link passed on of bytes that waited shows its rate; from
  // one such passing to another, so a lump counts whole or not at all.
  const Sample& before = samples_[samples_.size() - 2];
  if (static_cast<double>(before.waiting) <= idleBytes || last.passedOn <= before.passedOn) return;
  if (!busyFrom_) {
    busyFrom_ = last;
    return;
  }
  Seconds span = last.time - busyFrom_->time;
  if (span < Seconds(limits_.measureSeconds) || !(behind_ || doubted_)) return;
  carried_ = static_cast<double>(last.passedOn - busyFrom_->passedOn) / span.count();
  carriedAt_ = last.time;
  // A link that carries the rate it fell behind at only had a backlog; a
  // doubted one that does not is behind from now.
  if (carries(fullStreamRate_, last.time)) {
    forgetSamples();
  } else if (doubted_) {
    fallBehind(last.time);
  }
  // Once measured, the stream is made to fit the link, and what it passes
  // on from then shows what is produced, not what it carries.
  busyFrom_.reset();
  measured_ = true;
}

void LinkMeter::reset(double fullStreamBytesPerSecond) {
  forgetSamples();
  carried_.reset();
  fullStreamRate_ = fullStreamBytesPerSecond;
}

void LinkMeter::changeRate(TimePoint now, double fullStreamBytesPerSecond) {
  fullStreamRate_ = fullStreamBytesPerSecond;
  if (!behind_ || carries(fullStreamBytesPerSecond, now)) {
    forgetSamples();
    return;
  }
  // Still behind: the release window starts again at the new rate.
  behindSince_ = now;
}

void LinkMeter::forgetSamples() {
  samples_.clear();
  behind_ = false;
  doubted_ = false;
  busyFrom_.reset();
  measured_ = false;
}

bool LinkMeter::carries(double fullStreamBytesPerSecond, TimePoint now) const {
  auto full = fullLinkRate(now);
  return fullStreamBytesPerSecond > 0 && full && fullStreamBytesPerSecond * limits_.headroom <= *full;
}

std::optional<double> LinkMeter::fullLinkRate(TimePoint now) const {
  if (!carried_ || now - carriedAt_ > Seconds(limits_.memorySeconds)) return std::nullopt;
  return carried_;
}


LinkMeter::Samples::const_iterator LinkMeter::windowStart(Seconds span) const {
  if (samples_.size() < 2) return samples_.end();
  TimePoint from = samples_.back().time - std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
  auto after = std::find_if(samples_.begin(), samples_.end(), [from](const Sample& s) { return s.time > from; });
  return after == samples_.begin() ? samples_.end() : std::prev(after);
}

bool LinkMeter::fellBehind() const {
  if (samples_.back().time - samples_.front().time < Seconds(limits_.settleSeconds)) return false;
  auto first = windowStart(Seconds(limits_.windowSeconds));
  if (first == samples_.end()) return false;
  const Sample& last = samples_.back();
  auto passedOn = static_cast<double>(last.passedOn - first->passedOn);
  auto produced = static_cast<double>(last.produced - first->produced);
  if (passedOn > produced * (1 + kDrainShare)) return false;
  double pace = paceSince(first);
  if (fullStreamRate_ > 0 && pace >= fullStreamRate_ * limits_.headroom) return false;
  // Judged by the full stream's rate where that is higher: while the camera
  // is kept from its pictures the pace shows only the little produced, and
  // a packet waiting for the receiver's window would count as a long wait.
  return waitedThroughout(first, std::max(pace, fullStreamRate_));
}

double LinkMeter::paceSince(Samples::const_iterator first) const {
  const Sample& last = samples_.back();
  return static_cast<double>(last.passedOn - first->passedOn) / Seconds(last.time - first->time).count();
}

bool LinkMeter::waitedThroughout(Samples::const_iterator first, double pace) const {
  auto fewest = std::min_element(first, samples_.cend(), [](const Sample& a, const Sample& b) {
                  return a.waiting < b.waiting;
                })->waiting;
  return fewest > 0 && static_cast<double>(fewest) > pace * limits_.behindSeconds;
}

bool LinkMeter::cameBack() const {
  Seconds window(limits_.releaseWindowSeconds);
  const Sample& last = samples_.back();
  if (last.time - behindSince_ < window) return false;
  auto first = windowStart(window);
  if (first == samples_.end()) return false;
  Seconds span = last.time - first->time;
  // Judged by the full stream's rate where known: on a thinned stream the
  // link's own pace is low, and a packet or two the sender has not yet
  // taken would count as work.
  double pace = static_cast<double>(last.passedOn - first->passedOn) / span.count();
  double idleBytes = std::max(pace, fullStreamRate_) * limits_.idleSeconds;
  Seconds idle{0};
  Seconds waited{0};
  std::uint64_t passedWhileWaiting = 0;
  for (auto it = std::next(first); it != samples_.cend(); ++it) {
    const Sample& before = *std::prev(it);
    if (static_cast<double>(it->waiting) <= idleBytes) idle += it->time - before.time;
    if (static_cast<double>(before.waiting) > idleBytes) {
      waited += it->time - before.time;
      passedWhileWaiting += it->passedOn - before.passedOn;
    }
  }
  if (idle >= span * limits_.idleShare) return true;
  if (fullStreamRate_ <= 0 || fullLinkRate(last.time) || idle < span * limits_.drainIdleShare) return false;
  return waited.count() > 0 &&
         static_cast<double>(passedWhileWaiting) / waited.count() >= fullStreamRate_ * limits_.headroom;
}

}  // namespace av
