#pragma once
// Every local peer the app talks to on its main road, started in this
// process on free ports of 127.0.0.1: the application server answering from
// the local world (LocalWorld: travellers, lists, people, money, pages) with
// the road's broadcasting lives on top (RoadServerData), the messaging
// server and its REST peer (which logs every traveller's messaging name
// in), nginx with its RTMP module (where lives are published and played),
// the object store for uploads, the picture server with the world's
// pictures, an HTTPS page server with the world's pages (its certificate
// made for the run and handed to the app as an extra authority, its host
// allowed the pages' script bridge), the social platforms' web APIs over
// HTTPS with the same certificate (knowing the platform accounts of the
// world's travellers, the phone's WeChat app holding the WeChat
// traveller's), a publisher for each running live of
// the world's data (the stand-in camera's pictures, so its viewers watch
// real video), and the service's administrator logged in at the messaging
// server (who tells a room its live is over, how many watch it, the
// mileage its host has after each gift, and whom its host banned from
// talking or let talk again). The messaging server lets an account log in
// on one device at a time: a log-in elsewhere ends the earlier one.
// environment() is what an app process needs to reach them instead of its
// built-in servers.
//
// Thread safety: start/stop and the environment from the owner's thread;
// the data's readers from any thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/store/StoreKit.h"
#include "platform/av/StreamingSession.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/peers/social/PlatformWebPeer.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/peers/world/LocalWorld.h"
#include "tools/demo/road/RoadServerData.h"
#include "tools/demo/road/RoomAdministrator.h"

namespace road {

using Environment = std::vector<std::pair<std::string, std::string>>;

class RoadPeers {
 public:
  // A gift of the world's shop and its price (gifts.json).
  static constexpr const char* kGiftName = "玫瑰";
  static constexpr std::int64_t kGiftPrice = 10;

  // `folder`: the administrator's messaging files go below it. The world
  // is read from `worldFolder` with its pictures in `pictureFolder`.
  explicit RoadPeers(std::string folder, std::string worldFolder = peers::LocalWorld::defaultFolder(),
                     std::string pictureFolder = peers::LocalWorld::defaultPictureFolder());
  ~RoadPeers();
  RoadPeers(const RoadPeers&) = delete;
  RoadPeers& operator=(const RoadPeers&) = delete;

  // The seeded running lives' own streams: small pictures of the stand-in
  // camera, enough for a viewer to watch while costing little to make.
  static constexpr int kSeededVideoWidth = 180;
  static constexpr int kSeededVideoHeight = 320;
  static constexpr int kSeededFramesPerSecond = 10;
  static constexpr int kSeededKeyFrameInterval = 10;  // frames
  static constexpr int kSeededBitRate = 300000;       // bit/s

  // Starts every peer; false (with `error` set) when one cannot start.
  bool start(std::string& error);
  void stop();

  // The page server's certificate, trusted by the app as an extra authority.
  static constexpr const char* kAuthorityFileName = "world-pages-ca.pem";
  std::string authorityFile() const;

  // The page server's "https://127.0.0.1:PORT", once started.
  std::string pageOrigin() const;

  // Variables that point an app process at these peers, and give its store
  // the world's offers.
  Environment environment() const;
  // One line per peer: what listens where.
  std::vector<std::string> describe() const;

  // Valid once started.
  RoadServerData& data() { return *data_; }
  peers::LocalWorld& world() { return *world_; }
  peers::AppServer& appServer() { return appServer_; }
  msgserver::MsgServer& msgServer() { return msgServer_; }
  peers::RtmpServer& rtmpServer() { return rtmpServer_; }
  peers::PlatformWebPeer& platforms() { return platforms_; }
  peers::WebPageServer& pageServer() { return pages_; }

 private:
  std::vector<services::SKProduct> storeCatalogue() const;
  // The open id of the WeChat account the phone's WeChat app holds: the
  // world's WeChat traveller's.
  std::string phoneWeChatAccount() const;
  // Publishes a stream for every running live of the world's data.
  void startSeededBroadcasts();

  std::string folder_;
  std::string worldFolder_;
  std::string pictureFolder_;
  peers::AppServer appServer_;
  msgserver::MsgServer msgServer_;
  peers::RestPeer restPeer_;
  peers::RtmpServer rtmpServer_;
  peers::ObjectStore objectStore_;
  peers::PictureServer pictures_;
  peers::TestCertificate certificate_;
  peers::WebPageServer pages_;
  peers::PlatformWebPeer platforms_;
  std::unique_ptr<RoomAdministrator> administrator_;
  std::unique_ptr<peers::LocalWorld> world_;
  std::unique_ptr<RoadServerData> data_;
  // One publisher per seeded running live of the world.
  std::vector<std::shared_ptr<av::StreamingSession>> seededBroadcasts_;
};

}  // namespace road
