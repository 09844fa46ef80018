// The viewer's room over the app's own screens: its back swipe is what the
// room says, whatever screen it opened over.
#include "Src/account/navigation/RootStack.h"
#include "Src/account/settings/FeedbackViewController.h"
#include "Src/account/settings/SettingVC.h"
#include "Src/core/goToVC.h"
#include "Src/live/screens/PlayLiveVC.h"
#include "tests/Src/app/HomeTestSupport.h"
#include "tests/Src/app/ViewerRoomSupport.h"

namespace apptest {
namespace {

constexpr const char* kHostUid = "9";

class RoomBackSwipeTest : public HomeTest {
 protected:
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
  registerViewerRoom(server);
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
