#pragma once
// What the local application server knows for the main road: two accounts
// (a viewer and a host authorised to broadcast), each logged in with its
// mobile number and a text-message code the server issues, and the lives
// that are running. Installed on an AppServer, it answers:
// - "User"/"sendSmsCode": issues a new six-digit code for the number (the
//   road reads it as a person reads the text message); "ak" must be the
//   number's double MD5;
// - "User"/"loginNew": the account of the number when "code" is the MD5 of
//   the code issued for it (once), with its messaging account;
// - "User"/"authUser": makes the caller a host when "code" is the MD5 of
//   the code issued for "mobile" (once) and "name" is given;
// - "Live"/"liveStatus": whether the caller's broadcast runs (it never does
//   at launch);
// - "Live"/"createLive": a new live of the caller under its "title", in a chat room of its own
//   on the messaging server and with a publishing address on the local RTMP
//   server; "Live"/"closeLive" ends it and has the administrator tell the
//   room it is over, with the number of viewers it had; the reply holds
//   that number and the host's mileage;
// - "Live"/"getList": the running lives, newest first, in one page (hot and
//   new alike); "Live"/"focusList": none (nobody follows anybody yet);
// - "Live"/"addViewer": the live of the host "live_uid" with its play
//   address (the caller counts as one of its viewers), or "is_live" 0 when
//   it ended;
// - "Live"/"praise": counts a heart the caller gave the live of the host
//   "live_uid" (refused when that live is not running).
//
// Thread safety: every public member may be called from any thread; the
// handlers run on the server's threads.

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

namespace road {

struct RoadAccount {
  std::string id;
  std::string name;
  std::string mobile;
  bool authorisedHost = false;  // at the start; "authUser" authorises others
  // The messaging account the app logs in with.
  std::string messagingName;
  std::string messagingPassword;
};

struct RunningLive {
  std::string title;
  std::string roomId;
  std::string streamId;
  std::string hostId;
  std::set<std::string> viewerIds;
  int praises = 0;  // hearts the viewers gave it
};

class RoadServerData {
 public:
  // Makes a chat room on the messaging server: (room id, owner's messaging name).
  using RoomMaker = std::function<void(const std::string& roomId, const std::string& owner)>;
  // Tells a live's chat room, as the administrator, that the live is over.
  using LiveEnder = std::function<void(const std::string& roomId, const std::string& hostId, int viewers)>;
  // The mileage the gifts sent to the host's lives are worth.
  using MileageOf = std::function<std::int64_t(const std::string& hostId)>;
  // `rtmpHost`: "host:port" of the RTMP server, whose application `hub`
  // takes the streams; `pictureURL`: a picture for heads and covers.
  RoadServerData(std::vector<RoadAccount> accounts, RoomMaker makeRoom, LiveEnder endLive, MileageOf mileageOf,
                 std::string rtmpHost, std::string hub,
                 std::string pictureURL);
  void install(peers::AppServer& server);

  const std::vector<RoadAccount>& accounts() const { return accounts_; }
  // The last code issued for the number, or "" (the text message's body).
  std::string codeSentTo(const std::string& mobile) const;
  std::vector<RunningLive> lives() const;
  // Waits up to `limit` until the running live of `hostId` has had at
  // least `count` hearts; answers whether it has.
  bool waitForPraises(const std::string& hostId, int count, std::chrono::milliseconds limit) const;

 private:
  peers::AppReply sendCode(const peers::AppRequest& request);
  peers::AppReply login(const peers::AppRequest& request);
  peers::AppReply authorise(const peers::AppRequest& request);
  // Takes the code issued for the request's "mobile" when its "code" is
  // that code's MD5; false otherwise. Call with the lock held.
  bool takeCodeLocked(const peers::AppRequest& request);
  peers::AppReply liveStatus(const peers::AppRequest& request);
  peers::AppReply createLive(const peers::AppRequest& request);
  peers::AppReply closeLive(const peers::AppRequest& request);
  peers::AppReply liveList(const peers::AppRequest& request);
  peers::AppReply addViewer(const peers::AppRequest& request);
  peers::AppReply praise(const peers::AppRequest& request);
  const RoadAccount* caller(const peers::AppRequest& request) const;
  // Call with the lock held.
  foundation::Value userDicLocked(const RoadAccount& account) const;
  // Call with the lock held.
  foundation::Value liveDicLocked(const RunningLive& live, bool forHost) const;

  const std::vector<RoadAccount> accounts_;
  const RoomMaker makeRoom_;
  const LiveEnder endLive_;
  const MileageOf mileageOf_;
  const std::string rtmpHost_;
  const std::string hub_;
  const std::string pictureURL_;
  mutable std::mutex mutex_;
  mutable std::condition_variable praised_;
  std::map<std::string, std::string> codes_;  // mobile -> code issued
  std::vector<RunningLive> lives_;
  std::set<std::string> authorised_;  // ids of the accounts that may broadcast
  int nextLive_ = 1;
};

}  // namespace road
