#pragma once
// CLocationManager: the app's one place that talks to location services. It
// asks for the location permission and reports the decision, and it locates
// the device once and reports either the coordinate or the reverse-geocoded
// country, ISO country code, administrative area, locality and sub-locality.
// It shows no texts of its own.
//
// Each locating request runs on its own: its own location manager, its own
// 1 s time-out timer and its own callback, which is called exactly once. A
// request fails when no usable fix has come by the third tick of its timer
// (about 3 s), on a location error, on a geocoding error, or when the last
// placemark has no country name; a geocoder answer that arrives after its
// request ended is dropped. Overlapping requests therefore each get the
// place of their own fix, and a late answer never reaches a newer request.
//
// The permission callback stays set, so later permission changes are
// reported too, until the next request of any kind replaces or clears it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/services/device/CLLocationManager.h"

class CLocationManager {
 public:
  static constexpr double kTimeoutTickSeconds = 1.0;
  static constexpr std::int32_t kTimeoutTicks = 3;
  static constexpr double kDistanceFilterMetres = 1000;
  // The first system major version that asks for "when in use" permission.
  static constexpr int kWhenInUseSystem = 8;

  using RequestHandle = std::function<void(bool granted)>;
  using LocationBlock = std::function<void(bool success, double latitude, double longitude)>;
  using CityBlock = std::function<void(bool success, const std::string& country, const std::string& isoCountryCode,
                                       const std::string& administrativeArea, const std::string& locality,
                                       const std::string& subLocality, double latitude, double longitude)>;

  // The one helper, created on first use.
  static std::shared_ptr<CLocationManager> sharedInstance();
  CLocationManager();
  ~CLocationManager();
  CLocationManager(const CLocationManager&) = delete;
  CLocationManager& operator=(const CLocationManager&) = delete;

  // Asks for permission. With location services off for the whole device
  // it answers NO at once (nothing would ever ask the user).
  void requestLocationAccessWithCompletionHandler(RequestHandle completion);
  void getLocationAndFinishBlock(LocationBlock block);
  void getCityAndFinishBlock(CityBlock block);

  // Locating requests still running.
  std::size_t runningRequestCount() const { return running_.size(); }

 private:
  class Request;
  class PermissionWatch;
  void start(std::shared_ptr<Request> request);
  void finished(Request* request);
  void dropPermissionWatch();

  std::set<std::shared_ptr<Request>> running_;
  std::shared_ptr<PermissionWatch> permission_;
};
