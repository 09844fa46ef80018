// A push that routes to a room closes whatever lies over the room; a tap on
// its way into a list it closed reaches nothing.
#include "Src/account/people/RichGuysDetailVC.h"
#include "Src/core/PushManager.h"
#include "Src/core/goToVC.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/Src/app/ViewerRoomSupport.h"

namespace apptest {
namespace {

constexpr const char* kHostUid = "1004";
constexpr int kContributors = 10;

peers::AppReply contributors() {
  Value list = Value::makeArray();
  for (int i = 0; i < kContributors; ++i) {
    Value giver = Value::makeDictionary();
    giver.setObject(std::to_string(200 + i), "id");
    giver.setObject("giver" + std::to_string(i), "username");
    giver.setObject(std::to_string(5000 - i), "contribution");
    list.addObject(giver);
  }
  Value payload = Value::makeDictionary();
  payload.setObject(list, "list");
  payload.setObject("x", "last_id");
  payload.setObject(0, "have_next");
  return peers::AppReply::envelope(1, "", payload);
}

class PushOverListTest : public HomeTest {
 protected:
  // The host's contributors, opened from the host's room.
  std::shared_ptr<RichGuysDetailVC> openContributorsOverRoom() {
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(kHostUid, nullptr);
    harness.advance(1);
    server.script("Live", "incomeList", contributors());
    goToVC::sharedInstance()->goToRichGuysVCWithUid(kHostUid);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    servertest::waitFor([&] { return !server.requestsTo("Live", "incomeList").empty(); });
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
    return std::dynamic_pointer_cast<RichGuysDetailVC>(delegate->rootNav->topViewController());
  }

  // The user opens a push to the host's room from the background.
  static void openPushToTheRoom() {
    Value payload = Value::makeDictionary();
    payload.setObject(3, "goToType");
    payload.setObject(1004, "goToIdOrURL");
    auto& app = uikit::UIApplication::sharedApplication();
    app.enterBackground();
    app.receiveRemoteNotification(payload);
    app.enterForeground();
  }
};

// Regression: the finger was down on a contributor's row when the push
// routed, closing the list over the room; the finger's lift then called the
// freed list's table and the app ended.
TEST_F(PushOverListTest, ATapOnTheContributorsThatAPushClosesReachesNothing) {
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  registerViewerRoom(server, kHostUid);
  harness.advance(AppDelegate::kDeferredStartDelay);
  std::weak_ptr<RichGuysDetailVC> list = openContributorsOverRoom();
  ASSERT_FALSE(list.expired());
  const uikit::UIViewPtr row = list.lock()->myTableView->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(row, nullptr);

  openPushToTheRoom();
  // The finger goes down before the push routes and lifts after.
  harness.advance(PushManager::kRouteDelay - uikit::kTouchSampleSeconds / 2);
  EXPECT_TRUE(uikit::TouchDriver::tap(row));
  harness.advance(1);

  EXPECT_TRUE(list.expired());
  const auto room = std::dynamic_pointer_cast<PlayLiveVC>(delegate->rootNav->topViewController());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, kHostUid);
  room->destory();
}

}  // namespace
}  // namespace apptest
