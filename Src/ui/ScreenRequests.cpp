/*
 * Runs the bookkeeping of a screen's requests: cancel functions sit in a map under a mutex, keyed
 * by rising numbers from 1. A wait sign looks back at the requests that made it, so it shows only
 * while it is held and they are seen.
 */
#include "Src/ui/ScreenRequests.h"

#include "Src/ui/PopManager.h"
#include "Src/ui/WaitSign.h"

namespace {

// A request's hold on the wait view, shown only while its owner is seen.
class RequestSign : public WaitSign {
 public:
  explicit RequestSign(std::weak_ptr<const ScreenRequests> owner) : owner_(std::move(owner)) {}
  bool shows() const override {
    // The pointer is weak, so a sign that outlives its requests stops showing.
    const auto owner = owner_.lock();
    return isHeld() && owner && owner->isSeen();
  }

 private:
  std::weak_ptr<const ScreenRequests> owner_;
};

}  // namespace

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
    // Emptying the map under the lock lets a cancel function call remove() without deadlocking.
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

std::shared_ptr<WaitSign> ScreenRequests::waitSign() {
  return WaitSign::carried(std::make_unique<RequestSign>(weak_from_this()));
}

void ScreenRequests::setSeen(bool seen) {
  if (seen_.exchange(seen) != seen && count() > 0) PopManager::sharedInstance().signsMoved();
}
