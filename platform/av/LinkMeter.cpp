#include "platform/av/LinkMeter.h"

#include <algorithm>

namespace av {

LinkMeter::LinkMeter(double windowSeconds, double behindSeconds)
    : window_(windowSeconds), behindSeconds_(behindSeconds) {}

void LinkMeter::sample(TimePoint now, std::uint64_t producedBytes, std::uint64_t passedOnBytes,
                       std::size_t waitingBytes) {
  samples_.push_back({now, producedBytes, passedOnBytes, waitingBytes});
  while (samples_.size() > 2 && now - samples_[1].time >= window_) samples_.pop_front();
  judge();
}

void LinkMeter::reset() {
  samples_.clear();
  behind_ = false;
}

void LinkMeter::judge() {
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  std::chrono::duration<double> span = last.time - first.time;
  if (samples_.size() < 2 || span < window_) return;
  auto passedOn = static_cast<double>(last.passedOn - first.passedOn);
  auto produced = static_cast<double>(last.produced - first.produced);
  double pace = passedOn / span.count();
  if (passedOn > produced * (1 + kDrainShare)) {
    behind_ = false;
  } else if (behind_) {
    behind_ = static_cast<double>(last.waiting) >= pace * behindSeconds_ / 2;
  } else {
    auto fewest = std::min_element(samples_.begin(), samples_.end(), [](const Sample& a, const Sample& b) {
                    return a.waiting < b.waiting;
                  })->waiting;
    behind_ = fewest > 0 && static_cast<double>(fewest) > pace * behindSeconds_;
  }
}

}  // namespace av
