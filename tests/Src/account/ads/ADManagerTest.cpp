/*
 * Tests the advert manager against a scripted REST peer. A fetch travels over the fixture's
 * transport and its callback is gathered into an Answer; the tests then look at the manager's
 * queue, and at what a second manager reads back from the user defaults. The place and frequency
 * checks need no fetch: they are static calls that judge an ADObj by the device, the virtual clock
 * and the showing stored for its place.
 */
#include "Src/account/ads/ADManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/UserDataBasic.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIDevice.h"
#include "tests/Src/account/ads/AdvertHours.h"
#include "tests/Src/core/ServerAPITestSupport.h"
#include "tests/peers/rest/RestPeer.h"

namespace {

constexpr const char* kAdvertPath = "/ad/show";
constexpr const char* kClickPath = "/ad/click";

// Zero calls means the callback never ran, which the other fields alone could not tell from a
// reply without an advert.
struct Answer {
  int calls = 0;
  std::shared_ptr<ADObj> ad;
  bool hasAD = false;
  bool isPadNeed = false;
};

// Place 23 gives the ad_id c23 and a target address ending in 23, so a test can tell adverts
// apart. The extra text lands straight behind the show_freq number and has to begin with a comma
// to add a key.
std::string advertReply(const std::string& place, int flag, int type, int freq, const std::string& extra = "") {
  return R"({"flag":)" + std::to_string(flag) + R"(,"adplace_id":")" + place + R"(","ad_id":"c)" + place +
         R"(","type":)" + std::to_string(type) + R"(,"id":"http://pages.test/)" + place +
         R"(","ad_name":"活动","ad_desc":"d","pic":"n.png","iphone_pic":"4.png","iphone5_pic":"5.png",)" +
         R"("pad_pic":"p.png","has_pad":1,"iphone6_pic":"6.png","iphone6p_pic":"6p.png","show_freq":)" +
         std::to_string(freq) + extra + "}";
}

class ADManagerTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    ASSERT_TRUE(adverts.start());
    manager = makeManager();
  }
  void TearDown() override {
    // The manager was built on *transport, so it goes first; the wait then lets requests under way
    // finish before the transport is dropped.
    manager.reset();
    servertest::waitUntilTransportIdle(*transport);
    // Closes the kept-alive connections, so the advert peer stops at once.
    transport.reset();
  }

  std::shared_ptr<ADManager> makeManager() {
    ServerAPISettings settings;
    settings.advertURL = adverts.baseUrl() + kAdvertPath;
    settings.advertClickURL = adverts.baseUrl() + kClickPath + "?app=1";
    return std::make_shared<ADManager>(*transport, settings);
  }

  Answer fetch(const std::string& place, bool save) {
    Answer answer;
    // The callback writes into a local of this method by reference, so the wait below must come
    // before the return.
    manager->getADWithPlaceId(place, save, [&answer](const std::shared_ptr<ADObj>& ad, bool hasAD, bool isPadNeed) {
      ++answer.calls;
      answer.ad = ad;
      answer.hasAD = hasAD;
      answer.isPadNeed = isPadNeed;
    });
    servertest::waitUntilTransportIdle(*transport);
    return answer;
  }

  void setHour(int day, int hour) { adverttest::setHour(harness.environment().clock(), day, hour); }

  // Restarts: the manager goes (its pending writes end with it) and a new
  // one reads the stored queue from a fresh store.
  std::shared_ptr<ADManager> restart() {
    manager.reset();
    foundation::UserDefaults::resetStandardUserDefaults();
    manager = makeManager();
    return manager;
  }

  peers::RestPeer adverts;
  std::shared_ptr<ADManager> manager;
};

TEST_F(ADManagerTest, FetchReadsEveryAdvertKeyAndAsksByPlace) {
  adverts.script(kAdvertPath, peers::RestReply(200, advertReply("23", 1, 3, 2)));
  Answer answer = fetch("23", false);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.hasAD);
  EXPECT_TRUE(answer.isPadNeed);
  const ADObj& ad = *answer.ad;
  EXPECT_EQ(ad.placeId, "23");
  EXPECT_EQ(ad.contentId, "c23");
  EXPECT_EQ(ad.goToType, 3);
  EXPECT_EQ(ad.goToIdOrURL, "http://pages.test/23");
  EXPECT_EQ(ad.goToName, "活动");
  EXPECT_EQ(ad.goToDes, "d");
  EXPECT_EQ(ad.picNormal, "n.png");
  EXPECT_EQ(ad.pic4S, "4.png");
  EXPECT_EQ(ad.pic5S, "5.png");
  EXPECT_EQ(ad.picPad, "p.png");
  EXPECT_EQ(ad.pic6, "6.png");
  EXPECT_EQ(ad.pic6P, "6p.png");
  EXPECT_EQ(ad.showFrequence, 2);
  auto asked = adverts.requestsTo(kAdvertPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].target, std::string(kAdvertPath) + "?adplace_id=23");
  EXPECT_TRUE(manager->adQueue().empty()) << "not saved when not asked";
}

// Each case queues a showable advert of place 23 and then answers a second fetch without an
// advert. A negative type for place 23 stops the queued one from showing, while a refusal for
// place 5, a body that is no JSON and an empty object leave it alone.
TEST_F(ADManagerTest, ANoAdvertReplyIsStoredSoAWithdrawnAdvertStopsShowing) {
  struct Case {
    const char* what;
    std::string body;
    bool launchAdvertShows;  // what the place check says of the queued advert afterwards
  } cases[] = {
      {"negative type", advertReply("23", 1, -1, 1), false},
      {"flag 0, negative type", advertReply("23", 0, -1, 1), false},
      {"flag 0 of another place", advertReply("5", 0, -1, 1), true},
      {"not JSON", "<html>", true},
      {"empty object", "{}", true},
  };
  for (const Case& c : cases) {
    adverts.script(kAdvertPath, peers::RestReply(200, advertReply("23", 1, 2, 0)));
    ASSERT_TRUE(fetch("23", true).hasAD);
    adverts.script(kAdvertPath, peers::RestReply(200, c.body));
    Answer answer = fetch("23", true);
    EXPECT_EQ(answer.calls, 1) << c.what;
    EXPECT_FALSE(answer.hasAD) << c.what;
    EXPECT_EQ(answer.ad, nullptr) << c.what;
    EXPECT_FALSE(answer.isPadNeed) << c.what;
    // The check is false for null as well as for a negative type, so it asks just whether place 23
    // still has something to show.
    EXPECT_EQ(ADManager::thisPlaceNowNeedDislayWithADObj(manager->getADObjWithPlaceIdFromLocal("23")),
              c.launchAdvertShows)
        << c.what;
  }
  // A reply that is no advert record at all stores nothing.
  const auto again = restart();
  for (const auto& ad : again->adQueue()) EXPECT_FALSE(ad->placeId.empty());
}

// A status of 500 leaves the callback uncalled, unlike a 200 with an unreadable body, which calls
// it once without an advert.
TEST_F(ADManagerTest, TransportFailureCallsNothing) {
  adverts.script(kAdvertPath, peers::RestReply(500, "{}"));
  EXPECT_EQ(fetch("5", true).calls, 0);
  EXPECT_TRUE(manager->adQueue().empty());
}

TEST_F(ADManagerTest, QueueKeepsOneAdvertPerPlaceAcrossARestart) {
  // Place 23 comes twice, with frequency 3 and then 2, so the 2 read after the restart shows which
  // of them was kept.
  for (const auto& [place, freq] : std::vector<std::pair<std::string, int>>{{"23", 3}, {"7", 1}, {"23", 2}}) {
    adverts.script(kAdvertPath, peers::RestReply(200, advertReply(place, 1, 2, freq)));
    ASSERT_TRUE(fetch(place, true).hasAD);
  }
  // The newer advert of place 23 replaced the older one and moved to the end.
  ASSERT_EQ(manager->adQueue().size(), 2u);
  EXPECT_EQ(manager->adQueue()[0]->placeId, "7");
  EXPECT_EQ(manager->adQueue()[1]->placeId, "23");

  auto again = restart();
  ASSERT_EQ(again->adQueue().size(), 2u);
  auto launch = again->getADObjWithPlaceIdFromLocal("23");
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(launch->showFrequence, 2) << "the display frequency survives the restart";
  EXPECT_EQ(again->getADObjWithPlaceIdFromLocal("7")->showFrequence, 1);
  EXPECT_EQ(again->getADObjWithPlaceIdFromLocal("8"), nullptr);
}

TEST_F(ADManagerTest, AManagerThatGoesHasStoredItsQueue) {
  adverts.script(kAdvertPath, peers::RestReply(200, advertReply("23", 1, 2, 0)));
  ASSERT_TRUE(fetch("23", true).hasAD);
  manager.reset();
  // Read straight from the store by key: the manager is gone and cannot answer from memory.
  EXPECT_EQ(UserDataBasic::readObjectArrayForKey<ADObj>(ADManager::kADQueueKey).size(), 1u);
}

TEST_F(ADManagerTest, PlaceCheck) {
  auto ad = std::make_shared<ADObj>();
  EXPECT_FALSE(ADManager::thisPlaceNowNeedDislayWithADObj(nullptr));
  EXPECT_TRUE(ADManager::thisPlaceNowNeedDislayWithADObj(ad));
  ad->goToType = -1;
  EXPECT_FALSE(ADManager::thisPlaceNowNeedDislayWithADObj(ad));
  ad->goToType = 2;
  uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::Pad);
  EXPECT_FALSE(ADManager::thisPlaceNowNeedDislayWithADObj(ad)) << "a tablet shows only adverts meant for it";
  ad->isPadNeed = true;
  EXPECT_TRUE(ADManager::thisPlaceNowNeedDislayWithADObj(ad));
}

// setHour() sets half past the hour, so the differences are whole hours. Code 1 needs one hour and
// code 2 three: 10 to 12 is refused, 10 to 13 passes. Code 9 gives the same answers as code 2
// across midnight, where 22 to 0 is two hours and 22 to 1 is three. Under code 3 a showing at 5
// still blocks 18 and 19 hours later, and no longer 23 hours later.
TEST_F(ADManagerTest, FrequencyCodesCountWholeHoursBetweenShowings) {
  struct Case {
    const char* what;
    int code;
    int shownDay, shownHour;
    int checkDay, checkHour;
    bool shows;
  } cases[] = {
      {"code 2, two hours later", 2, 1, 10, 1, 12, false},
      {"code 2, three hours later", 2, 1, 10, 1, 13, true},
      {"code 2, next day earlier hour", 2, 1, 10, 2, 9, true},
      {"code 3, same day later", 3, 1, 5, 1, 23, false},
      {"code 3, next day before 5", 3, 1, 5, 2, 4, true},
      {"code 3, next day at 0", 3, 1, 5, 2, 0, false},
      {"code 1, same hour", 1, 1, 10, 1, 10, false},
      {"code 1, next hour", 1, 1, 10, 1, 11, true},
      {"code 1, shown in hour 0", 1, 1, 0, 1, 0, false},
      {"unknown code 9, two hours", 9, 1, 22, 2, 0, false},
      {"unknown code 9, three hours", 9, 1, 22, 2, 1, true},
      {"code 0, same hour", 0, 1, 10, 1, 10, true},
  };
  for (const Case& c : cases) {
    ADObj ad;
    ad.placeId = "23";
    ad.showFrequence = c.code;
    // Drops the showing left by the previous case, as all of them use place 23 and so the same
    // key.
    UserDataBasic::removeObjectForkey("ADLocalPrefix_23");
    setHour(c.checkDay, c.checkHour);
    // Asked at the hour of the later check but before a showing is recorded, so a refusal below
    // can come from the record alone.
    EXPECT_TRUE(ADManager::todayThisPlaceNowNeedDislayWithADObj(ad)) << c.what << ": never shown";
    setHour(c.shownDay, c.shownHour);
    ADManager::todayThisPlaceHasDislayWithADObj(ad);
    setHour(c.checkDay, c.checkHour);
    EXPECT_EQ(ADManager::todayThisPlaceNowNeedDislayWithADObj(ad), c.shows) << c.what;
  }
}

TEST_F(ADManagerTest, ShowingsAreKeptPerPlace) {
  ADObj launch;
  launch.placeId = "23";
  launch.showFrequence = 3;
  ADObj banner = launch;
  banner.placeId = "7";
  setHour(1, 8);
  ADManager::todayThisPlaceHasDislayWithADObj(launch);
  EXPECT_FALSE(ADManager::todayThisPlaceNowNeedDislayWithADObj(launch));
  EXPECT_TRUE(ADManager::todayThisPlaceNowNeedDislayWithADObj(banner));
  EXPECT_FALSE(UserDataBasic::getObjectForKey("ADLocalPrefix_23").isNull());
}

TEST_F(ADManagerTest, ClickReportGoesToTheClickEndpoint) {
  ADObj ad;
  // The id must be escaped, or it would break off at its ampersand. The click address already has
  // a query, so ad_id is joined to it with an ampersand and not a question mark.
  ad.contentId = "c 9&x";
  manager->addStatiusWhenADClickedWithObj(ad);
  servertest::waitUntilTransportIdle(*transport);
  auto clicks = adverts.requestsTo(kClickPath);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].target, std::string(kClickPath) + "?app=1&ad_id=c%209%26x");
}

}  // namespace
