/*
 * Starts and wires together the local servers that the apps talk to, and tells the apps where to
 * find them through environment variables. start() loads a world of travellers and lives,
 * registers its accounts with the servers, and connects events such as a gift or a ban to an
 * administrator that tells the chat rooms. Servers whose address or accounts others need come up
 * first, and the application server comes last, when its handlers are in place. stop() also serves
 * a start that failed halfway. environment() and describe() read the servers' ports, so they are
 * useful only after start().
 */
#include "tools/demo/road/RoadPeers.h"

#include "Src/account/social/SocialPlatformSettings.h"
#include "Src/account/webpage/WebBridgeSettings.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/UploadSettings.h"
#include "Src/core/WebSiteSettings.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/media/UploadImageSettings.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Text.h"
#include "platform/services/store/StoreKit.h"

namespace road {

// The servers take the same default keys, bucket and ids that the app's settings classes hold, so
// both sides agree without passing them through the environment.
RoadPeers::RoadPeers(std::string folder, std::string worldFolder, std::string pictureFolder)
    : folder_(std::move(folder)),
      worldFolder_(std::move(worldFolder)),
      pictureFolder_(std::move(pictureFolder)),
      appServer_({ServerAPISettings::kDefaultRequestSignPhrase, ServerAPISettings::kDefaultReplySignPhrase}),
      objectStore_(UploadSettings::kDefaultBucket, UploadSettings::kDefaultFormPasscode),
      platforms_({SocialPlatformSettings::kDefaultWeChatAppId, SocialPlatformSettings::kDefaultWeChatAppSecret,
                  SocialPlatformSettings::kDefaultQQAppId}) {}

// Runs stop() even when the owner has already called it, so stop() must bear being called twice.
RoadPeers::~RoadPeers() { stop(); }

// On failure returns false with the reason in error. Servers already started are left running for
// stop() to end.
bool RoadPeers::start(std::string& error) {
  // The comma expression assigns the message and then yields false as the result; the same form is
  // used in the failures below.
  if (!pictures_.start()) return error = "the picture server cannot listen", false;
  // The world is given the picture server's origin, so that server has to be listening before the
  // load. The load and the adding of pictures fill in error themselves.
  world_ = peers::LocalWorld::load(worldFolder_, pictures_.origin(),
                                   services::StoreSimulation::kDefaultReceiptKey, error);
  if (!world_ || !world_->addPicturesTo(pictures_, pictureFolder_, error)) return false;
  // The folder must exist before the certificate is written into it. The apps get this file's path
  // from environment() as an extra authority, which lets them accept the local HTTPS servers.
  if (!foundation::FileManager::createDirectoryAtPath(folder_) || !certificate_.writeCertificate(authorityFile())) {
    return error = "cannot write the page server's certificate in " + folder_, false;
  }
  if (!pages_.startHttps(certificate_.certificate(), certificate_.key())) {
    return error = "the page server cannot listen", false;
  }
  world_->addPagesTo(pages_);
  // Uses the page server's certificate too, so one authority file covers both servers.
  if (!platforms_.startHttps(certificate_.certificate(), certificate_.key())) {
    return error = "the social platforms' web APIs cannot listen", false;
  }
  for (const peers::PlatformAccount& account : world_->platformAccounts()) platforms_.addAccount(account);
  // The platforms' origin is known only once they listen, so it is handed over after their start;
  // the same goes for the page origin below.
  world_->setPlatformWebAPI({platforms_.origin(), authorityFile(), SocialPlatformSettings::kDefaultQQAppId});
  world_->setPageOrigin(pageOrigin());
  // Each traveller needs an account at the REST peer, because the messaging server asks that peer
  // whether a login's token is valid.
  for (const peers::WorldTraveller& traveller : world_->travellers()) {
    restPeer_.addUser(traveller.messagingName, traveller.messagingPassword);
  }
  // The administrator's password is made anew for every run.
  const std::string administratorPassword = foundation::Digest::md5(
      std::to_string(foundation::SecureRandom::uint32()) + "-" + std::to_string(foundation::SecureRandom::uint32()));
  // The one name is used for the REST account and for the administrator's own login below, which
  // must match.
  const std::string administratorName = LiveSessionSettings::fromEnvironment().administratorName;
  restPeer_.addUser(administratorName, administratorPassword);
  // One device per account at a time, as the service's server has it.
  msgServer_.setOneLoginPerUser(true);
  // The check calls the REST peer directly in this process, and it is set before the messaging
  // server starts so that no login can come before it.
  msgServer_.setTokenCheck(
      [this](const std::string& user, const std::string& token) { return restPeer_.tokenValid(user, token); });
  if (!msgServer_.start()) return error = "the messaging server cannot listen", false;
  if (!restPeer_.start()) return error = "the REST peer cannot listen", false;
  if (!rtmpServer_.start()) return error = "nginx with the RTMP module does not start", false;
  if (!objectStore_.start()) return error = "the object store cannot listen", false;
  // The product's agreement pages lie on its bucket, where its pictures are stored.
  for (const auto& [path, body] : world_->bucketPages()) objectStore_.putObject(path.substr(1), body);
  // The administrator logs in with the account added above and needs both the messaging server and
  // the REST peer, so it starts after them.
  administrator_ = std::make_unique<RoomAdministrator>(administratorName, administratorPassword, folder_ + "/admin");
  if (!administrator_->start("127.0.0.1", msgServer_.port(), "127.0.0.1:" + std::to_string(restPeer_.port()), error)) {
    return false;
  }
  world_->install(appServer_);
  // The callbacks let the live's data create its chat room and have the administrator announce the
  // end and the viewer count. They use administrator_ when called, so it must exist before the
  // application server takes requests. The last arguments say where streams go, which needs the
  // RTMP server's port.
  data_ = std::make_unique<RoadServerData>(
      *world_, [this](const std::string& room, const std::string& owner) { msgServer_.createChatroom(room, owner); },
      [this](const std::string& room, const std::string& hostId, int viewers) {
        administrator_->sendLiveOver(room, hostId, viewers);
      },
      [this](const std::string& room, const std::string& hostId, int viewers) {
        administrator_->sendViewerCount(room, hostId, viewers);
      },
      "127.0.0.1:" + std::to_string(rtmpServer_.port()), peers::RtmpServer::kApplication);
  data_->install(appServer_);
  // Called for a sale in the world. The gift is announced first, then the host's new total
  // mileage, not just the price of this gift.
  world_->setSaleListener([this](const std::string& hostId, const std::string& giverId, const std::string& giverName,
                                 const foundation::Value& detail) {
    // Every member of the room sees the gift, its giver as well.
    const std::string room = data_->runningRoomOf(hostId);
    // A host without a running live has no room to tell, so the sale is not announced.
    if (room.empty()) return;
    const RoomAdministrator::Giver giver{giverId, giverName, world_->userDic(giverId)["head_pic"].stringValue()};
    administrator_->announceGift(room, giver, detail);
    administrator_->sendLiverIncome(room, hostId, world_->mileage(hostId));
  });
  world_->setBanListener(
      [this](const std::string& hostId, const std::string& uid, const std::string& name, bool mayTalk) {
        // As with a sale, nothing is sent when the host has no running room.
        const std::string room = data_->runningRoomOf(hostId);
        if (!room.empty()) administrator_->sendTalkBan(room, hostId, uid, name, mayTalk);
      });
  // The seeded lives get their streams before the application server starts, so its first answers
  // can already list them.
  startSeededBroadcasts();
  if (!appServer_.start()) return error = "the application server cannot listen", false;
  return true;
}

std::string RoadPeers::pageOrigin() const { return "https://127.0.0.1:" + std::to_string(pages_.port()); }

// Starts one real stream for each host whom the world describes as already live. All sessions
// share one read-only video configuration.
void RoadPeers::startSeededBroadcasts() {
  av::VideoCaptureConfiguration capture;
  capture.videoFrameRate = kSeededFramesPerSecond;
  av::VideoStreamingConfiguration video;
  video.width = kSeededVideoWidth;
  video.height = kSeededVideoHeight;
  video.expectedSourceVideoFrameRate = kSeededFramesPerSecond;
  video.videoMaxKeyframeInterval = kSeededKeyFrameInterval;
  video.averageVideoBitRate = kSeededBitRate;
  const auto videoConfiguration = std::make_shared<const av::VideoStreamingConfiguration>(video);
  for (const std::string& hostId : world_->runningHosts()) {
    const foundation::Value stream = data_->addSeededStream(hostId);
    // Without a stream description there is nothing to publish to, so this host is passed over and
    // the others go on.
    if (!stream.isDictionary()) continue;
    auto session = av::makeRtmpStreamingSession(
        capture, av::AudioCaptureConfiguration::defaultConfiguration(), videoConfiguration,
        av::AudioStreamingConfiguration::defaultConfiguration(), av::LiveStream::streamWithJSON(stream),
        av::VideoOrientation::Portrait);
    session->startWithCompleted(nullptr);
    // Kept here because stop() has to destroy each session.
    seededBroadcasts_.push_back(std::move(session));
  }
}

// The one place that forms this path, so the file that is written and the one the apps are told of
// stay the same.
std::string RoadPeers::authorityFile() const { return folder_ + "/" + kAuthorityFileName; }

// The broadcasts end while the RTMP server still runs, and the application server stops before the
// administrator its handlers call. The administrator in turn stops before the messaging servers it
// is connected to. Clearing the list keeps a second call from destroying a session twice.
void RoadPeers::stop() {
  for (const auto& session : seededBroadcasts_) session->destroy();
  seededBroadcasts_.clear();
  appServer_.stop();
  pages_.stop();
  platforms_.stop();
  if (administrator_) administrator_->stop();
  pictures_.stop();
  objectStore_.stop();
  rtmpServer_.stop();
  restPeer_.stop();
  msgServer_.stop();
}

// Empty until the world is loaded, which gives an app a catalogue without products.
std::vector<services::SKProduct> RoadPeers::storeCatalogue() const {
  std::vector<services::SKProduct> products;
  if (!world_) return products;
  for (const auto& [product, price] : world_->storeProducts()) products.push_back({product, price});
  return products;
}

Environment RoadPeers::environment() const {
  const std::string origin = "http://127.0.0.1:" + std::to_string(appServer_.port());
  // Some values need a closing slash and others are bare origins, as each variable's reader joins
  // its paths differently; keep them as they are when adding one. The adverts and text messages
  // share the application server's origin, so their values differ only in the path.
  return {
      {ServerAPISettings::kBaseURLVariable, appServer_.baseURL()},
      {ServerAPISettings::kAdvertURLVariable, origin + "/ad/show"},
      {ServerAPISettings::kAdvertClickURLVariable, origin + "/ad/click"},
      {LiveSessionSettings::kChatServerVariable, "127.0.0.1:" + std::to_string(msgServer_.port())},
      {LiveSessionSettings::kRestServerVariable, restPeer_.baseUrl()},
      {UploadSettings::kFormAPIVariable, objectStore_.origin() + "/"},
      // Uploaded pictures are addressed where the object store serves them back.
      {UploadImageSettings::kStorageBaseURLVariable, objectStore_.origin()},
      // The page server stands for the product's web site.
      {WebSiteSettings::kProductSiteVariable, pageOrigin() + "/"},
      {peers::LocalWorld::kTextMessagesVariable, origin + peers::LocalWorld::kTextMessagesPath},
      {ServerAPISettings::kExtraCaFileVariable, authorityFile()},
      {WebBridgeSettings::kAllowedHostsVariable, "127.0.0.1"},
      {services::StoreSimulation::kCatalogueVariable, services::StoreSimulation::catalogueText(storeCatalogue())},
      {SocialPlatformSettings::kWeChatAPIOriginVariable, platforms_.origin()},
      {SocialPlatformSettings::kQQAPIOriginVariable, platforms_.origin()},
      {SocialPlatformSettings::kWeiboAPIOriginVariable, platforms_.origin()},
      {peers::PlatformWebPeer::kPhoneAuthorizeVariable,
       platforms_.origin() + peers::PlatformWebPeer::kPhoneAuthorizePath + "?openid=" + phoneWeChatAccount()},
  };
}

// Picks the first WeChat account in the world's order as the one signed in on the phone. With no
// such account the id is empty and the authorize address ends in "openid=".
std::string RoadPeers::phoneWeChatAccount() const {
  if (!world_) return std::string();
  for (const peers::PlatformAccount& account : world_->platformAccounts()) {
    if (account.platform == peers::PlatformWebPeer::kWeChat) return account.userId;
  }
  return std::string();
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
      "page server         " + pageOrigin(),
      "platform web APIs   " + platforms_.origin(),
  };
}

}  // namespace road
