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
  Seconds kept(std::max(limits_.windowSeconds, limits_.releaseWindowSeconds));
  while (samples_.size() > 2 && now - samples_[1].time >= kept) samples_.pop_front();
  if (!behind_ && fellBehind()) {
    behind_ = true;
    behindSince_ = now;
  } else if (behind_ && stoodIdle()) {
    behind_ = false;
  }
}

void LinkMeter::reset(double fullStreamBytesPerSecond) {
  samples_.clear();
  behind_ = false;
  fullStreamRate_ = fullStreamBytesPerSecond;
}

LinkMeter::Samples::const_iterator LinkMeter::windowStart(Seconds span) const {
  if (samples_.size() < 2) return samples_.end();
  TimePoint from = samples_.back().time - std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
  auto after = std::find_if(samples_.begin(), samples_.end(), [from](const Sample& s) { return s.time > from; });
  return after == samples_.begin() ? samples_.end() : std::prev(after);
}

bool LinkMeter::fellBehind() const {
  if (samples_.back().time - samples_.front().time < Seconds(limits_.settleSeconds)) return false;
  Seconds window(limits_.windowSeconds);
  auto first = windowStart(window);
  if (first == samples_.end()) return false;
  const Sample& last = samples_.back();
  Seconds span = last.time - first->time;
  auto passedOn = static_cast<double>(last.passedOn - first->passedOn);
  auto produced = static_cast<double>(last.produced - first->produced);
  if (passedOn > produced * (1 + kDrainShare)) return false;
  double pace = passedOn / span.count();
  if (fullStreamRate_ > 0 && pace >= fullStreamRate_ * limits_.headroom) return false;
  auto fewest = std::min_element(first, samples_.cend(), [](const Sample& a, const Sample& b) {
                  return a.waiting < b.waiting;
                })->waiting;
  return fewest > 0 && static_cast<double>(fewest) > pace * limits_.behindSeconds;
}

bool LinkMeter::stoodIdle() const {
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
  for (auto it = std::next(first); it != samples_.cend(); ++it) {
    if (static_cast<double>(it->waiting) <= idleBytes) idle += it->time - std::prev(it)->time;
  }
  return idle >= span * limits_.idleShare;
}

}  // namespace av
