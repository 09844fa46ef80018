// The device simulations: permissions asked once and answered off the main
// thread, cameras taking stills from real image files, the picture picker,
// and location fixes and places arriving on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "platform/av/MediaTunables.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/services/camera/AssetsLibrary.h"
#include "platform/services/device/DevicePermissions.h"
#include "platform/services/device/LocationSimulation.h"
#include "platform/services/camera/UIImagePickerController.h"
#include "tests/support/Timeouts.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

namespace services {
namespace {


// The simulated devices are process-wide objects reached through shared(), and tests compare their
// counters with absolute numbers. Each test therefore relies on starting with a device in its
// first state.
class DeviceSimulationTest : public ::testing::Test {
 protected:
  // A real PNG file of one colour, at a path or by name in the home folder.
  std::string writeImage(const std::string& name, int width, int height, uint8_t red = 10, uint8_t green = 200,
                         uint8_t blue = 30) {
    const auto image = uikit::UIImage::imageWithColor(red, green, blue, 255, {double(width), double(height)});
    const std::string path = name.starts_with("/") ? name : env_.home() + "/" + name;
    // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(foundation::FileManager::writeAtomically(path, uikit::UIImagePNGRepresentation(*image)));
    return path;
  }

  supporttest::TestEnvironment env_;
};

// False stands for a refusal as well as for no answer in time, so a test that expects a refusal
// has to turn the answer round in its callback. The check for ready comes first so that get()
// cannot block after a time-out.
bool waitForAnswer(std::future<bool>& answer) {
  return answer.wait_for(supporttest::kLocalEventLimit) == std::future_status::ready &&
         answer.get();
}

// The first round meets an undecided permission and asks; the second is answered from the decision
// already made. Both callbacks run, but the count of questions stays at 1.
TEST_F(DeviceSimulationTest, CameraRequestAsksOnlyWhileUndecided) {
  DevicePermissions& permissions = DevicePermissions::shared();
  permissions.setCameraAnswer(false);
  for (int round = 0; round < 2; ++round) {
    std::promise<bool> promise;
    auto answer = promise.get_future();
    // Negated so that the expected refusal reaches waitForAnswer() as true and differs from a
    // time-out.
    permissions.requestCameraAccess([&promise](bool granted) { promise.set_value(!granted); });
    EXPECT_TRUE(waitForAnswer(answer)) << "round " << round;
  }
  EXPECT_EQ(permissions.cameraRequestsAsked(), 1);
  EXPECT_EQ(permissions.cameraStatus(), AVAuthorizationStatus::Denied);
}

TEST_F(DeviceSimulationTest, MicrophoneAnswerArrivesOffTheMainThread) {
  std::promise<bool> promise;
  auto answer = promise.get_future();
  // The thread can only be checked inside the callback, so it is folded into the one bool. The
  // test blocks without turning the run loop, so an answer that needed the loop on this thread
  // would not arrive.
  DevicePermissions::shared().requestRecordPermission(
      [&promise](bool granted) { promise.set_value(granted && !foundation::RunLoop::isMainThread()); });
  EXPECT_TRUE(waitForAnswer(answer));
  EXPECT_EQ(DevicePermissions::shared().recordPermission(), AVAudioSessionRecordPermission::Granted);
}

// Keeps its own copy of each pick and counts cancels, so tests can look at them after the
// callbacks have returned.
class PickerDelegate : public UIImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                          const UIImagePickerMediaInfo& info) override {
    picked.push_back(info);
  }
  void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancels; }
  std::vector<UIImagePickerMediaInfo> picked;
  int cancels = 0;
};

TEST_F(DeviceSimulationTest, CameraTakesNumberedStillsOfItsScene) {
  CameraSimulation::shared().setScene(UIImagePickerControllerCameraDevice::Front, writeImage("front.png", 30, 20));
  auto picker = std::make_shared<UIImagePickerController>();
  auto delegate = std::make_shared<PickerDelegate>();
  picker->sourceType = UIImagePickerControllerSourceType::Camera;
  picker->cameraDevice = UIImagePickerControllerCameraDevice::Front;
  picker->delegate = delegate;
  // The delegate is called before takePicture() returns: the picks are read right afterwards
  // without turning the run loop.
  ASSERT_TRUE(picker->takePicture());
  ASSERT_TRUE(picker->takePicture());
  ASSERT_EQ(delegate->picked.size(), 2u);
  const auto image = delegate->picked[1].imageForKey(UIImagePickerControllerOriginalImage);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 30);
  // Numbers start at 1 and rise with each still. The width of 30 shows that the picture is the
  // file set as the front camera's scene.
  EXPECT_EQ(delegate->picked[0].photoNumber, 1u);
  EXPECT_EQ(delegate->picked[1].photoNumber, 2u);
  EXPECT_EQ(delegate->picked[1].mediaType, kUTTypeImage);
  // A camera pointed at a file it cannot decode sees nothing: no picture
  // reaches the delegate.
  const std::string unreadable = env_.home() + "/rear.png";
  const std::string notAPicture = "no picture";
  // The file exists and can be read, so it is the decoding that fails, not the path.
  ASSERT_TRUE(foundation::FileManager::writeAtomically(unreadable, {notAPicture.begin(), notAPicture.end()}));
  CameraSimulation::shared().setScene(UIImagePickerControllerCameraDevice::Rear, unreadable);
  picker->cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  EXPECT_FALSE(picker->takePicture());
  EXPECT_EQ(delegate->picked.size(), 2u);
}

// A new device's cameras film the stand-in scenes: each sees its own,
// as it looks at this moment of the clock.
TEST_F(DeviceSimulationTest, ANewDevicesCamerasFilmTheirScenes) {
  CameraSimulation& device = CameraSimulation::shared();
  const auto rear = device.view(UIImagePickerControllerCameraDevice::Rear);
  const auto front = device.view(UIImagePickerControllerCameraDevice::Front);
  ASSERT_TRUE(rear);
  ASSERT_TRUE(front);
  EXPECT_EQ(rear->pixelWidth(), av::kCameraWidth);
  EXPECT_EQ(rear->pixelHeight(), av::kCameraHeight);
  // Different pixels show that the two cameras do not share one scene.
  EXPECT_NE(rear->rgba(), front->rgba());
  // Nothing advances the virtual clock between the calls, so the same moment must give the same
  // pixels. A scene drawn from real time would fail here, and so would the comparison with the
  // still below.
  EXPECT_EQ(device.view(UIImagePickerControllerCameraDevice::Rear)->rgba(), rear->rgba()) << "the clock stood still";
  const CameraSimulation::Still still = device.takeStill(UIImagePickerControllerCameraDevice::Rear);
  ASSERT_TRUE(still.image);
  EXPECT_EQ(still.image->rgba(), rear->rgba());
  device.setCameraPresent(UIImagePickerControllerCameraDevice::Front, false);
  // A camera that is not present gives no image, so callers of view() have to handle null.
  EXPECT_FALSE(device.view(UIImagePickerControllerCameraDevice::Front));
}

// The camera source depends on both cameras together: with the rear one gone the front one keeps
// it available, and only when both are gone does it disappear, along with its media types.
TEST_F(DeviceSimulationTest, SourcesFollowTheScriptedDevice) {
  CameraSimulation& device = CameraSimulation::shared();
  EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
  device.setCameraPresent(UIImagePickerControllerCameraDevice::Rear, false);
  EXPECT_FALSE(UIImagePickerController::isCameraDeviceAvailable(UIImagePickerControllerCameraDevice::Rear));
  EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
  device.setCameraPresent(UIImagePickerControllerCameraDevice::Front, false);
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
  EXPECT_TRUE(UIImagePickerController::availableMediaTypesForSourceType(UIImagePickerControllerSourceType::Camera)
                  .empty());
  device.setPhotoLibraryPresent(false);
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary));
}

TEST_F(DeviceSimulationTest, LibraryPickFromTheCameraRollAndCancel) {
  const std::string roll = PhotoLibraryDevice::shared().rootFolder() + "/" + PhotoLibraryDevice::kCameraRollFolderName;
  std::filesystem::create_directories(roll);
  writeImage(roll + "/a.png", 8, 8);
  writeImage(roll + "/b.png", 16, 12);
  // The picker needs no access of the app's own.
  PhotoLibraryDevice::shared().setAuthorizationStatus(ALAuthorizationStatus::Denied);
  auto picker = std::make_shared<UIImagePickerController>();
  auto delegate = std::make_shared<PickerDelegate>();
  picker->delegate = delegate;
  // No source type was set, and the picker's default is not the camera, so there is nothing to
  // take a picture with.
  EXPECT_FALSE(picker->takePicture());
  // Indexes start at 0 and follow the file names: a.png is 0, b.png is 1, and 2 is one past the
  // end. Such an index is refused and the delegate hears nothing, so the first pick recorded is
  // b.png with its width of 16.
  EXPECT_FALSE(picker->pickImageAtIndex(2));
  ASSERT_TRUE(picker->pickImageAtIndex(1));
  EXPECT_EQ(delegate->picked.at(0).originalImage->pixelWidth(), 16);
  picker->cancel();
  EXPECT_EQ(delegate->cancels, 1);
}

// The button under `root` showing `title` (or named so, as the shutter is).
std::shared_ptr<uikit::UIButton> buttonTitled(const uikit::UIViewPtr& root, const std::string& title) {
  // Looks at the view itself before its subviews and goes depth first, so with two matching
  // buttons the earlier one in the tree wins. The result is null when none matches.
  if (auto button = std::dynamic_pointer_cast<uikit::UIButton>(root); button && button->describedText() == title) {
    return button;
  }
  for (const auto& view : root->subviews()) {
    if (auto found = buttonTitled(view, title)) return found;
  }
  return nullptr;
}

TEST_F(DeviceSimulationTest, TheLibraryShowsItsPicturesAsAGridUnderATitleAndACancel) {
  const std::string roll = PhotoLibraryDevice::shared().rootFolder() + "/" + PhotoLibraryDevice::kCameraRollFolderName;
  std::filesystem::create_directories(roll);
  // Five pictures, so that with four to a row the last has to start a second row. Their shapes
  // differ to show that the cells stay equal squares, and their widths differ so that a pick can
  // be recognised.
  const struct {
    const char* name;
    int width, height;
    uint8_t red, green, blue;
  } pictures[] = {{"a.png", 40, 30, 31, 165, 160}, {"b.png", 30, 40, 255, 138, 61}, {"c.png", 50, 50, 61, 125, 216},
                  {"d.png", 60, 20, 255, 201, 60}, {"e.png", 20, 60, 142, 124, 195}};
  for (const auto& p : pictures) writeImage(roll + "/" + p.name, p.width, p.height, p.red, p.green, p.blue);
  auto picker = std::make_shared<UIImagePickerController>();
  auto delegate = std::make_shared<PickerDelegate>();
  picker->delegate = delegate;
  const auto root = picker->view();
  std::vector<std::shared_ptr<uikit::UIButton>> cells;
  // A std::function because the lambda has to call itself by name.
  std::function<void(const uikit::UIViewPtr&)> collect = [&](const uikit::UIViewPtr& view) {
    // An image is what tells a picture's cell from the cancel button, which shows a title.
    if (auto cell = std::dynamic_pointer_cast<uikit::UIButton>(view); cell && cell->currentImage()) cells.push_back(cell);
    for (const auto& sub : view->subviews()) collect(sub);
  };
  collect(root);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0]->frame().size, cells[4]->frame().size) << "squares of one size";
  EXPECT_EQ(cells[4]->frame().origin.x, cells[0]->frame().origin.x) << "four to a row";
  // The fifth cell shares the first one's x but starts below its lower edge, so it opens the
  // second row.
  EXPECT_GT(cells[4]->frame().origin.y, cells[0]->frame().maxY());
  EXPECT_TRUE(screens::matchesReference(*root, "services-photo-picker"));

  // Sends the control's own event, so the pick goes through the action attached to the cell and
  // not through pickImageAtIndex() called by the test. The third cell is c.png, the only picture
  // 50 pixels wide.
  cells[2]->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_EQ(delegate->picked[0].originalImage->pixelWidth(), 50);
  const auto cancel = buttonTitled(root, UIImagePickerController::kCancelTitle);
  ASSERT_NE(cancel, nullptr);
  cancel->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  // The picker still answers its cancel button after a pick, and the two are reported separately.
  EXPECT_EQ(delegate->cancels, 1);
}

// Regression: the camera's screen was black, without a shutter or a cancel.
TEST_F(DeviceSimulationTest, TheCamerasScreenShowsWhatItFilmsWithAShutterAndACancel) {
  auto picker = std::make_shared<UIImagePickerController>();
  auto delegate = std::make_shared<PickerDelegate>();
  picker->sourceType = UIImagePickerControllerSourceType::Camera;
  picker->delegate = delegate;
  const auto root = picker->view();
  // The first subview lies behind those added after it, so the preview must stay at index 0 or it
  // would cover the shutter and the cancel button.
  const auto preview = std::dynamic_pointer_cast<uikit::UIImageView>(root->subviews().at(0));
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->image());
  // No camera was chosen, so this also fixes the rear one as the default. The pixels can be
  // compared exactly because the clock does not move in between.
  EXPECT_EQ(preview->image()->rgba(), CameraSimulation::shared().view(UIImagePickerControllerCameraDevice::Rear)->rgba());
  const auto shutter = buttonTitled(root, UIImagePickerController::kShutterTitle);
  const auto cancel = buttonTitled(root, UIImagePickerController::kCancelTitle);
  ASSERT_NE(shutter, nullptr);
  ASSERT_NE(cancel, nullptr);
  shutter->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  ASSERT_EQ(delegate->picked.size(), 1u);
  // The still has the camera's full width, not the size of the preview on the screen.
  EXPECT_EQ(delegate->picked[0].originalImage->pixelWidth(), av::kCameraWidth);
  cancel->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
  EXPECT_EQ(delegate->cancels, 1);
}

// Writes down what a location manager tells its delegate, each kind in its own list and in order
// of arrival.
class LocationRecorder : public CLLocationManagerDelegate {
 public:
  void locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus status) override {
    statuses.push_back(status);
  }
  void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations) override {
    // Keeps the last location of each delivery, so fixes counts deliveries and not locations.
    fixes.push_back(locations.back());
  }
  void locationManagerDidFailWithError(CLLocationManager&, CLError error) override { errors.push_back(error); }
  std::vector<CLAuthorizationStatus> statuses;
  std::vector<CLLocation> fixes;
  std::vector<CLError> errors;
};

TEST_F(DeviceSimulationTest, FixesArriveOnTheClockPerStartAndStopDropsTheRest) {
  LocationSimulation& device = LocationSimulation::shared();
  // Each pushFixes() call is the script for one start: the first start takes this one and the next
  // start takes the one below. The times count from the start that uses the script.
  device.pushFixes({LocationSimulation::fixAt(2.5, {39.9, 116.4}), LocationSimulation::fixAt(4, {1, 2})});
  device.pushFixes({LocationSimulation::errorAt(1, CLError::Network)});
  auto first = CLLocationManager::create();
  auto second = CLLocationManager::create();
  auto firstDelegate = std::make_shared<LocationRecorder>();
  auto secondDelegate = std::make_shared<LocationRecorder>();
  first->delegate = firstDelegate;
  second->delegate = secondDelegate;
  // The order of these two calls decides which manager gets which script.
  first->startUpdatingLocation();
  second->startUpdatingLocation();

  // At 1 s the second manager's error is due, while the first one's earliest fix still has 1.5 s
  // to go.
  env_.advance(1.0);
  EXPECT_EQ(secondDelegate->errors, std::vector<CLError>{CLError::Network});
  EXPECT_TRUE(firstDelegate->fixes.empty());
  // 1.0 + 1.5 = 2.5 s, exactly when the first fix is due, so a fix on the boundary is delivered.
  env_.advance(1.5);
  ASSERT_EQ(firstDelegate->fixes.size(), 1u);
  EXPECT_DOUBLE_EQ(firstDelegate->fixes[0].coordinate.latitude, 39.9);
  // Stopping comes before the fix due at 4 s. The clock then runs on to 7.5 s, and the count must
  // stay at 1.
  first->stopUpdatingLocation();
  env_.advance(5);
  EXPECT_EQ(firstDelegate->fixes.size(), 1u);
  EXPECT_EQ(device.updateStarts(), 2);
}

TEST_F(DeviceSimulationTest, PromptAnswersOnceAndSettingsChangesReachEveryManager) {
  LocationSimulation& device = LocationSimulation::shared();
  device.setPromptAnswer(CLAuthorizationStatus::Denied);
  auto manager = CLLocationManager::create();
  auto recorder = std::make_shared<LocationRecorder>();
  manager->delegate = recorder;
  manager->requestWhenInUseAuthorization();
  // Asked again before the run loop has turned, so the second request meets a prompt that is not
  // yet answered. It must not show another one.
  manager->requestWhenInUseAuthorization();
  env_.runUntilIdle();
  EXPECT_EQ(device.promptsShown(), 1);
  // Stands for a change made outside the app: no prompt is involved, yet the delegate is told all
  // the same.
  device.setStatus(CLAuthorizationStatus::AuthorizedWhenInUse);
  // The change reaches the delegate through the run loop, so the loop has to turn before the
  // statuses are read. The expected list holds the denial once, although it was asked for twice.
  env_.runUntilIdle();
  EXPECT_EQ(recorder->statuses,
            (std::vector<CLAuthorizationStatus>{CLAuthorizationStatus::Denied, CLAuthorizationStatus::AuthorizedWhenInUse}));
}

TEST_F(DeviceSimulationTest, GeocoderAnswersKnownPlacesAfterTheirDelay) {
  LocationSimulation& device = LocationSimulation::shared();
  // The answer for this place is due 0.5 s after the request on the virtual clock.
  device.setPlace({48.85, 2.35}, {{"法国", "FR", "Île-de-France", "Paris", ""}}, 0.5);
  CLGeocoder geocoder;
  std::vector<std::string> answers;
  // The code is read only when there is no error, since a failed lookup need not bring a placemark
  // and back() needs at least one.
  geocoder.reverseGeocodeLocation({{48.85, 2.35}, 0}, [&](const auto& placemarks, auto error) {
    answers.push_back(error ? "error" : placemarks.back().ISOcountryCode);
  });
  // An unknown place has no delay of its own. Asked second, it is still answered first, and the
  // earlier request on the same geocoder stays pending.
  geocoder.reverseGeocodeLocation({{0, 0}, 0}, [&](const auto&, auto error) {
    answers.push_back(error == CLError::GeocodeFoundNoResult ? "none" : "?");
  });
  // Runs what is due now without moving the clock, so the delayed answer must still be missing
  // here. It comes once the clock advances by its 0.5 s.
  env_.runUntilIdle();
  EXPECT_EQ(answers, std::vector<std::string>{"none"});
  env_.advance(0.5);
  EXPECT_EQ(answers, (std::vector<std::string>{"none", "FR"}));
}

}  // namespace
}  // namespace services
