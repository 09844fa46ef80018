// The location helper on the virtual clock: the three-tick time-out, places
// reverse-geocoded from each request's own fix, the last placemark, and the
// permission answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Src/ui/CLocationManager.h"
#include "tests/support/TestEnvironment.h"
#include "platform/services/device/LocationSimulation.h"

namespace {

using services::CLAuthorizationStatus;
using services::CLLocationCoordinate2D;
using services::LocationSimulation;

// Each test scripts the simulated device with places, fixes or a permission answer, starts a
// request on the helper, moves the virtual clock by hand and then checks what the callbacks
// recorded. The device is one shared object, so what a test sets on it applies to whatever request
// runs next. Fixes have to be pushed before the request that is to receive them.
constexpr CLLocationCoordinate2D kBeijing{39.9, 116.4};
constexpr CLLocationCoordinate2D kParis{48.85, 2.35};

struct Place {
  bool success = false;
  std::string country;
  std::string code;
  std::string locality;
  double latitude = 0;
};

class CLocationManagerTest : public ::testing::Test {
 protected:
  // Paris carries a blank placemark ahead of the real one, so a helper that read the first entry
  // would report empty strings instead of "FR".
  void SetUp() override {
    device().setPlace(kBeijing, {{"中国", "CN", "北京市", "北京", "东城区"}});
    device().setPlace(kParis, {{"", "", "", "", ""}, {"法国", "FR", "Île-de-France", "Paris", ""}});
  }
  static LocationSimulation& device() { return LocationSimulation::shared(); }

  // Answers are appended, not overwritten, so a block called twice shows up as a size of 2. The
  // vector is captured by reference and must outlive every answer still to come.
  CLocationManager::CityBlock recordInto(std::vector<Place>& places) {
    return [&places](bool success, const std::string& country, const std::string& code, const std::string&,
                     const std::string& locality, const std::string&, double latitude, double) {
      places.push_back({success, country, code, locality, latitude});
    };
  }

  // Declared ahead of the helper, so the environment is built first and destroyed last.
  supporttest::TestEnvironment env_;
  CLocationManager helper_;
};

TEST_F(CLocationManagerTest, AFixWithinThreeTicksIsPlacedOneAfterItFails) {
  struct Case {
    double fixAt;
    bool success;
  };
  for (const Case& c : {Case{2.5, true}, Case{3.5, false}}) {
    device().pushFixes({LocationSimulation::fixAt(c.fixAt, kBeijing)});
    std::vector<Place> places;
    helper_.getCityAndFinishBlock(recordInto(places));
    // Ten goes well past both the time-out and the 3.5 fix, so a second answer from either would
    // be caught by the size check.
    env_.advance(10);
    ASSERT_EQ(places.size(), 1u) << c.fixAt;
    EXPECT_EQ(places[0].success, c.success) << c.fixAt;
    EXPECT_EQ(places[0].code, c.success ? "CN" : "") << c.fixAt;
    EXPECT_EQ(helper_.runningRequestCount(), 0u);
  }
  // The late fix was never geocoded: updates stopped at the failure.
  EXPECT_EQ(device().geocodeRequests(), 1);
}

TEST_F(CLocationManagerTest, OverlappingRequestsEachGetTheirOwnPlace) {
  // The first request's place answers slowly, after the second has started
  // and been answered.
  device().setPlace(kBeijing, {{"中国", "CN", "北京市", "北京", "东城区"}}, 1.0);
  // The first fix comes at 0.5 and its place takes 1.0 more, so that answer is due at 1.5. The
  // checks below stand at 1.25, with only the second request answered, and at 1.75, with both.
  device().pushFixes({LocationSimulation::fixAt(0.5, kBeijing)});
  device().pushFixes({LocationSimulation::fixAt(0.5, kParis)});
  std::vector<Place> first;
  std::vector<Place> second;
  helper_.getCityAndFinishBlock(recordInto(first));
  env_.advance(0.75);
  helper_.getCityAndFinishBlock(recordInto(second));
  env_.advance(0.5);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].code, "FR") << "the last placemark is reported";
  EXPECT_EQ(second[0].locality, "Paris");
  EXPECT_TRUE(first.empty());
  env_.advance(0.5);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].code, "CN");
  EXPECT_DOUBLE_EQ(first[0].latitude, kBeijing.latitude);
  // The slow Beijing answer must reach only its own block, so the second list has not grown.
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(CLocationManagerTest, GeocodeAnswerAfterTheTimeOutIsDropped) {
  device().setPlace(kBeijing, {{"中国", "CN", "北京市", "北京", ""}}, 2.0);
  // The fix itself is in time at 2.0, but its place would come at 4.0, past the three ticks. The
  // failure is therefore the single answer.
  device().pushFixes({LocationSimulation::fixAt(2.0, kBeijing)});
  std::vector<Place> places;
  helper_.getCityAndFinishBlock(recordInto(places));
  env_.advance(10);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_FALSE(places[0].success);
}

TEST_F(CLocationManagerTest, FailuresReportEmptyValues) {
  struct Case {
    const char* name;
    std::vector<LocationSimulation::Arrival> arrivals;
    bool servicesOn;
  };
  const std::vector<Case> cases{
      {"location error", {LocationSimulation::errorAt(0.2, services::CLError::Denied)}, true},
      {"unknown place", {LocationSimulation::fixAt(0.2, {1, 1})}, true},
      {"services off", {LocationSimulation::fixAt(0.2, kBeijing)}, false},
  };
  for (const Case& c : cases) {
    device().setServicesEnabled(c.servicesOn);
    device().pushFixes(c.arrivals);
    std::vector<Place> places;
    helper_.getCityAndFinishBlock(recordInto(places));
    // Half a tick is too short for the time-out, so each answer here comes from the failure
    // itself.
    env_.advance(0.5);
    ASSERT_EQ(places.size(), 1u) << c.name;
    EXPECT_FALSE(places[0].success) << c.name;
    EXPECT_TRUE(places[0].country.empty()) << c.name;
  }
}

TEST_F(CLocationManagerTest, CoordinateRequestAnswersWithoutGeocoding) {
  device().pushFixes({LocationSimulation::fixAt(1.0, kParis)});
  std::vector<double> latitudes;
  helper_.getLocationAndFinishBlock([&](bool success, double latitude, double) {
    // A failure is stored as -1, which cannot equal the expected latitude, so one comparison
    // checks success, value and number of calls.
    latitudes.push_back(success ? latitude : -1);
  });
  env_.advance(5);
  EXPECT_EQ(latitudes, std::vector<double>{kParis.latitude});
  EXPECT_EQ(device().geocodeRequests(), 0);
}

TEST_F(CLocationManagerTest, PermissionAnswersFollowLaterChangesUntilTheNextRequest) {
  device().setPromptAnswer(CLAuthorizationStatus::Denied);
  std::vector<bool> answers;
  helper_.requestLocationAccessWithCompletionHandler([&](bool granted) { answers.push_back(granted); });
  env_.runUntilIdle();
  device().setStatus(CLAuthorizationStatus::AuthorizedWhenInUse);
  env_.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  // A new request, even one without a block, ends the reporting to the earlier permission handler.
  // The change to Denied below therefore adds no third answer.
  helper_.getLocationAndFinishBlock(nullptr);
  device().setStatus(CLAuthorizationStatus::Denied);
  env_.advance(5);
  EXPECT_EQ(answers.size(), 2u);

  device().setServicesEnabled(false);
  // With services off the refusal arrives inside the call, so the clock is not run before the
  // check.
  helper_.requestLocationAccessWithCompletionHandler([&](bool granted) { answers.push_back(granted); });
  EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
}

}  // namespace
