#pragma once
// The service's administrator account on the local messaging server: an
// engine client logged in under the administrator's name that sends room
// commands into a live's chat room, as the service's own tools do (the
// live is over, how many watch, the mileage its host has, who may not talk
// in it). Apps obey room commands only from this account.
//
// Thread safety: every public member may be called from any thread.

#include <memory>
#include <string>

#include "engine/client/VQClient.h"
#include "engine/client/VQMessage.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"

namespace road {

class RoomAdministrator {
 public:
  // `folder`: the engine's work folder and defaults file go below it.
  RoomAdministrator(std::string name, std::string password, std::string folder);
  ~RoomAdministrator();
  RoomAdministrator(const RoomAdministrator&) = delete;
  RoomAdministrator& operator=(const RoomAdministrator&) = delete;

  // Logs in at the messaging server at "host:port" and the REST server at
  // "host:port"; false (with `error` set) when it cannot.
  bool start(const std::string& chatServer, int chatPort, const std::string& restServer, std::string& error);
  void stop();

  // Joins the room and sends the live-over command for its host `hostUid`
  // with the number of people who watched; false when the room cannot be
  // joined. The send itself goes on in the engine.
  bool sendLiveOver(const std::string& roomId, const std::string& hostUid, int watched);
  // Joins the room and sends its host `hostUid`'s live the number of people
  // watching; false when the room cannot be joined.
  bool sendViewerCount(const std::string& roomId, const std::string& hostUid, long long viewers);
  // Joins the room and sends the mileage its host `hostUid` has received;
  // false when the room cannot be joined.
  bool sendLiverIncome(const std::string& roomId, const std::string& hostUid, long long mileage);
  // Joins the room and tells it that its host `hostUid` banned the viewer
  // `uid` (named `name`) from talking in it, or lifted the ban (`mayTalk`);
  // false when the room cannot be joined.
  bool sendTalkBan(const std::string& roomId, const std::string& hostUid, const std::string& uid,
                   const std::string& name, bool mayTalk);
  // The extension of that command.
  static foundation::Value talkBanExt(const std::string& hostUid, const std::string& uid, const std::string& name,
                                      bool mayTalk);
  // Who bought a gift, as a room message names its sender.
  struct Giver {
    std::string uid;
    std::string name;
    std::string headPicture;  // the URL of the giver's head picture
  };
  // Joins the room and announces there a gift `giver` bought, with the
  // signed `detail` the server answered the giver; false when the room
  // cannot be joined.
  bool announceGift(const std::string& roomId, const Giver& giver, const foundation::Value& detail);
  // The extension of a gift announcement: a gift message from `giver`,
  // shown, with `detail`.
  static foundation::Value giftExt(const Giver& giver, const foundation::Value& detail);

 private:
  const std::string name_;
  const std::string password_;
  const std::string folder_;
  std::shared_ptr<net::ManualReachabilitySource> network_;
  // The extension of the room command `type` about the live of `hostUid`
  // with the number `number`.
  static foundation::Value commandExt(const std::string& hostUid, int type, long long number);
  // Joins the room and sends the room command of extension `ext` into it.
  bool sendRoomCommand(const std::string& roomId, const foundation::Value& ext);
  // Joins the room and sends `message` into it.
  bool sendIntoRoom(const std::string& roomId, const std::shared_ptr<vqsdk::VQMessage>& message);

  std::shared_ptr<vqsdk::VQClient> client_;
};

}  // namespace road
