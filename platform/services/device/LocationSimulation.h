#pragma once
// LocationSimulation: the device behind CLLocationManager and CLGeocoder.
// Tests script whether location services are on, the app's permission, what
// the user answers when asked, the fixes each start of updates delivers and
// the places the geocoder knows.
//
// Fixes are scripted per start of updates: each startUpdatingLocation takes
// the next scripted start from the queue (pushFixes), or, when the queue is
// empty, the standing script (setStandingFixes). A scripted item arrives its
// delay after the start: a position, or an error.
//
// The geocoder answers a known position with its placemarks and anything
// else with GeocodeFoundNoResult, each after its scripted delay.
//
// Thread safety: main thread only.

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/services/device/CLLocationManager.h"

namespace services {

class LocationSimulation {
 public:
  // One scripted arrival: a position or an error, `delay` seconds after the
  // start of updates.
  struct Arrival {
    double delay = 0;
    std::optional<CLLocationCoordinate2D> coordinate;
    std::optional<CLError> error;
  };
  static Arrival fixAt(double delay, CLLocationCoordinate2D coordinate) { return {delay, coordinate, std::nullopt}; }
  static Arrival errorAt(double delay, CLError error) { return {delay, std::nullopt, error}; }

  static LocationSimulation& shared();
  // A new device: services on, nothing decided, the user allows when asked,
  // no fixes, no places, no managers.
  void reset();

  bool servicesEnabled() const { return servicesEnabled_; }
  void setServicesEnabled(bool enabled) { servicesEnabled_ = enabled; }
  CLAuthorizationStatus status() const { return status_; }
  // The user changes the permission (in the settings): every existing
  // manager's delegate hears of it on the main run loop.
  void setStatus(CLAuthorizationStatus status);
  // What the user answers when asked.
  void setPromptAnswer(CLAuthorizationStatus answer) { promptAnswer_ = answer; }
  int promptsShown() const { return promptsShown_; }

  void pushFixes(std::vector<Arrival> arrivals) { queued_.push_back(std::move(arrivals)); }
  void setStandingFixes(std::vector<Arrival> arrivals) { standing_ = std::move(arrivals); }
  int updateStarts() const { return updateStarts_; }

  void setPlace(CLLocationCoordinate2D coordinate, std::vector<CLPlacemark> placemarks, double delay = 0);
  // Delay of answers for unknown positions.
  void setUnknownPlaceDelay(double delay) { unknownPlaceDelay_ = delay; }
  int geocodeRequests() const { return geocodeRequests_; }

 private:
  friend class CLLocationManager;
  friend class CLGeocoder;
  struct Place {
    std::vector<CLPlacemark> placemarks;
    double delay = 0;
  };
  LocationSimulation() = default;
  void registerManager(const std::shared_ptr<CLLocationManager>& manager);
  void promptFor();
  std::vector<Arrival> nextStart();
  const Place* placeAt(CLLocationCoordinate2D coordinate) const;

  bool servicesEnabled_ = true;
  CLAuthorizationStatus status_ = CLAuthorizationStatus::NotDetermined;
  CLAuthorizationStatus promptAnswer_ = CLAuthorizationStatus::AuthorizedWhenInUse;
  int promptsShown_ = 0;
  std::vector<std::vector<Arrival>> queued_;
  std::vector<Arrival> standing_;
  int updateStarts_ = 0;
  std::vector<std::pair<CLLocationCoordinate2D, Place>> places_;
  double unknownPlaceDelay_ = 0;
  int geocodeRequests_ = 0;
  std::vector<std::weak_ptr<CLLocationManager>> managers_;
};

}  // namespace services
