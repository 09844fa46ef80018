#pragma once
// Every local peer the app talks to on its main road, started in this
// process on free ports of 127.0.0.1: the application server with the
// road's data, the messaging server and its REST peer (which logs the
// accounts' messaging names in), nginx with its RTMP module (where lives
// are published and played), the object store for uploads and the picture
// server for heads and covers, the gift shop on the application server
// ("Live"/"giftList" and "Live"/"gifts"), and the service's administrator
// logged in at the messaging server (who tells a room its live is over).
// environment() is what an app process needs to reach them instead of its
// built-in servers.
//
// Thread safety: start/stop and the environment from the owner's thread;
// the data's readers from any thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/Src/live/room/GiftShop.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tools/demo/road/RoadServerData.h"
#include "tools/demo/road/RoomAdministrator.h"

namespace road {

using Environment = std::vector<std::pair<std::string, std::string>>;

class RoadPeers {
 public:
  // The picture heads and covers show.
  static constexpr const char* kPicture = "photo.jpg";
  // The gift the shop sells, its price, and what each account may spend.
  static constexpr const char* kGiftName = "玫瑰";
  static constexpr std::int64_t kGiftPrice = 10;
  static constexpr std::int64_t kStartBalance = 100;

  // `folder`: the administrator's messaging files go below it.
  RoadPeers(std::vector<RoadAccount> accounts, std::string folder);
  ~RoadPeers();
  RoadPeers(const RoadPeers&) = delete;
  RoadPeers& operator=(const RoadPeers&) = delete;

  // Starts every peer; false (with `error` set) when one cannot start.
  bool start(std::string& error);
  void stop();

  // Variables that point an app process at these peers.
  Environment environment() const;
  // One line per peer: what listens where.
  std::vector<std::string> describe() const;

  RoadServerData& data() { return *data_; }
  peers::AppServer& appServer() { return appServer_; }
  msgserver::MsgServer& msgServer() { return msgServer_; }
  peers::RtmpServer& rtmpServer() { return rtmpServer_; }

 private:
  std::vector<RoadAccount> accounts_;
  std::string folder_;
  peers::AppServer appServer_;
  msgserver::MsgServer msgServer_;
  peers::RestPeer restPeer_;
  peers::RtmpServer rtmpServer_;
  peers::ObjectStore objectStore_;
  peers::PictureServer pictures_;
  std::unique_ptr<RoomAdministrator> administrator_;
  std::unique_ptr<RoadServerData> data_;
  std::unique_ptr<roomtest::GiftShop> giftShop_;
};

}  // namespace road
