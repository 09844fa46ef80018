/*
 * Asks for permission to locate and runs one-off requests for a position or a city. The manager
 * keeps at most one permission watch and a set of running requests; that set owns each request
 * from start() until it finishes. A request takes its position from the location updates, and for
 * a city passes it on to the geocoder. Success, failure and timeout all go through finish(), which
 * stops the work and leaves the set before the caller's block runs. Starting a request drops the
 * permission watch.
 */
#include "Src/ui/CLocationManager.h"

#include <cstdlib>
#include <optional>

#include "Src/ui/Ticker.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/UIDevice.h"

namespace {

// Reads only the leading digits, so "10.3.1" gives 10. Text without leading digits gives 0, which
// falls under the older systems.
int systemMajorVersion() { return std::atoi(uikit::UIDevice::currentDevice().systemVersion().c_str()); }

}  // namespace

// Watches the permission: granted states answer YES, refusals NO; the
// undecided state is not an answer.
class CLocationManager::PermissionWatch : public services::CLLocationManagerDelegate {
 public:
  explicit PermissionWatch(RequestHandle completion)
      : completion_(std::move(completion)), manager_(services::CLLocationManager::create()) {}

  // Takes its own shared pointer as an argument because the delegate needs it and the constructor
  // cannot supply it.
  void begin(const std::shared_ptr<PermissionWatch>& self) {
    manager_->delegate = self;
    // Older systems ask the user on first use instead.
    if (systemMajorVersion() < kWhenInUseSystem) {
      manager_->startUpdatingLocation();
    } else {
      manager_->requestWhenInUseAuthorization();
    }
  }
  void end() { manager_->stopUpdatingLocation(); }

  void locationManagerDidChangeAuthorizationStatus(services::CLLocationManager&,
                                                   services::CLAuthorizationStatus status) override {
    using services::CLAuthorizationStatus;
    // The block is kept after an answer, so a later change of permission is reported too while the
    // watch lives.
    if (status == CLAuthorizationStatus::NotDetermined || !completion_) return;
    completion_(status == CLAuthorizationStatus::AuthorizedAlways ||
                status == CLAuthorizationStatus::AuthorizedWhenInUse);
  }
  void locationManagerDidUpdateLocations(services::CLLocationManager& manager,
                                         const std::vector<services::CLLocation>&) override {
    // The updates were started only to bring up the question, so the first one ends them; the
    // position is not used.
    manager.stopUpdatingLocation();
  }

 private:
  RequestHandle completion_;
  std::shared_ptr<services::CLLocationManager> manager_;
};

// One locating request, ended by its first usable result, its third timer
// tick or an error, whichever comes first; it reports once.
class CLocationManager::Request : public services::CLLocationManagerDelegate,
                                  public std::enable_shared_from_this<Request> {
 public:
  // The manager sets exactly one of the two blocks, and which one is set decides whether the
  // position is reported at once or geocoded first.
  Request(CLocationManager& owner, LocationBlock locationBlock, CityBlock cityBlock)
      : owner_(owner), locationBlock_(std::move(locationBlock)), cityBlock_(std::move(cityBlock)) {}

  void begin() {
    // Can fail before manager_ is made, which is why finish() checks it for null.
    if (!services::CLLocationManager::locationServicesEnabled()) return fail();
    manager_ = services::CLLocationManager::create();
    // Needs a shared pointer to own this request already, so begin() cannot be called from the
    // constructor.
    manager_->delegate = weak_from_this();
    manager_->desiredAccuracy = services::kCLLocationAccuracyBest;
    manager_->distanceFilter = kDistanceFilterMetres;
    manager_->startUpdatingLocation();
    timer_.start(kTimeoutTickSeconds, lifeline_.bind(this, [this](foundation::Timer&) { tick(); }));
  }

  void locationManagerDidUpdateLocations(services::CLLocationManager&,
                                         const std::vector<services::CLLocation>& locations) override {
    if (done_) return;
    if (locations.empty()) return fail();
    // The platform delivers locations oldest first, so the last is the newest.
    const services::CLLocation location = locations.back();
    if (locationBlock_) {
      // Copied to a local because finish() may release the last owner of this request; no member
      // may be touched after it.
      const LocationBlock block = locationBlock_;
      finish();
      return block(true, location.coordinate.latitude, location.coordinate.longitude);
    }
    // Updates and timer keep running during the lookup, so several lookups may be asked for; the
    // first usable answer wins and done_ drops the rest.
    geocoder_.reverseGeocodeLocation(location,
                                     lifeline_.bind(this, [this, location](const auto& placemarks, auto error) {
                                       placed(location, placemarks, error);
                                     }));
  }
  void locationManagerDidFailWithError(services::CLLocationManager&, services::CLError) override { fail(); }

 private:
  void tick() {
    // The count runs on through the geocoding, so the limit covers the whole request and not just
    // the wait for a position.
    if (++counter_ >= kTimeoutTicks) fail();
  }

  void placed(const services::CLLocation& location, const std::vector<services::CLPlacemark>& placemarks,
              std::optional<services::CLError> error) {
    if (done_) return;
    // A place without a country is a failure, while the smaller parts, such as the locality, may
    // be empty in a success.
    if (error || placemarks.empty() || placemarks.back().country.empty()) return fail();
    const services::CLPlacemark& place = placemarks.back();
    const CityBlock block = cityBlock_;
    finish();
    block(true, place.country, place.ISOcountryCode, place.administrativeArea, place.locality, place.subLocality,
          location.coordinate.latitude, location.coordinate.longitude);
  }

  void fail() {
    if (done_) return;
    const LocationBlock locationBlock = locationBlock_;
    const CityBlock cityBlock = cityBlock_;
    finish();
    // Only the block that was set runs; the zero coordinates mean nothing when the first argument
    // is false.
    if (cityBlock) cityBlock(false, "", "", "", "", "", 0, 0);
    if (locationBlock) locationBlock(false, 0, 0);
  }

  // Stops the timer and the updates and leaves the owner's running set.
  void finish() {
    // Set first, so that anything arriving while the rest is undone is ignored.
    done_ = true;
    counter_ = 0;
    timer_.stop();
    if (manager_) manager_->stopUpdatingLocation();
    // Holds the request while the owner erases it, so it is not destroyed inside its own call; it
    // may go as soon as this method returns.
    const auto keepAlive = shared_from_this();
    owner_.finished(this);
  }

  // A plain reference: the manager has to outlive its requests.
  CLocationManager& owner_;
  LocationBlock locationBlock_;
  CityBlock cityBlock_;
  std::shared_ptr<services::CLLocationManager> manager_;
  services::CLGeocoder geocoder_;
  travel::Ticker timer_;
  std::int32_t counter_ = 0;
  bool done_ = false;
  foundation::Lifeline lifeline_;  // the timer's ticks and the geocoder's answer
};

std::shared_ptr<CLocationManager> CLocationManager::sharedInstance() {
  static auto* instance = new std::shared_ptr<CLocationManager>();  // lives for the whole process
  // A fresh process has located nothing: the next caller makes it anew.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::App, [] { instance->reset(); });
  if (!*instance) *instance = std::make_shared<CLocationManager>();
  return *instance;
}

CLocationManager::CLocationManager() = default;

CLocationManager::~CLocationManager() { dropPermissionWatch(); }

// Stops the updates before letting the watch go; does nothing when there is none.
void CLocationManager::dropPermissionWatch() {
  if (permission_) permission_->end();
  permission_.reset();
}

void CLocationManager::requestLocationAccessWithCompletionHandler(RequestHandle completion) {
  dropPermissionWatch();
  if (!services::CLLocationManager::locationServicesEnabled()) {
    // With location services off the refusal comes at once, before this method returns, and no
    // watch is made.
    if (completion) completion(false);
    return;
  }
  permission_ = std::make_shared<PermissionWatch>(std::move(completion));
  permission_->begin(permission_);
}

void CLocationManager::getLocationAndFinishBlock(LocationBlock block) {
  start(std::make_shared<Request>(*this, std::move(block), nullptr));
}

void CLocationManager::getCityAndFinishBlock(CityBlock block) {
  start(std::make_shared<Request>(*this, nullptr, std::move(block)));
}

void CLocationManager::start(std::shared_ptr<Request> request) {
  dropPermissionWatch();
  // Inserted before begin(), which can fail at once and remove the request again. The other way
  // round, a finished request would stay in the set.
  running_.insert(request);
  request->begin();
}

void CLocationManager::finished(Request* request) {
  // Matches by address, since the request passes itself as a plain pointer.
  std::erase_if(running_, [request](const auto& running) { return running.get() == request; });
}
