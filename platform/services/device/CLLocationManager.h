#pragma once
// Location services over a scripted device (LocationSimulation): a location
// manager that asks for permission and delivers position fixes, and a
// geocoder that turns a position into places. Fixes, errors, permission
// answers and geocoder answers all arrive on the main run loop at the
// virtual-clock moments the script gives, so tests move the clock to see
// them.
//
// Each manager delivers the fixes scripted for its own start of updates;
// stopping updates drops the fixes still to come. A manager tells its
// delegate of permission changes made while it exists.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"

namespace services {

enum class CLAuthorizationStatus {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  AuthorizedAlways = 3,
  AuthorizedWhenInUse = 4
};

// Error codes of location and geocoding failures.
enum class CLError { LocationUnknown = 0, Denied = 1, Network = 2, GeocodeFoundNoResult = 8 };

struct CLLocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const CLLocationCoordinate2D&, const CLLocationCoordinate2D&) = default;
};

struct CLLocation {
  CLLocationCoordinate2D coordinate;
  double timestamp = 0;  // clock seconds of the fix
};

struct CLPlacemark {
  std::string country;
  std::string ISOcountryCode;
  std::string administrativeArea;
  std::string locality;
  std::string subLocality;
};

inline constexpr double kCLLocationAccuracyBest = -1;

class CLLocationManager;

class CLLocationManagerDelegate {
 public:
  virtual ~CLLocationManagerDelegate() = default;
  virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus) {}
  virtual void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>&) {}
  virtual void locationManagerDidFailWithError(CLLocationManager&, CLError) {}
};

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
 public:
  static std::shared_ptr<CLLocationManager> create();
  ~CLLocationManager();
  CLLocationManager(const CLLocationManager&) = delete;
  CLLocationManager& operator=(const CLLocationManager&) = delete;

  // Whether location services are on for the whole device.
  static bool locationServicesEnabled();
  // This app's permission.
  static CLAuthorizationStatus authorizationStatus();

  std::weak_ptr<CLLocationManagerDelegate> delegate;
  double desiredAccuracy = kCLLocationAccuracyBest;
  double distanceFilter = 0;  // metres

  // Asks the user when the permission is not decided; the answer reaches
  // the delegate as a permission change.
  void requestWhenInUseAuthorization();
  // Starts delivering the scripted fixes (or error) of this start.
  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }

 private:
  friend class LocationSimulation;
  CLLocationManager() = default;
  void deliverStatus(CLAuthorizationStatus status);

  bool updating_ = false;
  std::vector<std::shared_ptr<foundation::Timer>> pending_;
};

class CLGeocoder {
 public:
  // (placemarks, error): placemarks empty on an error.
  using CompletionHandler = std::function<void(const std::vector<CLPlacemark>& placemarks, std::optional<CLError>)>;
  // Answers once, on the main run loop, after the scripted delay.
  void reverseGeocodeLocation(const CLLocation& location, CompletionHandler completion);
};

}  // namespace services
