/*
 * Holds the device state that managers and the geocoder read, and passes permission changes on to
 * the registered managers. Managers are held weakly, so registration does not keep them alive, and
 * their delegates are called from the main run loop.
 */
#include "platform/services/device/LocationSimulation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstances.h"

namespace services {

LocationSimulation& LocationSimulation::shared() {
  static LocationSimulation simulation;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { simulation.reset(); });
  return simulation;
}

// Assigning a new object restores the initialisers in the class, so an added field is reset
// without a change here.
void LocationSimulation::reset() { *this = LocationSimulation(); }

void LocationSimulation::setStatus(CLAuthorizationStatus status) {
  status_ = status;
  for (const auto& weak : managers_) {
    // Each block carries its own status and weak pointer, so managers_ may change before it runs.
    foundation::RunLoop::main().enqueue([weak, status] {
      if (const auto manager = weak.lock()) manager->deliverStatus(status);
    });
  }
}

void LocationSimulation::registerManager(const std::shared_ptr<CLLocationManager>& manager) {
  // Dropping expired entries here keeps the list from growing as managers come and go.
  std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
  managers_.push_back(manager);
}

void LocationSimulation::promptFor() {
  if (status_ != CLAuthorizationStatus::NotDetermined) return;
  ++promptsShown_;
  setStatus(promptAnswer_);
}

std::vector<LocationSimulation::Arrival> LocationSimulation::nextStart() {
  ++updateStarts_;
  // The standing script is copied, not used up. With two queued starts, the third start and later
  // ones get it.
  if (queued_.empty()) return standing_;
  std::vector<Arrival> arrivals = std::move(queued_.front());
  queued_.erase(queued_.begin());
  return arrivals;
}

void LocationSimulation::setPlace(CLLocationCoordinate2D coordinate, std::vector<CLPlacemark> placemarks,
                                  double delay) {
  // Removing the old entry keeps one place per coordinate. Coordinates match only when both
  // numbers are exactly equal.
  std::erase_if(places_, [&](const auto& entry) { return entry.first == coordinate; });
  places_.push_back({coordinate, Place{std::move(placemarks), delay}});
}

const LocationSimulation::Place* LocationSimulation::placeAt(CLLocationCoordinate2D coordinate) const {
  for (const auto& [known, place] : places_) {
    if (known == coordinate) return &place;
  }
  return nullptr;
}

}  // namespace services
