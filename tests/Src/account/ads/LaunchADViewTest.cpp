/*
 * Tests the full-screen launch advert and the tappable advert picture inside a launched app with a
 * user logged in by phone. The fixture puts its own ADManager in the shared slot, with its
 * addresses on a REST peer, and takes the pictures from a picture server. A launch advert goes
 * into the manager's queue, displayLaunchAD() decides whether to present it, and the tests find it
 * as the controller presented by the root navigation. The clock is virtual, so the countdown moves
 * only as a test advances it, while pictures and click reports have to be waited for.
 */
#include "Src/account/ads/LaunchADView.h"

#include <gtest/gtest.h>

#include "Src/account/ads/ADImageView.h"
#include "Src/account/ads/ADManager.h"
#include "Src/core/SharedInstance.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/account/ads/AdvertHours.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

constexpr const char* kAdvertPath = "/ad/show";
constexpr const char* kClickPath = "/ad/click";

class LaunchADViewTest : public appservices::AppServicesTest {
 protected:
  void SetUp() override {
    AppServicesTest::SetUp();
    ASSERT_TRUE(adverts.start());
    ASSERT_TRUE(pictures.start());
    ServerAPISettings settings;
    settings.advertURL = adverts.baseUrl() + kAdvertPath;
    settings.advertClickURL = adverts.baseUrl() + kClickPath;
    // Set before launchApp(), so that the app finds this manager from its start and its advert
    // requests go to the peer.
    SharedInstance<ADManager>::set(std::make_shared<ADManager>(*transport, settings));
    launchApp();
    ASSERT_TRUE(phoneLogin(loginReply(userDic("100", "我自己"))));
    harness.advance(1);
  }

  void setHour(int day, int hour) { adverttest::setHour(harness.environment().clock(), day, hour); }

  // Each screen size gets a different picture, so the one loaded tells which field was chosen.
  // isPadNeed keeps its default, which a tablet refuses.
  std::shared_ptr<ADObj> launchAdvert(int frequency, int type = 2) {
    auto ad = std::make_shared<ADObj>();
    ad->placeId = ADManager::kLaunchPlaceId;
    ad->contentId = "c23";
    ad->goToType = type;
    ad->goToIdOrURL = "https://pages.test/sale";
    ad->goToName = "大促";
    ad->showFrequence = frequency;
    ad->pic5S = pictures.url("big.png");
    ad->pic6 = pictures.url("photo.jpg");
    ad->picNormal = pictures.url("red.png");
    return ad;
  }

  // Null when nothing is presented, and also when the presented controller is of another type.
  std::shared_ptr<LaunchADView> shownAdvert() {
    return std::dynamic_pointer_cast<LaunchADView>(rootNav()->presentedViewController());
  }

  // The queued launch advert, shown as at start-up.
  std::shared_ptr<LaunchADView> displayQueued(const std::shared_ptr<ADObj>& ad) {
    ADManager::sharedInstance()->addObjToADQueue(ad);
    ADManager::sharedInstance()->displayLaunchAD();
    harness.runUntilIdle();
    return shownAdvert();
  }

  peers::RestPeer adverts;
  peers::PictureServer pictures;
};

TEST_F(LaunchADViewTest, CountsDownFromFourAndLeavesByItselfAtTheFifthTick) {
  setHour(1, 10);
  const auto shown = displayQueued(launchAdvert(0));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->prefersStatusBarHidden());
  EXPECT_DOUBLE_EQ(shown->timeLabelBgView->layer()->cornerRadius(), 5);
  EXPECT_DOUBLE_EQ(shown->deleteBtnBgView->layer()->cornerRadius(), 5);
  servertest::waitFor([&] { return shown->launchTrueImageView->image() != nullptr; });
  // The width tells photo.jpg, given as pic6, from the other two pictures.
  EXPECT_EQ(shown->launchTrueImageView->image()->size().width, 120) << "pic6 on the 750 x 1334 screen";
  EXPECT_TRUE(screens::matchesReference(*shown->view(), "account-launch-advert"));

  std::vector<std::string> labels;
  // Four ticks show 4, 3, 2 and 1 with the advert still up. The fifth writes 0 and starts the
  // dismissal, so the advert is gone only after the transition time has passed as well.
  for (int tick = 0; tick < 4; ++tick) {
    harness.advance(LaunchADView::kTickSeconds);
    labels.push_back(shown->timeLabel->text());
    EXPECT_EQ(shownAdvert(), shown) << tick;
  }
  harness.advance(LaunchADView::kTickSeconds);
  labels.push_back(shown->timeLabel->text());
  EXPECT_EQ(labels, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
  harness.advance(uikit::UIViewController::kTransitionDuration);
  EXPECT_EQ(shownAdvert(), nullptr);
  EXPECT_FALSE(shown->myTimer.isRunning());
}

TEST_F(LaunchADViewTest, ShowsByItsFrequencyCode) {
  setHour(1, 10);
  ASSERT_NE(displayQueued(launchAdvert(2)), nullptr);
  // An advert still presented would be found by the next shownAdvert() and make a refusal look
  // like a showing, so each is closed and given a second to go.
  shownAdvert()->close();
  harness.advance(1);
  setHour(1, 12);
  EXPECT_EQ(displayQueued(launchAdvert(2)), nullptr) << "three hours must pass";
  // Three hours after the showing at 10. The refused try at 12 was not recorded as a showing, or
  // just one hour would have passed here.
  setHour(1, 13);
  ASSERT_NE(displayQueued(launchAdvert(2)), nullptr);
  shownAdvert()->close();
  harness.advance(1);
  setHour(1, 13);
  ASSERT_NE(displayQueued(launchAdvert(0)), nullptr) << "code 0 always shows";
  shownAdvert()->close();
  harness.advance(1);
  // Code 0 puts no limit on the hour, so the negative type alone can refuse here, and the tablet
  // alone two lines further on.
  setHour(2, 9);
  EXPECT_EQ(displayQueued(launchAdvert(0, -1)), nullptr) << "a negative target type is never shown";
  uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::Pad);
  EXPECT_EQ(displayQueued(launchAdvert(0)), nullptr) << "on a tablet only with isPadNeed";
}

TEST_F(LaunchADViewTest, NothingQueuedShowsNothing) {
  ADManager::sharedInstance()->displayLaunchAD();
  harness.runUntilIdle();
  EXPECT_EQ(shownAdvert(), nullptr);
}

TEST_F(LaunchADViewTest, ATapOpensTheTargetReportsTheClickAndLeavesAtOnce) {
  setHour(1, 10);
  const auto shown = displayQueued(launchAdvert(0));
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(shown->launchBgView, {100, 300}));
  // The clock is not advanced, so the advert has to leave without waiting for an animated
  // transition.
  harness.runUntilIdle();
  EXPECT_EQ(shownAdvert(), nullptr);
  const auto page = top<appservices::StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "https://pages.test/sale");
  EXPECT_EQ(page->titleStr, std::optional<std::string>("大促"));
  ASSERT_TRUE(adverts.waitForRequestsTo(kClickPath, 1, supporttest::inMilliseconds(supporttest::kLocalEventLimit)));
  EXPECT_EQ(adverts.requestsTo(kClickPath)[0].target, std::string(kClickPath) + "?ad_id=c23");
}

TEST_F(LaunchADViewTest, TheCloseButtonLeavesWithoutOpeningAnything) {
  setHour(1, 10);
  const auto shown = displayQueued(launchAdvert(0));
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(uikit::TouchDriver::tap(shown->deleteBtn));
  harness.advance(1);
  EXPECT_EQ(shownAdvert(), nullptr);
  EXPECT_EQ(top<appservices::StandInActivityPage>(), nullptr);
  EXPECT_TRUE(adverts.requestsTo(kClickPath).empty());
}

TEST_F(LaunchADViewTest, ThePicturesFollowTheScreenSizeInPixels) {
  ADObj ad;
  ad.pic4S = "http://p.test/4s.png";
  ad.pic5S = "http://p.test/5s.png";
  ad.pic6 = "http://p.test/6.png";
  ad.pic6P = "http://p.test/6p.png";
  // Points times scale decide: 320 x 568 at 2 is 640 x 1136 and takes launch5.png with pic5S, and
  // 414 x 736 at 3 is 1242 x 2208 and takes launch6p.png with pic6P. At 720 x 1280 there is no
  // launch picture, yet the advert still gets pic5S. The 1536 x 2048 screen shares the pictures of
  // 640 x 960.
  struct Row {
    double width, height, scale;
    std::string launch, advert;
  } rows[] = {
      {320, 568, 2, "launch5.png", ad.pic5S}, {320, 480, 2, "launch4.png", ad.pic4S},
      {375, 667, 2, "launch6.png", ad.pic6},  {414, 736, 3, "launch6p.png", ad.pic6P},
      {360, 640, 2, "", ad.pic5S},            {768, 1024, 2, "launch4.png", ad.pic4S},
  };
  for (const Row& row : rows) {
    uikit::UIScreen::mainScreen().setBounds(uikit::CGRectMake(0, 0, row.width, row.height));
    uikit::UIScreen::mainScreen().setScale(row.scale);
    const LaunchADView::Pictures chosen = LaunchADView::picturesForScreen(ad);
    EXPECT_EQ(chosen.launchPicture, row.launch) << row.width << "x" << row.height;
    EXPECT_EQ(chosen.advertURL, row.advert) << row.width << "x" << row.height;
  }
  uikit::UIScreen::mainScreen().setBounds(uikit::CGRectMake(0, 0, 375, 667));
  uikit::UIScreen::mainScreen().setScale(2);
  // This screen would take pic6, but an address this short is passed over and pic5S steps in.
  ad.pic6 = "http://x";
  EXPECT_EQ(LaunchADView::picturesForScreen(ad).advertURL, ad.pic5S) << "an address of 9 characters is too short";
}

// Hears the picture's router event above it.
class EventCatcher : public uikit::UIView {
 public:
  void routerEventWithName(const std::string& name, const uikit::RouterUserInfo& info) override {
    // The sender is filed in the info under the event's own name. The event is not passed further
    // up.
    events.push_back({name, info.responder(name)});
  }
  // The responders are plain pointers that keep nothing alive, so compare them while the sending
  // view still exists.
  std::vector<std::pair<std::string, uikit::UIResponder*>> events;
};

TEST_F(LaunchADViewTest, AnAdvertPictureRaisesItsEventOpensTheTargetAndReportsTheClick) {
  auto ad = launchAdvert(0, 3);
  // With type 3 the target is a user id that opens a viewer room, where type 2 takes it as the
  // address of a page.
  ad->goToIdOrURL = "606";
  auto holder = std::make_shared<EventCatcher>();
  holder->setFrame(uikit::CGRectMake(0, 0, 375, 200));
  auto picture = ADImageView::create(uikit::CGRectMake(0, 0, 375, 200), ad);
  // The event climbs from the picture to its parent, so the catcher has to be the picture's
  // superview, and the window has to hold both for the tap to land.
  holder->addSubview(picture);
  delegate->window()->addSubview(holder);
  servertest::waitFor([&] { return picture->image() != nullptr; });
  EXPECT_EQ(picture->contentMode(), uikit::UIViewContentMode::ScaleAspectFill);

  ASSERT_TRUE(uikit::TouchDriver::tap(picture));
  harness.advance(1);
  ASSERT_EQ(holder->events.size(), 1u);
  EXPECT_EQ(holder->events[0].first, ADImageView::kSelectedBtnTapEvent);
  EXPECT_EQ(holder->events[0].second, picture.get());
  const auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "606");
  ASSERT_TRUE(adverts.waitForRequestsTo(kClickPath, 1, supporttest::inMilliseconds(supporttest::kLocalEventLimit)));
}

}  // namespace
