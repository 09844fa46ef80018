/*
 * Tests the photo picker from the outside: the fixture fills a photo library on disk, opens a
 * picker over a launched app, taps grid cells and checks the selection, the screens and the photos
 * handed back. Camera and preview are passed in as callbacks that the tests answer themselves,
 * except where the defaults are under test. Timed steps such as transitions are driven by
 * advancing the harness, whereas picture work on background queues takes real time and is awaited
 * with waitUntil before its results are read.
 */
#include "Src/media/MultiPhotoVCManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "Src/media/MultiPhotoChooseVC.h"
#include "Src/media/MultiPhotoCollectionCell.h"
#include "Src/media/MultiPhotoRootVC.h"
#include "Src/media/PreviewChoosePhotoVC.h"
#include "Src/media/SystemPickerCamera.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/ButtonAlert.h"
#include "tests/Src/media/MediaTestApp.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Wait.h"

namespace mediatest {
namespace {

using servicestest::writePng;

// Real seconds a test waits at most for the background queues.

// The rear camera, answered by the test.
class TestCamera : public PickerCamera {
 public:
  uikit::UIViewControllerPtr controller() override { return screen; }
  // Keeps the picker's callbacks instead of acting on them. Both are empty until the picker hands
  // them over, so a test taps the camera tile before it calls photoTaken or cancelled.
  void setHandlers(PhotoHandler photo, CancelHandler cancel) override {
    photoTaken = std::move(photo);
    cancelled = std::move(cancel);
  }
  // One controller for the whole life of the camera, so a test can compare it by identity with
  // what the picker presents.
  uikit::UIViewControllerPtr screen = std::make_shared<uikit::UIViewController>();
  PhotoHandler photoTaken;
  CancelHandler cancelled;
};

// The app is launched as a member, so it is already running when SetUp writes the photos, and each
// test opens its own picker after that. The callbacks store into the fixture's fields, which is
// why completions and previewBack can serve as signals that the picker has answered.
class MultiPhotoPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Camera roll, library order 1..4 (the grid shows them newest first).
    const std::uint32_t colours[] = {0xD04040, 0x40A040, 0x4060D0, 0xD0A030};
    // Grid item 0 is the camera tile, so with these four files item n shows IMG_(5 - n): item 1 is
    // IMG_4 and item 4 is IMG_1. A test that adds a newer file shifts the photos by one.
    for (int i = 0; i < 4; ++i) {
      writePng(app.albumFolder("Camera Roll") + "/IMG_" + std::to_string(i + 1) + ".png", 120, 90, colours[i]);
    }
    // A second album, so that opening on Camera Roll is a choice and not the sole possibility.
    writePng(app.albumFolder("Trip") + "/t.png", 40, 40, 0x808080);
  }

  // Opens the picker straight on the grid, with the test camera and a preview that only records
  // what it is given. The clock is advanced so that the opening has run before the caller touches
  // a cell.
  std::shared_ptr<MultiPhotoVCManager> open(std::int32_t type, std::int32_t maxNum) {
    auto manager = MultiPhotoVCManager::initWithType(
        type, maxNum, true, [this](const std::vector<MultiPhotoObjPtr>& photos) {
          ++completions;
          result = photos;
        },
        [this]() -> std::shared_ptr<PickerCamera> { return camera; },
        [this](const std::string&, const std::vector<uikit::UIImagePtr>& pictures, std::int32_t,
               const uikit::UIViewControllerPtr&, MultiPhotoVCManager::PreviewBack back) {
          previewed = pictures;
          // Kept for the test to call: the picker waits for this answer to learn which photos were
          // dropped.
          previewBack = std::move(back);
        });
    manager->startShow();
    app.harness.advance(1);
    return manager;
  }
  std::shared_ptr<MultiPhotoChooseVC> grid(MultiPhotoVCManager& manager) { return manager.multiPhotoChooseVC; }
  // Lays the collection out first, because a collection view hands out cells only for items it has
  // laid out on screen. A changed selection or album is thus read from current cells.
  std::shared_ptr<MultiPhotoCollectionCell> cell(MultiPhotoVCManager& manager, long item) {
    grid(manager)->myCollectView->layoutIfNeeded();
    return std::dynamic_pointer_cast<MultiPhotoCollectionCell>(
        grid(manager)->myCollectView->cellForItemAtIndexPath({0, item}));
  }
  // The assertion ends only this helper, not the calling test, so a failed tap is reported with
  // its item number and the test runs on.
  void tapItem(MultiPhotoVCManager& manager, long item) {
    ASSERT_TRUE(uikit::TouchDriver::tap(cell(manager, item))) << item;
    app.harness.runUntilIdle();
  }
  // The badge numbers of grid items 1..4 ("" where none shows).
  std::vector<std::string> badges(MultiPhotoVCManager& manager) {
    std::vector<std::string> numbers;
    for (long item = 1; item <= 4; ++item) {
      auto c = cell(manager, item);
      numbers.push_back(c->indexLabel->isHidden() ? "" : c->indexLabel->text());
    }
    return numbers;
  }

  // Declared first, so the app is built before the other members and outlives them at teardown.
  MediaTestApp app;
  std::shared_ptr<TestCamera> camera = std::make_shared<TestCamera>();
  int completions = 0;
  std::vector<MultiPhotoObjPtr> result;
  std::vector<uikit::UIImagePtr> previewed;
  MultiPhotoVCManager::PreviewBack previewBack;
};

TEST_F(MultiPhotoPickerTest, OpensTheCameraRollGridWithTheCameraTileFirst) {
  auto manager = open(2, 9);
  ASSERT_NE(grid(*manager), nullptr);
  EXPECT_EQ(manager->multiPhotoChooseNav->topViewController(), grid(*manager));
  EXPECT_EQ(grid(*manager)->titleLabel->text(), "Camera Roll");
  // Four photos plus the camera tile.
  EXPECT_EQ(grid(*manager)->myCollectView->numberOfItemsInSection(0), 5);
  EXPECT_EQ(cell(*manager, 0)->myObj, manager->cameraObj);
  EXPECT_TRUE(cell(*manager, 0)->selectedImageView->isHidden());
  EXPECT_EQ(grid(*manager)->myCollectionFlowLayout->itemSize().width, 83);  // 750 x 1334 pixels
  EXPECT_FALSE(grid(*manager)->submitBtn->isEnabled());
  EXPECT_EQ(grid(*manager)->submitBtn->titleForState(uikit::UIControlStateDisabled), "确定");
}

TEST_F(MultiPhotoPickerTest, TheMaximumShowsTheToastAndSelectsNothing) {
  auto manager = open(2, 3);
  for (long item : {1, 2, 3}) tapItem(*manager, item);
  EXPECT_EQ(manager->hasSelectedArray.size(), 3u);
  tapItem(*manager, 4);
  EXPECT_EQ(app.toastText(), "最多只能选择3张图片");
  EXPECT_EQ(manager->hasSelectedArray.size(), 3u);
  // Cleared between the two taps, so the second check cannot be met by the toast left from the
  // first.
  PopManager::sharedInstance().dismissFromSuperView();
  tapItem(*manager, 0);  // the camera tile
  EXPECT_EQ(app.toastText(), "最多只能选择3张图片");
  // With the selection full, the camera tile is refused before any camera screen appears.
  EXPECT_EQ(manager->multiPhotoChooseNav->presentedViewController(), nullptr);
  EXPECT_EQ(grid(*manager)->submitBtn->titleForState(uikit::UIControlStateNormal), "确定(3)");
}

TEST_F(MultiPhotoPickerTest, DeselectingTheFirstRenumbersTheOthers) {
  auto manager = open(2, 9);
  for (long item : {2, 3, 4}) tapItem(*manager, item);
  // Badges follow the order of tapping, and item 1 was not tapped. Once item 2 is dropped below,
  // items 3 and 4 move up from 2 and 3 to 1 and 2.
  EXPECT_EQ(badges(*manager), (std::vector<std::string>{"", "1", "2", "3"}));
  EXPECT_EQ(cell(*manager, 2)->badgeImageName, MultiPhotoCollectionCell::kBadgeChosen);
  tapItem(*manager, 2);
  EXPECT_EQ(badges(*manager), (std::vector<std::string>{"", "", "1", "2"}));
  EXPECT_EQ(cell(*manager, 2)->badgeImageName, MultiPhotoCollectionCell::kBadgeDefault);
  EXPECT_EQ(grid(*manager)->submitBtn->titleForState(uikit::UIControlStateNormal), "确定(2)");
}

// A type-1 picker hands back its whole selection as soon as the camera delivers, without a submit.
// The library photo tapped first is result[0] and the camera photo is appended as result[1].
TEST_F(MultiPhotoPickerTest, CameraPhotoCompletesAtOnceWithACountedIdentity) {
  auto manager = open(1, 9);
  tapItem(*manager, 1);
  tapItem(*manager, 0);
  ASSERT_EQ(manager->multiPhotoChooseNav->presentedViewController(), camera->screen);
  // Wider than the 2000 expected below, so the test sees the scaling: 2200 x 40 comes back 2000
  // wide.
  camera->photoTaken(std::make_shared<uikit::UIImage>(servicestest::twoColourImage(2200, 40, 0xFF0000, 0x00FF00)));
  app.harness.runUntilIdle();
  ASSERT_EQ(completions, 1);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[1]->cameraTakeURL, "MultiPhotoCameraTakePrefix_1");
  EXPECT_EQ(result[1]->cameTakeImage->size().width, 2000);
  EXPECT_EQ(result[1]->thumbImage->size().width, 75);
  // The byte size is filled in later by a background queue, so it may still be 0 when the
  // completion arrives.
  ASSERT_TRUE(supporttest::waitUntil([&] { return result[1]->originalImageSize > 0; }));

  // Shown again, a type-1 picker starts from its result; the next camera
  // photo gets the next number.
  manager->startShow();
  app.harness.advance(1);
  EXPECT_EQ(manager->hasSelectedArray.size(), 2u);
  // Opens the grid of the last album, Camera Roll, because tapItem needs a grid to find its cells.
  manager->showChooseVCWithAssetsAlbumObj(manager->assetsLibraryManager->assetArray().back(), false);
  app.harness.runUntilIdle();
  tapItem(*manager, 0);
  camera->photoTaken(std::make_shared<uikit::UIImage>(servicestest::twoColourImage(20, 20, 0, 0)));
  app.harness.runUntilIdle();
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[2]->cameraTakeURL, "MultiPhotoCameraTakePrefix_2");
  // Its size is counted on the global queue: the test ends once it is.
  ASSERT_TRUE(supporttest::waitUntil([&] { return result[2]->originalImageSize > 0; }));
}

TEST_F(MultiPhotoPickerTest, TheSystemRearCameraTakesThePhotoBehindTheTile) {
  auto& cameras = services::CameraSimulation::shared();
  const std::string scene = app.harness.environment().home() + "/scene.png";
  writePng(scene, 64, 48, 0x30C0C0);
  cameras.setScene(services::UIImagePickerControllerCameraDevice::Rear, scene);
  // No camera is passed here, so the picker falls back on its own system camera, which photographs
  // the scene file set above.
  auto manager = MultiPhotoVCManager::initWithType(2, 9, true, [this](const std::vector<MultiPhotoObjPtr>& photos) {
    ++completions;
    result = photos;
  });
  manager->startShow();
  app.harness.advance(1);
  tapItem(*manager, 0);
  auto picker = std::dynamic_pointer_cast<services::UIImagePickerController>(
      manager->multiPhotoChooseNav->presentedViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->sourceType, services::UIImagePickerControllerSourceType::Camera);
  ASSERT_TRUE(picker->takePicture());
  ASSERT_TRUE(supporttest::waitUntil([&] { return completions == 1; }));
  ASSERT_EQ(result.size(), 1u);
  // The scene is 64 pixels wide and is not enlarged.
  EXPECT_EQ(result[0]->cameTakeImage->pixelWidth(), 64);

  // With no rear camera present the factory yields null instead of a camera.
  cameras.setCameraPresent(services::UIImagePickerControllerCameraDevice::Rear, false);
  EXPECT_EQ(SystemPickerCamera::rearCamera(), nullptr);
}

TEST_F(MultiPhotoPickerTest, CancelledCameraLeavesTheSelection) {
  auto manager = open(2, 9);
  tapItem(*manager, 0);
  camera->cancelled();
  app.harness.advance(1);
  EXPECT_EQ(manager->multiPhotoChooseNav->presentedViewController(), nullptr);
  EXPECT_TRUE(manager->hasSelectedArray.empty());
  EXPECT_EQ(completions, 0);
}

TEST_F(MultiPhotoPickerTest, TypeTwoGivesDisplayPicturesAndStartsEmptyWhenShownAgain) {
  writePng(app.albumFolder("Camera Roll") + "/IMG_9.png", 1000, 500);
  auto manager = open(2, 9);
  tapItem(*manager, 1);  // the wide photo, newest
  grid(*manager)->submit();
  // The wait view goes up within submit itself, before the pictures are ready, and must be gone
  // again once the completion has run.
  EXPECT_TRUE(app.waitViewShown());
  ASSERT_TRUE(supporttest::waitUntil([&] { return completions == 1; }));
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0]->displayLargeImage->size().width, MultiPhotoVCManager::kType2DisplayWidth);
  EXPECT_FALSE(app.waitViewShown());
  // Unlike type 1, which starts again from its last result, type 2 forgets both the selection and
  // the pictures prepared before.
  manager->startShow();
  EXPECT_TRUE(manager->hasSelectedArray.empty());
  EXPECT_TRUE(manager->lastUploadImageArray.empty());
}

TEST_F(MultiPhotoPickerTest, PreviewDropsExactlyThePhotosDroppedAlsoPastAnItemWithoutPicture) {
  // An undecodable file is a photo without a picture.
  servicestest::writeBytes(app.albumFolder("Camera Roll") + "/IMG_5.jpg", {0xFF, 0xD8, 0xFF, 0x00});
  auto manager = open(2, 9);
  // Grid items 1..5: IMG_5 (broken), IMG_4 .. IMG_1.
  for (long item : {2, 1, 3, 4}) tapItem(*manager, item);
  // Copied by value, since the picker changes its own array when the preview answers and the
  // expectations need the order before that.
  const std::vector<std::string> chosen = manager->hasSelectedArray;  // IMG_4, IMG_5, IMG_3, IMG_2
  grid(*manager)->showBig();
  ASSERT_TRUE(supporttest::waitUntil([&] { return previewBack != nullptr; }));
  ASSERT_EQ(previewed.size(), 3u);  // the broken photo is not shown
  // The grid takes no touches while the preview is open, and previewBack below releases it.
  EXPECT_FALSE(grid(*manager)->view()->isUserInteractionEnabled());

  // The user drops the second picture shown: IMG_3.
  std::vector<MultiPhotoObjPtr> marks;
  for (int i = 0; i < 3; ++i) {
    auto mark = std::make_shared<MultiPhotoObj>();
    // The index counts the pictures shown, not the selection. Shown are IMG_4, IMG_3 and IMG_2, so
    // index 1 means IMG_3, which is chosen[2] because the broken IMG_5 holds chosen[1].
    mark->index = i;
    mark->isSelected = i != 1;
    marks.push_back(mark);
  }
  previewBack(marks, false);
  EXPECT_EQ(manager->hasSelectedArray, (std::vector<std::string>{chosen[0], chosen[1], chosen[3]}));
  EXPECT_TRUE(grid(*manager)->view()->isUserInteractionEnabled());
  // The selection is now IMG_4, IMG_5, IMG_2. Item 1 shows IMG_5 and so reads 2, item 2 shows
  // IMG_4 and reads 1, item 3 is dropped and item 4 reads 3.
  EXPECT_EQ(badges(*manager), (std::vector<std::string>{"2", "1", "", "3"}));
}

TEST_F(MultiPhotoPickerTest, TheDefaultPreviewIsTheSelectionPreviewAndDropsWhatIsDroppedThere) {
  auto manager = MultiPhotoVCManager::initWithType(
      2, 9, true, [this](const std::vector<MultiPhotoObjPtr>& photos) { result = photos; },
      [this]() -> std::shared_ptr<PickerCamera> { return camera; });
  manager->startShow();
  app.harness.advance(1);
  for (long item : {1, 2, 3}) tapItem(*manager, item);
  const std::vector<std::string> chosen = manager->hasSelectedArray;
  grid(*manager)->showBig();
  std::shared_ptr<PreviewChoosePhotoVC> preview;
  ASSERT_TRUE(supporttest::waitUntil([&] {
    // The preview may be presented by the grid or by its navigation controller, so both are looked
    // at on every poll.
    for (const auto& parent : {uikit::UIViewControllerPtr(grid(*manager)), uikit::UIViewControllerPtr(manager->multiPhotoChooseNav)}) {
      if (!preview) preview = std::dynamic_pointer_cast<PreviewChoosePhotoVC>(parent->presentedViewController());
    }
    return preview != nullptr;
  }));
  app.harness.advance(1);
  EXPECT_EQ(preview->titleLabel->text(), "1/3");
  // Pages count from 0 while the title counts from 1, so this is the second photo, chosen[1].
  preview->pageIndexCurrent = 1;
  preview->doChangeSelected();
  preview->goBack();
  app.harness.advance(1);
  EXPECT_EQ(manager->hasSelectedArray, (std::vector<std::string>{chosen[0], chosen[2]}));
  EXPECT_TRUE(grid(*manager)->view()->isUserInteractionEnabled());
}

// The picker closes itself 0.6 s later; the prompt then asks over the
// screen that opened the picker (a screen the picker covers shows nothing).
TEST_F(MultiPhotoPickerTest, RefusedAccessClosesThePickerAndPrompts) {
  services::PhotoLibraryDevice::shared().setAuthorizationStatus(services::ALAuthorizationStatus::Denied);
  auto manager = MultiPhotoVCManager::initWithType(2, 9, true, nullptr);
  // Taken before the picker opens, when the top screen is still the one the prompt has to appear
  // over.
  const auto asking = app.delegate->rootNav->topViewController();
  manager->startShow();
  app.harness.runUntilIdle();
  // Just short of the 0.6 s delay: the picker must still be up and no prompt shown.
  app.harness.advance(0.5);
  EXPECT_NE(manager->multiPhotoChooseNav->presentingViewController(), nullptr);
  EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
  // The first 0.1 s completes the delay and the further second leaves time for the closing and the
  // prompt.
  app.harness.advance(0.1 + 1);
  EXPECT_EQ(manager->multiPhotoChooseNav->presentingViewController(), nullptr);
  const auto alerts = uikit::ButtonAlert::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "提示");
  EXPECT_EQ(alerts[0]->shownOver(), asking->view());
}

TEST_F(MultiPhotoPickerTest, OriginalQualityShowsTheEstimateOfTheSelection) {
  auto manager = open(2, 9);
  auto screen = grid(*manager);
  tapItem(*manager, 1);
  tapItem(*manager, 2);
  screen->doChangeNeedOrigin();
  EXPECT_FALSE(screen->originLoadingView->isHidden());
  // The button turns selected only when the estimate is ready; until then the loading view stands
  // in for it.
  ASSERT_TRUE(supporttest::waitUntil([&] { return screen->originBtn->isSelected(); }));
  EXPECT_FALSE(screen->originSize->isHidden());
  EXPECT_EQ(screen->originSize->text().front(), '(');
  EXPECT_NE(screen->originSize->text().find("K)"), std::string::npos);
  // Tapping both photos again empties the selection, so the estimate is hidden although original
  // quality stays on until the last toggle.
  tapItem(*manager, 1);
  tapItem(*manager, 2);
  ASSERT_TRUE(supporttest::waitUntil([&] { return screen->originLoadingView->isHidden(); }));
  EXPECT_TRUE(screen->originSize->isHidden());
  screen->doChangeNeedOrigin();
  EXPECT_FALSE(screen->originBtn->isSelected());
}

TEST_F(MultiPhotoPickerTest, UploadPicturesAreScaledAfterTheQuality) {
  writePng(app.albumFolder("Camera Roll") + "/IMG_9.png", 2400, 100);
  auto manager = open(2, 9);
  // The last album is Camera Roll, newest first: photos[0] is the 2400-wide IMG_9 and photos[1] is
  // the 120-wide IMG_4.
  auto photos = manager->assetsLibraryManager->assetArray().back()->multiPhotoObjsArray;
  ASSERT_EQ(photos.size(), 5u);
  // Optional, so that a callback that has not yet come differs from one that brings an empty list.
  std::optional<std::vector<MultiPhotoObjPtr>> prepared;
  manager->startUploadAndGetTrueMultiPhotoObjs({photos[0], photos[1]}, false,
                                               [&](const std::vector<MultiPhotoObjPtr>& items) { prepared = items; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return prepared.has_value(); }));
  EXPECT_EQ(photos[0]->displayLargeImage->size().width, MultiPhotoVCManager::kUploadPictureWidth);
  // A picture narrower than the limit keeps its width.
  EXPECT_EQ(photos[1]->displayLargeImage->size().width, 120);
  EXPECT_EQ(photos[0]->originalImageSize, 0);

  manager->isNeedOriginImage = true;
  // Emptied again, or the next wait would end at once on the first answer.
  prepared.reset();
  manager->startUploadAndGetTrueMultiPhotoObjs({photos[0]}, false,
                                               [&](const std::vector<MultiPhotoObjPtr>& items) { prepared = items; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return prepared.has_value(); }));
  EXPECT_EQ(photos[0]->displayLargeImage->size().width, MultiPhotoVCManager::kOriginalPictureMaxWidth);
  const auto bytes = static_cast<double>(photos[0]->myALAssetObj->defaultRepresentation().size());
  // The size is estimated from the file's bytes in proportion to the width, then cut to a whole
  // number: a 12,000-byte file scaled from 2400 to 2000 would count as 10,000.
  EXPECT_EQ(photos[0]->originalImageSize, static_cast<std::int64_t>(bytes * 2000 / 2400));
}

TEST_F(MultiPhotoPickerTest, ReturningToTheAppRereadsChangedAlbumsAndDropsVanishedPhotos) {
  auto manager = open(2, 9);
  tapItem(*manager, 1);  // IMG_4
  tapItem(*manager, 2);  // IMG_3
  std::filesystem::remove(app.albumFolder("Camera Roll") + "/IMG_4.png");
  writePng(app.albumFolder("Camera Roll") + "/IMG_7.png", 10, 10);
  writePng(app.albumFolder("Camera Roll") + "/IMG_8.png", 10, 10);
  // Stands for the user coming back to the app, which is what makes the picker read the library
  // again.
  foundation::NotificationCenter::defaultCenter().postNotificationName(uikit::UIApplicationDidBecomeActiveNotification,
                                                                       nullptr);
  app.harness.runUntilIdle();
  // Four photos less IMG_4 plus IMG_7 and IMG_8 make 5, and the camera tile makes 6 grid items. Of
  // the two selected, only IMG_3 still exists.
  EXPECT_EQ(manager->assetsLibraryManager->assetArray().back()->assetNums, 5u);
  EXPECT_EQ(manager->hasSelectedArray.size(), 1u);
  EXPECT_EQ(grid(*manager)->myCollectView->numberOfItemsInSection(0), 6);
}

TEST_F(MultiPhotoPickerTest, PickerScreensDrawToPng) {
  // When this variable is set the pictures go to that folder and can be looked at afterwards;
  // otherwise they go under the app's home.
  const char* folder = std::getenv("TL_PICKER_PNG_DIR");
  uikit::ScreenRecorder recorder(folder ? folder : app.harness.environment().home() + "/png");
  // With false as the third argument the picker starts on the album list, so the grid has to be
  // opened explicitly below.
  auto manager = MultiPhotoVCManager::initWithType(2, 9, false, nullptr);
  manager->startShow();
  app.harness.advance(1);
  const std::string albums = recorder.capture("MultiPhotoRootVC");
  ASSERT_FALSE(albums.empty());
  EXPECT_TRUE(screens::keyWindowMatchesReference("media-MultiPhotoRootVC"));
  manager->showChooseVCWithAssetsAlbumObj(manager->assetsLibraryManager->assetArray().back(), false);
  app.harness.advance(1);
  for (long item : {1, 3}) tapItem(*manager, item);
  const std::string photos = recorder.capture("MultiPhotoChooseVC");
  ASSERT_FALSE(photos.empty());
  EXPECT_TRUE(screens::keyWindowMatchesReference("media-MultiPhotoChooseVC"));
  EXPECT_GT(std::filesystem::file_size(photos), 1000u);
}

}  // namespace
}  // namespace mediatest
