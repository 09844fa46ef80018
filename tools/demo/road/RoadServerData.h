#pragma once
// The lives broadcasting on the main road, on top of the local world that
// answers every other action (accounts, log-in, lists, people, money).
// Installed on an AppServer after the world, it answers:
// - "Live"/"liveStatus": whether the caller's broadcast runs (it never does
//   at launch);
// - "Live"/"createLive": a new live of the caller (a traveller the world lets
//   broadcast) under its "title", in a chat room of its own on the messaging
//   server and with a publishing address on the local RTMP server;
//   "Live"/"closeLive" ends it and has the administrator tell the room it is
//   over, with the number of viewers it had; the reply holds that number and
//   the mileage the host's lives received in gifts;
// - "Live"/"addViewer": the live of the host "live_uid" with its play
//   address and whether its host banned the caller from talking in it
//   ("is_black"; the caller counts as one of its viewers), or "is_live" 0
//   when it is not broadcasting; "Live"/"quitLive": the caller no longer counts.
//   When the count changes the administrator tells the room;
// - "Live"/"praise": counts a heart the caller gave the live of the host
//   "live_uid" (refused when that live is not running).
// A live carries the mileage its host has ("income"), the country the host
// broadcasts from (the "country" code createLive was given, else the home
// country of the host's profile) and the server's time ("now"), as the
// world's own lives do. The world lists the
// running lives first in its live lists.
//
// Thread safety: every public member may be called from any thread; the
// handlers run on the server's threads. The world is asked with this
// object's lock held, never the other way round.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/world/LocalWorld.h"

namespace road {

struct RunningLive {
  std::string title;
  std::string roomId;
  std::string streamId;
  std::string hostId;
  std::string countryCode;  // where the host broadcasts from, as the app located it
  std::set<std::string> viewerIds;
  int praises = 0;  // hearts the viewers gave it
};

class RoadServerData {
 public:
  // Makes a chat room on the messaging server: (room id, owner's messaging name).
  using RoomMaker = std::function<void(const std::string& roomId, const std::string& owner)>;
  // Tells a live's chat room, as the administrator, that the live is over.
  using LiveEnder = std::function<void(const std::string& roomId, const std::string& hostId, int viewers)>;
  // Tells a live's chat room, as the administrator, how many watch it.
  using ViewerCounter = std::function<void(const std::string& roomId, const std::string& hostId, int viewers)>;
  // `rtmpHost`: "host:port" of the RTMP server, whose application `hub`
  // takes the streams.
  RoadServerData(peers::LocalWorld& world, RoomMaker makeRoom, LiveEnder endLive, ViewerCounter countViewers,
                 std::string rtmpHost, std::string hub);
  void install(peers::AppServer& server);

  // Gives the world's seeded running live of `hostId` a stream of its own:
  // its chat room is made and its viewers are answered its play address.
  // Answers the stream description its publisher needs (as createLive
  // answers a host).
  foundation::Value addSeededStream(const std::string& hostId);

  std::vector<RunningLive> lives() const;
  // The chat room of the live `hostId` broadcasts now, one begun on the
  // road or a seeded one with a stream; "" when none runs.
  std::string runningRoomOf(const std::string& hostId) const;
  // The running lives as the live lists show them to `viewerUid`, newest first.
  foundation::Value listedLives(const std::string& viewerUid) const;
  // Waits up to `limit` until the running live of `hostId` has had at
  // least `count` hearts; answers whether it has.
  bool waitForPraises(const std::string& hostId, int count, std::chrono::milliseconds limit) const;

 private:
  peers::AppReply liveStatus(const peers::AppRequest& request);
  peers::AppReply createLive(const peers::AppRequest& request);
  peers::AppReply closeLive(const peers::AppRequest& request);
  peers::AppReply addViewer(const peers::AppRequest& request);
  peers::AppReply quitLive(const peers::AppRequest& request);
  peers::AppReply praise(const peers::AppRequest& request);
  // Call with the lock held.
  // As `viewerUid` sees it (whether they follow its host); "" for the host.
  foundation::Value liveDicLocked(const RunningLive& live, bool forHost, const std::string& viewerUid) const;
  foundation::Value streamDic(const std::string& streamId) const;
  std::string playURL(const std::string& streamId) const;

  peers::LocalWorld& world_;
  const RoomMaker makeRoom_;
  const LiveEnder endLive_;
  const ViewerCounter countViewers_;
  const std::string rtmpHost_;
  const std::string hub_;
  mutable std::mutex mutex_;
  mutable std::condition_variable praised_;
  std::map<std::string, std::string> codes_;  // mobile -> code issued
  std::vector<RunningLive> lives_;
  std::map<std::string, std::string> seededStreams_;  // host id -> stream id of a seeded live
  std::set<std::string> authorised_;  // ids of the accounts that may broadcast
  int nextLive_ = 1;
};

}  // namespace road
