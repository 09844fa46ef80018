/*
 * Plays the arrivals, permission changes and places held by LocationSimulation back to delegates
 * and completion handlers. A manager registers itself on creation so that permission changes reach
 * it, and each start of updates takes one list of arrivals and sets a one-shot timer per arrival.
 * The updating flag and the pending timers belong together: stopping clears both. The geocoder
 * keeps no state; it looks a position up at once and schedules the answer for later.
 */
#include "platform/services/device/CLLocationManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/device/LocationSimulation.h"

namespace services {

std::shared_ptr<CLLocationManager> CLLocationManager::create() {
  // The constructor is private, so make_shared could not reach it. Registration needs a shared
  // pointer and therefore happens here rather than in the constructor.
  std::shared_ptr<CLLocationManager> manager(new CLLocationManager());
  LocationSimulation::shared().registerManager(manager);
  return manager;
}

CLLocationManager::~CLLocationManager() {
  for (const auto& timer : pending_) timer->invalidate();
}

bool CLLocationManager::locationServicesEnabled() { return LocationSimulation::shared().servicesEnabled(); }

CLAuthorizationStatus CLLocationManager::authorizationStatus() { return LocationSimulation::shared().status(); }

void CLLocationManager::requestWhenInUseAuthorization() {
  LocationSimulation::shared().promptFor();
}

void CLLocationManager::startUpdatingLocation() {
  // A repeated start returns before nextStart(), so it neither uses up a queued script nor adds to
  // the count of starts.
  if (updating_) return;
  updating_ = true;
  // The manager keeps the timers in pending_, so a strong capture would keep the manager alive
  // through its own timers.
  const std::weak_ptr<CLLocationManager> weak = weak_from_this();
  for (const LocationSimulation::Arrival& arrival : LocationSimulation::shared().nextStart()) {
    pending_.push_back(foundation::Timer::scheduledTimerWithTimeInterval(arrival.delay, false, [weak, arrival](auto&) {
      const auto self = weak.lock();
      if (!self || !self->updating_) return;
      // The delegate is looked up when the timer fires, so one set after the start still gets the
      // fix.
      const auto target = self->delegate.lock();
      if (!target) return;
      if (arrival.coordinate) {
        target->locationManagerDidUpdateLocations(*self, {CLLocation{*arrival.coordinate, foundation::Clock::current()}});
      } else {
        // An arrival with neither a position nor an error is reported as LocationUnknown; with
        // both, the position wins.
        target->locationManagerDidFailWithError(*self, arrival.error.value_or(CLError::LocationUnknown));
      }
    }));
  }
}

void CLLocationManager::stopUpdatingLocation() {
  updating_ = false;
  for (const auto& timer : pending_) timer->invalidate();
  pending_.clear();
}

void CLLocationManager::deliverStatus(CLAuthorizationStatus status) {
  if (const auto target = delegate.lock()) target->locationManagerDidChangeAuthorizationStatus(*this, status);
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, CompletionHandler completion) {
  LocationSimulation& device = LocationSimulation::shared();
  ++device.geocodeRequests_;
  const LocationSimulation::Place* place = device.placeAt(location.coordinate);
  const double delay = place ? place->delay : device.unknownPlaceDelay_;
  // The placemarks are copied now, so a later setPlace() does not change an answer already on its
  // way.
  std::vector<CLPlacemark> placemarks = place ? place->placemarks : std::vector<CLPlacemark>{};
  foundation::RunLoop::main().scheduleAt(
      foundation::Clock::monotonic() + delay, [completion = std::move(completion), placemarks = std::move(placemarks)] {
        if (!completion) return;
        // A known position scripted with no placemarks fails like an unknown one, but after its
        // own delay.
        if (placemarks.empty()) return completion({}, CLError::GeocodeFoundNoResult);
        completion(placemarks, std::nullopt);
      });
}

}  // namespace services
