#include "tools/demo/road/RoadPeers.h"

#include "Src/account/webpage/WebBridgeSettings.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/UploadSettings.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Text.h"
#include "platform/services/store/StoreKit.h"

namespace road {

RoadPeers::RoadPeers(std::string folder, std::string worldFolder, std::string pictureFolder)
    : folder_(std::move(folder)),
      worldFolder_(std::move(worldFolder)),
      pictureFolder_(std::move(pictureFolder)),
      appServer_({ServerAPISettings::kDefaultRequestSignPhrase, ServerAPISettings::kDefaultReplySignPhrase}),
      objectStore_(UploadSettings::kDefaultBucket, UploadSettings::kDefaultFormPasscode) {}

RoadPeers::~RoadPeers() { stop(); }

bool RoadPeers::start(std::string& error) {
  if (!pictures_.start()) return error = "the picture server cannot listen", false;
  world_ = peers::LocalWorld::load(worldFolder_, pictures_.origin(),
                                   services::StoreSimulation::kDefaultReceiptKey, error);
  if (!world_ || !world_->addPicturesTo(pictures_, pictureFolder_, error)) return false;
  if (!foundation::FileManager::createDirectoryAtPath(folder_) || !certificate_.writeCertificate(authorityFile())) {
    return error = "cannot write the page server's certificate in " + folder_, false;
  }
  if (!pages_.startHttps(certificate_.certificate(), certificate_.key())) {
    return error = "the page server cannot listen", false;
  }
  world_->addPagesTo(pages_);
  world_->setPageOrigin("https://127.0.0.1:" + std::to_string(pages_.port()));
  for (const peers::WorldTraveller& traveller : world_->travellers()) {
    restPeer_.addUser(traveller.messagingName, traveller.messagingPassword);
  }
  // The administrator's password is made anew for every run.
  const std::string administratorPassword = foundation::Digest::md5(
      std::to_string(foundation::SecureRandom::uint32()) + "-" + std::to_string(foundation::SecureRandom::uint32()));
  const std::string administratorName = LiveSessionSettings::fromEnvironment().administratorName;
  restPeer_.addUser(administratorName, administratorPassword);
  msgServer_.setTokenCheck(
      [this](const std::string& user, const std::string& token) { return restPeer_.tokenValid(user, token); });
  if (!msgServer_.start()) return error = "the messaging server cannot listen", false;
  if (!restPeer_.start()) return error = "the REST peer cannot listen", false;
  if (!rtmpServer_.start()) return error = "nginx with the RTMP module does not start", false;
  if (!objectStore_.start()) return error = "the object store cannot listen", false;
  administrator_ = std::make_unique<RoomAdministrator>(administratorName, administratorPassword, folder_ + "/admin");
  if (!administrator_->start("127.0.0.1", msgServer_.port(), "127.0.0.1:" + std::to_string(restPeer_.port()), error)) {
    return false;
  }
  world_->install(appServer_);
  data_ = std::make_unique<RoadServerData>(
      *world_, [this](const std::string& room, const std::string& owner) { msgServer_.createChatroom(room, owner); },
      [this](const std::string& room, const std::string& hostId, int viewers) {
        administrator_->sendLiveOver(room, hostId, viewers);
      },
      "127.0.0.1:" + std::to_string(rtmpServer_.port()), peers::RtmpServer::kApplication);
  data_->install(appServer_);
  world_->setSaleListener([this](const std::string& hostId, const std::string& giverId, const std::string& giverName,
                                 const foundation::Value& detail) {
    for (const RunningLive& live : data_->lives()) {
      if (live.hostId == hostId) administrator_->announceGift(live.roomId, giverId, giverName, detail);
    }
  });
  if (!appServer_.start()) return error = "the application server cannot listen", false;
  return true;
}

std::string RoadPeers::authorityFile() const { return folder_ + "/" + kAuthorityFileName; }

void RoadPeers::stop() {
  appServer_.stop();
  pages_.stop();
  if (administrator_) administrator_->stop();
  pictures_.stop();
  objectStore_.stop();
  rtmpServer_.stop();
  restPeer_.stop();
  msgServer_.stop();
}

Environment RoadPeers::environment() const {
  const std::string origin = "http://127.0.0.1:" + std::to_string(appServer_.port());
  return {
      {ServerAPISettings::kBaseURLVariable, appServer_.baseURL()},
      {ServerAPISettings::kAdvertURLVariable, origin + "/ad/show"},
      {ServerAPISettings::kAdvertClickURLVariable, origin + "/ad/click"},
      {LiveSessionSettings::kChatServerVariable, "127.0.0.1:" + std::to_string(msgServer_.port())},
      {LiveSessionSettings::kRestServerVariable, restPeer_.baseUrl()},
      {UploadSettings::kFormAPIVariable, objectStore_.origin() + "/"},
      {peers::LocalWorld::kTextMessagesVariable, origin + peers::LocalWorld::kTextMessagesPath},
      {ServerAPISettings::kExtraCaFileVariable, authorityFile()},
      {WebBridgeSettings::kAllowedHostsVariable, "127.0.0.1"},
  };
}

std::vector<std::string> RoadPeers::describe() const {
  return {
      "application server  " + appServer_.baseURL(),
      "messaging server    127.0.0.1:" + std::to_string(msgServer_.port()),
      "REST peer           " + restPeer_.baseUrl(),
      "nginx RTMP          rtmp://127.0.0.1:" + std::to_string(rtmpServer_.port()) + "/" +
          peers::RtmpServer::kApplication,
      "object store        " + objectStore_.origin(),
      "picture server      " + pictures_.origin(),
      "page server         https://127.0.0.1:" + std::to_string(pages_.port()),
  };
}

}  // namespace road
