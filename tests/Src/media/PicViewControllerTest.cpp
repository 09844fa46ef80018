/*
 * Presents the picture viewer over a root screen and checks its paging, zooming, saving, full-size
 * offer and rotation. The fixture's open builds the addresses and shows a viewer, waitForPage
 * holds a test until the current page has settled, and pageImage reads what that page shows. Tests
 * step past animations and delays with harness.advance, while waitFor covers the loading of
 * pictures. A portrait page is 340 points wide, the 320-point screen plus 20, so resting offsets
 * there are multiples of 340. The last test opens no viewer and checks the rule for a picture's
 * resting frame.
 */
#include "Src/media/PicViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/FileManager.h"
#include "platform/services/camera/AssetsLibrary.h"
#include "platform/services/camera/PhotoAlbum.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIDevice.h"
#include "tests/Src/media/MediaTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/TestEnvironment.h"

namespace {

using foundation::Value;
using uikit::CGRect;

class PicViewControllerTest : public picturetest::MediaTest {
 protected:
  // Presents a viewer on the root screen and returns it once its opening has had time to finish.
  // originals carries the full-size entries and starts the views the pictures grow from; both may
  // be left empty.
  std::shared_ptr<PicViewController> open(const std::vector<std::string>& names, int32_t startIndex,
                                          const Value& originals = Value(),
                                          const std::vector<PicViewerAnimationObjPtr>& starts = {}) {
    std::vector<std::string> urls;
    // A name that begins with a slash is taken as a file path and passed on unchanged; other names
    // become addresses on the test server.
    for (const auto& name : names) urls.push_back(name.find('/') == 0 ? name : server.url(name));
    auto viewer = PicViewerFun::watchPictureWithTitle("", urls, startIndex, false, originals, starts, true,
                                                      delegate->root());
    // Half a second outlasts the opening animation, so callers see the pages in place. The picture
    // itself may still be loading.
    harness.advance(0.5);
    return viewer;
  }
  // Waits until the viewer's current page shows its picture (or failed).
  void waitForPage(const std::shared_ptr<PicViewController>& viewer) {
    // The hidden activity indicator is the sign that loading ended, and it is hidden after a
    // failure too. A test that needs the picture must therefore check pageImage as well. The cell
    // is tested first because the viewer may have no current cell yet.
    waitFor([&] {
      auto cell = viewer->getCurrentCell();
      return cell && cell->actView->isHidden();
    });
    harness.advance(0.5);
  }
  // Gives null both when there is no current cell and when the cell's image view holds no picture.
  uikit::UIImagePtr pageImage(const std::shared_ptr<PicViewController>& viewer) {
    auto cell = viewer->getCurrentCell();
    return cell ? cell->imagePlayerScrollView->imageView->image() : nullptr;
  }
};

// The start index counts from zero and the label from one, so index 2 of three pictures reads "3"
// beside "/ 3".
TEST_F(PicViewControllerTest, OpensAtTheStartIndexWithItsLabels) {
  auto viewer = open({"red.png", "photo.jpg", "big.png"}, 2);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(delegate->root()->presentedViewController(), viewer);
  EXPECT_EQ(viewer->indexLabel->text(), "3");
  EXPECT_EQ(viewer->allLabel->text(), "/ 3");
  EXPECT_EQ(viewer->pageIndexCurrent, 2);
  // Page 2 rests at 2 * 340 = 680, since the 20-point gap belongs to the width of each page.
  EXPECT_EQ(viewer->collectionView->contentOffset().x, 2 * 340.0);
  EXPECT_FALSE(viewer->downloadBgView->isHidden());
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
  waitForPage(viewer);
  ASSERT_NE(pageImage(viewer), nullptr);
  EXPECT_EQ(pageImage(viewer)->size(), (uikit::CGSize{640, 1136}));

  EXPECT_TRUE(screens::keyWindowMatchesReference("media-picture-viewer"));
}

// Both 5, past the end of three pictures, and -1, before the start, fall back to page 0. An empty
// list gives a null viewer and leaves the root screen with nothing presented.
TEST_F(PicViewControllerTest, AStartIndexOutOfRangeShowsTheFirstPageAndNoPicturesShowNothing) {
  for (int32_t start : {5, -1}) {
    auto viewer = open({"red.png", "photo.jpg", "big.png"}, start);
    EXPECT_EQ(viewer->pageIndexCurrent, 0) << start;
    EXPECT_EQ(viewer->indexLabel->text(), "1") << start;
    // The root must be free again before the next pass can present its own viewer.
    viewer->dismissViewControllerAnimated(false);
    harness.advance(1);
  }
  EXPECT_EQ(PicViewerFun::watchPictureWithTitle("", {}, 0, false, Value(), {}, true, delegate->root()), nullptr);
  EXPECT_EQ(delegate->root()->presentedViewController(), nullptr);
}

// The 640 x 1136 picture has a fitting scale of 0.25 and a full size of 1.0, so it has two levels
// and the double tap moves from level 0 to level 1.
TEST_F(PicViewControllerTest, ADoubleTapZoomsAndASingleTapCloses) {
  auto viewer = open({"big.png"}, 0);
  waitForPage(viewer);
  auto page = viewer->getCurrentCell()->imagePlayerScrollView;
  EXPECT_FLOAT_EQ(static_cast<float>(page->zoomScale()), 0.25f);
  ASSERT_TRUE(uikit::TouchDriver::tap(viewer->collectionView, {150, 300}, 2));
  harness.advance(1);
  // A double tap contains a first single tap, so this shows that the closing action did not fire
  // along with the zoom.
  EXPECT_EQ(delegate->root()->presentedViewController(), viewer);
  EXPECT_FLOAT_EQ(static_cast<float>(page->zoomScale()), 1.0f);
  EXPECT_EQ(page->sizeLevel, 1);

  // The picture is still zoomed in here: a single tap closes from level 1 without returning to the
  // fitting scale first.
  ASSERT_TRUE(uikit::TouchDriver::tap(viewer->collectionView, {150, 300}, 1));
  harness.advance(1);
  EXPECT_EQ(delegate->root()->presentedViewController(), nullptr);
  EXPECT_EQ(YYWebGetImage::getCacheCostIsNeedMemory(true, false), 0);  // emptied once closed
}

TEST_F(PicViewControllerTest, SavingReportsSuccessFailureAndAPictureNotYetThere) {
  auto viewer = open({"red.png"}, 0);
  waitForPage(viewer);
  viewer->goToDownload();
  harness.advance(0.1);
  EXPECT_EQ(toastText(), "保存成功");
  EXPECT_EQ(services::PhotoAlbum::sharedAlbum().savedFiles().size(), 1u);

  const std::string blocked =
      foundation::FileManager::appendingPathComponent(foundation::FileManager::homeDirectory(), "blocked");
  // A plain file stands where a folder would be needed. The library root is then set below it, so
  // the folder cannot be created and the second save has to fail.
  ASSERT_TRUE(foundation::FileManager::writeAtomically(blocked, foundation::Data{'x'}));
  services::PhotoLibraryDevice::shared().setRootFolder(blocked + "/library");
  viewer->goToDownload();
  harness.advance(0.1);
  EXPECT_EQ(toastText(), "保存失败");
}

// The delayed answer leaves the page without a picture while the save is requested, which must
// produce the message about loading and not a success or a failure to save.
TEST_F(PicViewControllerTest, SavingBeforeThePictureArrivesSaysItIsNotLoaded) {
  server.setDelayMs("photo.jpg", 500);
  auto viewer = open({"photo.jpg"}, 0);
  viewer->goToDownload();
  harness.advance(0.1);
  EXPECT_EQ(toastText(), "图片还未加载完成");
  // Lets the delayed picture arrive, so the request is finished before the test ends.
  waitForPage(viewer);
}

TEST_F(PicViewControllerTest, APageAddressNamingAFileOutsideTheAppIsRefused) {
  // A page's script names a real picture file that lies outside the app.
  const std::string outside = testing::TempDir() + "viewer-outside.png";
  // The outside file gets the bytes of a picture that opens normally, so the refusal comes from
  // where the file lies and not from what it contains.
  const std::string& bytes = server.bytesOf("red.png");
  ASSERT_TRUE(foundation::FileManager::writeAtomically(outside, foundation::Data(bytes.begin(), bytes.end())));
  auto viewer = open({outside}, 0);
  harness.advance(0.1);
  EXPECT_EQ(toastText(), "大图加载失败");
  EXPECT_EQ(pageImage(viewer), nullptr);
  // After the refusal the page holds no picture, so saving answers as for an unloaded page and the
  // album stays empty.
  viewer->goToDownload();
  harness.advance(0.1);
  EXPECT_EQ(toastText(), "图片还未加载完成");
  EXPECT_TRUE(services::PhotoAlbum::sharedAlbum().savedFiles().empty());
  foundation::FileManager::removeItemAtPath(outside);

  // The same picture inside the app's own folders opens.
  const std::string inside =
      foundation::FileManager::appendingPathComponent(foundation::FileManager::documentsDirectory(), "in.png");
  ASSERT_TRUE(foundation::FileManager::writeAtomically(inside, foundation::Data(bytes.begin(), bytes.end())));
  viewer->dismissViewControllerAnimated(false);
  harness.advance(1);
  auto local = open({inside}, 0);
  // No waitForPage is needed: a local file has been read by the time open returns.
  ASSERT_NE(pageImage(local), nullptr);
}

// The entry at the page's own index decides whether the full-size control shows. Page 0 has an
// entry of 10 and page 1 one of 2048, and a viewer opened without a list hides the control.
TEST_F(PicViewControllerTest, TheFullSizeOfferFollowsTheEntryAndLoadsTheFullAddress) {
  Value originals = Value::makeArray();
  Value small = Value::makeDictionary();
  // This size is given as text and the next one as a number, so both forms reach the viewer.
  small.setObject("10", "size");
  small.setObject(server.url("big.png"), "url");
  Value large = Value::makeDictionary();
  large.setObject(2048, "size");
  large.setObject(server.url("big.png"), "url");
  originals.addObject(small);
  originals.addObject(large);
  auto viewer = open({"red.png", "photo.jpg"}, 1);
  ASSERT_TRUE(viewer->originalBgView->isHidden());  // no list given
  viewer->dismissViewControllerAnimated(false);
  harness.advance(1);

  auto first = open({"red.png", "photo.jpg"}, 0, originals);
  EXPECT_TRUE(first->originalBgView->isHidden());  // 10 KB is not offered
  first->dismissViewControllerAnimated(false);
  harness.advance(1);

  auto offered = open({"red.png", "photo.jpg"}, 1, originals);
  EXPECT_FALSE(offered->originalBgView->isHidden());
  // 2048 KB divided by 1024 gives the 2.00 in the label.
  EXPECT_EQ(offered->originalLabel->text(), "原图(2.00M)");
  waitForPage(offered);
  offered->chooseOriginalImage();
  EXPECT_TRUE(offered->originalBgView->isHidden());
  // Waiting for the request comes first, because the page may still look finished with its smaller
  // picture, and waitForPage alone could return before the full one is asked for.
  waitFor([&] { return server.requestCount("big.png") > 0; });
  waitForPage(offered);
  EXPECT_EQ(offered->getCurrentCell()->url, server.url("big.png"));
}

TEST_F(PicViewControllerTest, PagingHalfWayAndBackChangesNothing) {
  auto viewer = open({"red.png", "photo.jpg", "big.png"}, 1);
  // This drag covers 50 points, less than half of the 340-point page, so the viewer settles back
  // on page 1 and the label keeps its number.
  viewer->collectionView->drag({200, 300}, {150, 300}, 0.5);
  harness.advance(2);
  EXPECT_EQ(viewer->pageIndexCurrent, 1);
  EXPECT_EQ(viewer->indexLabel->text(), "2");
  // Now 280 points, well past the half at 170, so the viewer moves on to page 2.
  viewer->collectionView->drag({300, 300}, {20, 300}, 0.2);
  harness.advance(2);
  EXPECT_EQ(viewer->pageIndexCurrent, 2);
  EXPECT_EQ(viewer->indexLabel->text(), "3");
}

// Until the unlock the viewer refuses to turn; afterwards it accepts landscape as well.
TEST_F(PicViewControllerTest, RotationUnlocksAfterASecondAndKeepsThePage) {
  auto viewer = open({"red.png", "photo.jpg", "big.png"}, 1);
  EXPECT_FALSE(viewer->shouldAutorotate());
  // The values are UIKit orientation masks: 2 is the portrait bit, and 26 is 2 + 8 + 16, portrait
  // with both landscape sides but not upside down.
  EXPECT_EQ(viewer->supportedInterfaceOrientations(), 2u);
  harness.advance(1);
  EXPECT_TRUE(viewer->shouldAutorotate());
  EXPECT_EQ(viewer->supportedInterfaceOrientations(), 26u);
  // Calls the layout step directly, without a device turn. Page 1 has to move from offset 340 to
  // 588, because the old offset would lie between two of the wider pages.
  viewer->handleViewSizeIsLandscape(true);
  EXPECT_EQ(viewer->nowWidth(), 568 + 20);
  EXPECT_EQ(viewer->collectionView->contentOffset().x, 588);
  EXPECT_EQ(viewer->getCurrentPageIndex(), 1);
}

TEST_F(PicViewControllerTest, TurningThePhoneTurnsTheViewerOnceUnlockedAndKeepsThePage) {
  auto viewer = open({"red.png", "photo.jpg", "big.png"}, 1);
  auto& device = uikit::UIDevice::currentDevice();
  device.setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(viewer->nowWidth(), 320 + 20) << "portrait only before the unlock";
  // The phone goes upright again before the unlock, since one still held sideways at that moment
  // turns the viewer by itself. The next change then tests a turn made after the unlock.
  device.setOrientation(uikit::UIDeviceOrientation::Portrait);
  harness.advance(1);
  device.setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(viewer->nowWidth(), 568 + 20);
  EXPECT_EQ(viewer->view()->frame().size, (uikit::CGSize{588, 320}));
  EXPECT_EQ(viewer->collectionView->contentOffset().x, 588);
  EXPECT_EQ(viewer->getCurrentPageIndex(), 1);
  device.setOrientation(uikit::UIDeviceOrientation::Portrait);
  EXPECT_EQ(viewer->nowWidth(), 320 + 20);
  // Back in portrait, page 1 returns to 1 * 340, so the page survives the change of width in both
  // directions.
  EXPECT_EQ(viewer->collectionView->contentOffset().x, 340);
}

// Turned to landscape, the counter and the save control stay at the bottom
// of the turned screen, and come back to the upright one's bottom.
TEST_F(PicViewControllerTest, TheCounterAndTheSaveControlStayOnTheTurnedScreen) {
  auto viewer = open({"red.png", "photo.jpg"}, 1);
  waitForPage(viewer);
  harness.advance(PicViewController::kRotationUnlockDelay);
  auto& device = uikit::UIDevice::currentDevice();
  // Two opposite corners are enough to show that an upright rectangle lies within the screen.
  const auto onScreen = [](const uikit::UIViewPtr& fixed) {
    const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
    const uikit::CGRect frame = fixed->frame();
    return screen.containsPoint(frame.origin) && screen.containsPoint({frame.maxX(), frame.maxY()});
  };
  for (const auto orientation : {uikit::UIDeviceOrientation::LandscapeLeft, uikit::UIDeviceOrientation::Portrait}) {
    device.setOrientation(orientation);
    waitForPage(viewer);
    // The labels are converted to plain view pointers because the list needs one element type.
    for (const uikit::UIViewPtr& fixed : {uikit::UIViewPtr(viewer->indexLabel), uikit::UIViewPtr(viewer->allLabel),
                                          viewer->downloadBgView}) {
      EXPECT_TRUE(onScreen(fixed)) << static_cast<int>(orientation) << " " << fixed->describedText();
    }
    // The save control ends 20 points above the bottom edge, which is 548 on the upright 568-point
    // screen.
    EXPECT_EQ(viewer->downloadBgView->frame().maxY(), uikit::UIScreen::mainScreen().bounds().size.height - 20);
    if (orientation == uikit::UIDeviceOrientation::LandscapeLeft) {
      EXPECT_TRUE(screens::keyWindowMatchesReference("media-picture-viewer-landscape"));
    }
  }
}

// A phone held sideways as the viewer opens turns it once rotation unlocks.
TEST_F(PicViewControllerTest, APhoneHeldSidewaysAtTheOpeningTurnsTheViewerOnceUnlocked) {
  auto viewer = open({"red.png"}, 0);
  uikit::UIDevice::currentDevice().setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
  auto& application = uikit::UIApplication::sharedApplication();
  EXPECT_EQ(application.statusBarOrientation(), uikit::UIInterfaceOrientation::Portrait);
  harness.advance(PicViewController::kRotationUnlockDelay);
  // A device turned to its left gives an interface turned to the right, as UIKit names the two
  // from opposite sides.
  EXPECT_EQ(application.statusBarOrientation(), uikit::UIInterfaceOrientation::LandscapeRight);
  EXPECT_EQ(viewer->nowWidth(), 568 + 20);
}

// Turned to landscape, the tall page opens a zoom step; turned back before
// the step ends, the viewer rebuilds its pages (the old one goes) and a
// single tap on the rebuilt pages still closes it.
TEST_F(PicViewControllerTest, TurningBackDuringAZoomStepKeepsTheViewerAnsweringATap) {
  auto viewer = open({"big.png"}, 0);
  waitForPage(viewer);
  harness.advance(PicViewController::kRotationUnlockDelay);
  auto& device = uikit::UIDevice::currentDevice();
  device.setOrientation(uikit::UIDeviceOrientation::LandscapeLeft);
  // Waits for the picture alone. waitForPage would advance another half second and could let the
  // zoom step end, and the turn back has to happen while it is running.
  waitFor([&] { return pageImage(viewer) != nullptr; });
  EXPECT_EQ(viewer->getCurrentCell()->imagePlayerScrollView->sizeLevel, 1);
  device.setOrientation(uikit::UIDeviceOrientation::Portrait);
  waitForPage(viewer);
  EXPECT_EQ(viewer->nowWidth(), 320 + 20);
  ASSERT_TRUE(uikit::TouchDriver::tap(viewer->collectionView, {150, 300}, 1));
  harness.advance(1);
  EXPECT_EQ(delegate->root()->presentedViewController(), nullptr);
}

// Four pictures put in front move the visible page from index 1 to 1 + 4 = 5, and the offset
// follows to 5 * 340 = 1700, so the user keeps seeing the same picture.
TEST_F(PicViewControllerTest, APreviousSetKeepsTheVisiblePageInPlace) {
  auto viewer = open({"red.png", "photo.jpg"}, 1);
  auto previous = std::make_shared<PictureViewerObject>();
  previous->index = -2;
  viewer->handleTheViewAfterGetPicArrayDataFromServerWithObj(
      previous, {server.url("big.png"), server.url("big.png"), server.url("big.png"), server.url("big.png")}, true,
      false);
  EXPECT_EQ(viewer->allDataArray.size(), 2u);
  EXPECT_EQ(viewer->allDataArray.front(), previous);
  EXPECT_EQ(viewer->pageIndexCurrent, 5);
  EXPECT_EQ(viewer->collectionView->contentOffset().x, 5 * 340.0);
}

TEST(PicViewerRestFrameTest, RestFramesOfTheRule) {
  // This test has no fixture, so it sets up its own environment and fixes the screen size and
  // scale that the expected frames are calculated from.
  supporttest::TestEnvironment environment;
  uikit::UIScreen::mainScreen().setBounds({{0, 0}, {320, 568}});
  uikit::UIScreen::mainScreen().setScale(2);
  struct Row {
    int width, height;
    CGRect frame;
  };
  // The picture's size is multiplied by the scale of 2 before it is compared with the screen. So
  // 100 x 100 becomes 200 x 200 at ((320 - 200) / 2, (568 - 200) / 2) = (60, 184). For 1280 x 720
  // the height at full width is 320 * 720 / 1280 = 180, which leaves 194 above it.
  const Row rows[] = {
      {100, 100, {{60, 184}, {200, 200}}},  // smaller both ways: its own size, centred
      {640, 4000, {{0, 0}, {320, 2000}}},   // relatively taller: full width from the top
      {1280, 720, {{0, 194}, {320, 180}}},  // relatively wider: full width, centred
      {0, 10, {{160, 284}, {0, 0}}},        // empty: no division by zero
  };
  for (const Row& row : rows) {
    // The zero-width row is built straight from an empty pixel buffer; the other rows are painted
    // in one colour.
    auto image = row.width > 0 ? uikit::UIImage::imageWithColor(1, 2, 3, 255, {double(row.width), double(row.height)})
                               : std::make_shared<uikit::UIImage>(0, 10, std::vector<uint8_t>{});
    const CGRect frame = PicViewController::getBigImageLastFrameWithImage(image);
    EXPECT_EQ(frame, row.frame) << row.width << " x " << row.height;
    EXPECT_FALSE(std::isnan(frame.origin.x));
  }
  // A null picture gets the same answer as an empty one: a frame without size at the centre of the
  // screen.
  EXPECT_EQ(PicViewController::getBigImageLastFrameWithImage(nullptr), (CGRect{{160, 284}, {0, 0}}));
}

}  // namespace
