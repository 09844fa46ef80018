#pragma once
// The viewer's room tests' world: the room's parts (local messaging server,
// the viewer amy logged in with her engine account alice, one chat room
// whose host is bob, uid 9), the local application server with the gift
// shop and the room actions, and the viewer's room registered with the
// dispatcher over the glue's engine client. A test picks the player: the
// real one against the shared nginx, or a fake one it drives itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/goToVC.h"
#include "Src/live/screens/PlayLiveVC.h"
#include "Src/live/screens/ViewerScreens.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Src/live/streaming/LocalStreaming.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/Src/live/room/GiftShop.h"
#include "tests/Src/live/room/RoomAppServer.h"
#include "tests/Src/live/room/RoomEnvironment.h"
#include "tests/support/Wait.h"

namespace viewertest {

using roomtest::kHostUid;
using roomtest::kViewerUid;
using vqsdk::clienttest::kRoom;
using vqsdk::clienttest::TestClient;

inline constexpr int64_t kStartBalance = 100;
inline constexpr int64_t kViewerNum = 12;
// A little past a moment the clock is moved to.
inline constexpr double kStep = 0.01;

class ViewerRoomEnvironment : public ::testing::Test,
                              protected vqsdk::clienttest::ClientWorld,
                              protected livetest::LiveSessionWorld,
                              protected roomtest::RoomWorld {
 protected:
  ViewerRoomEnvironment()
      : LiveSessionWorld(static_cast<ClientWorld&>(*this)),
        RoomWorld(static_cast<ClientWorld&>(*this), static_cast<LiveSessionWorld&>(*this)) {}

  // One live on the application server: its host and chat room.
  struct Live {
    std::string roomId;
    std::string url;
    bool isLive = true;
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWorld::start());
    LiveSessionWorld::start();
    ASSERT_NO_FATAL_FAILURE(RoomWorld::start());
    appUser()->accesskey = "ak7";
    appServer = std::make_unique<roomtest::RoomAppServer>(kViewerUid);
    shop = std::make_unique<roomtest::GiftShop>(
        *appServer->server, std::vector<roomtest::ShopGift>{{"1", 0, "玫瑰", 10, true, ""}}, kStartBalance);
    appServer->server->setHandler("Live", "addViewer", [this](const peers::AppRequest& request) {
      return addViewerReply(request.param("live_uid"));
    });
    for (const char* action : {"quitLive", "praise", "qiniuReport", "liveError"}) {
      appServer->server->setHandler("Live", action,
                                    [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
    }
    settings.client = glueClient_;
    settings.player.presentAlert = alert.presenter();
  }

  void TearDown() override {
    for (const auto& screen : opened) screen->destory();
    opened.clear();
    environment_.resetSingleInstances();  // the app's API client goes before the server's transport
    appServer.reset();
    LiveSessionWorld::stop();
    ClientWorld::stop();
  }

  // The player of every room from now on is a fake one the test drives.
  void useFakePlayers() {
    settings.player.makePlayer = [this](const std::string& url, const av::PlayerOptions&) {
      auto player = std::make_shared<mediatest::FakePlayer>();
      player->address = url;
      fakePlayers.push_back(player);
      return player;
    };
  }

  std::shared_ptr<AppDelegate> app() const {
    return AppDelegate::current();
  }

  // Opens the room of `hostUid` through the dispatcher as a push would, and
  // waits until "addViewer" has been answered and the room set up.
  std::shared_ptr<PlayLiveVC> open(const std::string& hostUid = kHostUid,
                                   const std::shared_ptr<LiveObj>& outer = nullptr) {
    travel::viewer::registerScreens(settings);
    goToVC::sharedInstance()->goToWatchLiveWithLiverUid(hostUid, outer);
    auto room = std::dynamic_pointer_cast<PlayLiveVC>(app()->rootNav->topViewController());
    EXPECT_NE(room, nullptr);
    if (!room) return nullptr;
    opened.push_back(room);
    environment_.advance(uikit::UIViewController::kTransitionDuration + kStep);
    EXPECT_TRUE(supporttest::waitUntil([&] { return room->insideLiveObj != nullptr; }));
    return room;
  }

  // The entry of the live of `hostUid`; its host is followed by the viewer
  // with `followed`.
  peers::AppReply addViewerReply(const std::string& hostUid, bool followed = false) {
    const auto found = lives.find(hostUid);
    if (found == lives.end()) return peers::AppReply::envelope(0, "没有这个直播");
    foundation::Value host =
        roomtest::dictionary({{"id", hostUid}, {"username", "bo"}, {"is_focus", followed ? 1 : 0}});
    foundation::Value payload = roomtest::dictionary({{"is_live", found->second.isLive ? 1 : 0},
                                                      {"room_id", found->second.roomId},
                                                      {"live_uid", hostUid},
                                                      {"url", found->second.url},
                                                      {"viewer_num", kViewerNum},
                                                      {"now", 0},
                                                      {"user", host}});
    return peers::AppReply::envelope(1, "", payload);
  }

  size_t requestsTo(const char* action) const { return appServer->server->requestsTo("Live", action).size(); }

  std::unique_ptr<roomtest::RoomAppServer> appServer;
  std::unique_ptr<roomtest::GiftShop> shop;
  // The lives "addViewer" knows, by host uid.
  std::map<std::string, Live> lives{{kHostUid, {kRoom, "rtmp://127.0.0.1:1/live/none"}}};
  PlayLiveSettings settings;
  mediatest::ScriptedAlert alert;
  std::vector<std::shared_ptr<mediatest::FakePlayer>> fakePlayers;
  std::vector<std::shared_ptr<PlayLiveVC>> opened;
};

}  // namespace viewertest
