#pragma once
// Groups and chat rooms of the local messaging server: owners, members,
// bans, blocks and settings. Answers every MUC operation with its
// acknowledgement status, sends the requester the result event of the
// operations whose success the client learns only from an event (create,
// destroy, join, leave, update), and fans events out to the members.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/protocol/WireHolder.h"
#include "tests/peers/msgserver/ServerContext.h"

namespace velquo::pb {
class MUCBody;
class MUCBody_Setting;
}  // namespace velquo::pb

namespace msgserver {

struct Muc {
  // Out of line: they copy the wire setting.
  Muc();
  Muc(const Muc& other);
  Muc& operator=(const Muc& other);
  ~Muc();

  std::string id;
  bool chatroom = false;
  std::string owner;
  std::set<std::string> members;  // includes the owner
  std::set<std::string> bans;
  std::set<std::string> blockedBy;  // members who block the group's messages
  velquo::protocol::WireHolder<velquo::pb::MUCBody_Setting> setting;
};

class MucState : public UploadHandler {
 public:
  // Chat rooms exist on the server before anyone joins them.
  void createChatroom(const std::string& id, const std::string& owner);
  // A group or room that already has these members (the owner included),
  // as if they had joined earlier.
  void seed(const std::string& id, bool chatroom, const std::string& owner,
            const std::set<std::string>& members);
  std::optional<Muc> find(const std::string& id) const;

  void handleUpload(ServerContext& context, const Upload& upload,
                    velquo::pb::CommSyncDL& ack) override;

 private:
  using Body = velquo::pb::MUCBody;

  // Applies the request; a failure status goes into `ack`.
  void apply(ServerContext& context, const Upload& upload, const Body& request, Muc* muc,
             velquo::pb::CommSyncDL& ack);
  // An event of `request`'s operation (or `operation`) from the requester.
  Body event(const Body& request, const Muc& muc, int operation) const;
  void send(ServerContext& context, const std::string& user, const Body& body, bool result) const;
  void sendToMembers(ServerContext& context, const Muc& muc, const Body& body,
                     const std::string& except) const;
  static std::vector<std::string> targets(const Body& request);

  std::map<std::string, Muc> mucs_;
};

}  // namespace msgserver
