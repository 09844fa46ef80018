#pragma once
// The real viewer's room in the app's tests: its player a fake one, a
// host's room entered as the local application server answers it.

#include <memory>
#include <string>

#include "Src/live/screens/PlayLiveVC.h"
#include "Src/live/screens/ViewerScreens.h"
#include "tests/Src/live/streaming/MediaFakes.h"
#include "tests/peers/appserver/AppServer.h"

namespace apptest {

// Registers the room screen; every room entered is live, as the local
// application server answers the host asked for.
inline void registerViewerRoom(peers::AppServer& server) {
  PlayLiveSettings settings;
  settings.player.makePlayer = [](const std::string&, const av::PlayerOptions&) {
    return std::make_shared<mediatest::FakePlayer>();
  };
  travel::viewer::registerScreens(settings);
  server.setHandler("Live", "addViewer", [](const peers::AppRequest& request) {
    const std::string hostUid = request.param("live_uid");
    foundation::Value host = foundation::Value::makeDictionary();
    host.setObject(hostUid, "id");
    foundation::Value payload = foundation::Value::makeDictionary();
    payload.setObject(1, "is_live");
    payload.setObject("r" + hostUid, "room_id");
    payload.setObject(hostUid, "live_uid");
    payload.setObject("rtmp://127.0.0.1:1/live/none", "url");
    payload.setObject(host, "user");
    return peers::AppReply::envelope(1, "", payload);
  });
}

}  // namespace apptest
