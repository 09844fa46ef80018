#include "Src/ui/ScreenRequests.h"

std::uint64_t ScreenRequests::add(Cancel cancel) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t identifier = next_++;
  running_[identifier] = std::move(cancel);
  return identifier;
}

void ScreenRequests::remove(std::uint64_t identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.erase(identifier);
}

void ScreenRequests::cancelAll() {
  std::map<std::uint64_t, Cancel> cancelled;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled.swap(running_);
  }
  for (auto& [identifier, cancel] : cancelled) {
    if (cancel) cancel();
  }
}

std::size_t ScreenRequests::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_.size();
}
