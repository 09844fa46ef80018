// The viewer's room over the app's own screens: its back swipe is what the
// room says, whatever screen it opened over.
#include "Src/account/navigation/RootStack.h"
#include "Src/account/settings/FeedbackViewController.h"
#include "Src/account/settings/SettingVC.h"
#include "Src/core/goToVC.h"
#include "Src/live/screens/PlayLiveVC.h"
#include "Src/live/screens/ViewerScreens.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/Src/live/streaming/MediaFakes.h"

namespace apptest {
namespace {

constexpr const char* kHostUid = "9";

class RoomBackSwipeTest : public HomeTest {
 protected:
  // The real viewer's room, its player a fake one, its entry answered.
  void registerRoom() {
    PlayLiveSettings settings;
    settings.player.makePlayer = [](const std::string&, const av::PlayerOptions&) {
      return std::make_shared<mediatest::FakePlayer>();
    };
    travel::viewer::registerScreens(settings);
    Value host = Value::makeDictionary();
    host.setObject(kHostUid, "id");
    server.setHandler("Live", "addViewer", [host](const peers::AppRequest&) {
      Value payload = Value::makeDictionary();
      payload.setObject(1, "is_live");
      payload.setObject("r9", "room_id");
      payload.setObject(kHostUid, "live_uid");
      payload.setObject("rtmp://127.0.0.1:1/live/none", "url");
      payload.setObject(host, "user");
      return peers::AppReply::envelope(1, "", payload);
    });
  }

  void settle() { harness.advance(1); }
};

// Over the home, settings and feedback alike the room refuses the swipe;
// once it has left, the swipe is what the screen beneath says (the home
// holds it too).
TEST_F(RoomBackSwipeTest, TheRoomRefusesTheBackSwipeWhateverLiesBeneath) {
  struct Case {
    const char* beneath;
    std::vector<const char*> opened;
  };
  const std::vector<Case> cases = {
      {"home", {}},
      {"settings", {SettingVC::kInterfaceFile}},
      {"feedback", {SettingVC::kInterfaceFile, FeedbackViewController::kInterfaceFile}},
  };
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  launchHome();
  registerRoom();
  const auto nav = delegate->rootNav;
  const auto swipe = nav->interactivePopGestureRecognizer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beneath);
    for (const char* screen : c.opened) ASSERT_NE(travel::rootstack::pushInterfaceFile(screen), nullptr);
    settle();
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(kHostUid, nullptr);
    settle();
    const auto room = std::dynamic_pointer_cast<PlayLiveVC>(nav->topViewController());
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(swipe->isEnabled());
    EXPECT_FALSE(nav->performInteractivePop());
    settle();
    EXPECT_EQ(nav->topViewController(), room);

    room->goBack();
    settle();
    EXPECT_NE(nav->topViewController(), room);
    EXPECT_EQ(swipe->isEnabled(), !c.opened.empty());
    nav->popToRootViewControllerAnimated(false);
    settle();
    room->destory();
  }
}

}  // namespace
}  // namespace apptest
