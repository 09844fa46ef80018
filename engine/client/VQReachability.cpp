/*
 * Turns link reports from the platform monitor into a status number and, while the notifier is on,
 * into a notification posted from the main queue. A report enters through the callback registered
 * in the constructor, passes the notifying flag and is then queued with a weak handle on the alive
 * flag. The status queries skip that path and ask the monitor directly, so they answer whether or
 * not the notifier is started.
 */
#include "engine/client/VQReachability.h"

#include "engine/client/VQClientTunables.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace vqsdk {

std::shared_ptr<VQReachability> VQReachability::reachabilityForInternetConnection(
    std::shared_ptr<net::ReachabilitySource> source) {
  if (!source) source = std::make_shared<net::RouteReachabilitySource>();
  return std::make_shared<VQReachability>(std::move(source), kInternetConnectionKey);
}

VQReachability::VQReachability(std::shared_ptr<net::ReachabilitySource> source, std::string key)
    : key_(std::move(key)), monitor_(std::make_unique<net::Reachability>(std::move(source))) {
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  monitor_->start([this, alive](net::NetworkType) {
    // The monitor is destroyed with this object, so a report comes only
    // while it lives.
    if (alive.lock()) changed();
  });
}

VQReachability::~VQReachability() {
  stopNotifier();
  *alive_ = false;
  monitor_.reset();
}

bool VQReachability::startNotifier() {
  notifying_ = true;
  return true;
}

void VQReachability::stopNotifier() { notifying_ = false; }

int VQReachability::networkStatusForType(net::NetworkType type) {
  switch (type) {
    case net::NetworkType::Cellular:
      return ReachableViaWWAN;
    case net::NetworkType::WiFi:
      return ReachableViaWiFi;
    default:
      return NotReachable;
  }
}

int VQReachability::currentReachabilityStatus() const { return networkStatusForType(monitor_->current()); }

void VQReachability::changed() {
  if (!notifying_) return;
  // The queued block holds a bare address and no owning pointer, so a pending post does not
  // prolong this object's life. One already queued still goes out after stopNotifier.
  const void* sender = this;
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  foundation::DispatchQueue::main()->async([sender, alive] {
    const auto living = alive.lock();
    if (!living || !*living) return;
    foundation::NotificationCenter::defaultCenter().postNotificationName(
        VQClientNames::kReachabilityChangedNotification, foundation::Value(), foundation::Value(), sender);
  });
}

}  // namespace vqsdk
