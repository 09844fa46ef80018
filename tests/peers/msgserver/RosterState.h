#pragma once
// Contacts and blacklists of the local messaging server, with a roster
// version per user that grows with every change. Acknowledges each roster
// request and sends the other user the matching event.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <map>
#include <set>
#include <string>

#include "tests/peers/msgserver/ServerContext.h"

namespace velquo::pb {
enum RosterBody_Operation : int;
}  // namespace velquo::pb

namespace msgserver {

struct Roster {
  std::set<std::string> contacts;
  std::set<std::string> blacklist;
  int version = 0;
};

class RosterState : public UploadHandler {
 public:
  Roster roster(const std::string& user) const;
  // True when `receiver` has blacklisted `sender`.
  bool blocks(const std::string& receiver, const std::string& sender) const;

  void handleUpload(ServerContext& context, const Upload& upload,
                    velquo::pb::CommSyncDL& ack) override;

 private:
  void sendEvent(ServerContext& context, const std::string& to, const Upload& upload,
                 velquo::pb::RosterBody_Operation operation, const std::string& reason);
  // Tells the requester of its own change, naming the other user, so that
  // its engine updates its lists when the change is made.
  void echo(ServerContext& context, const Upload& upload, const velquo::pb::JID& other,
            velquo::pb::RosterBody_Operation operation);
  void deliverEvent(ServerContext& context, const std::string& to, const velquo::pb::JID& about,
                    velquo::pb::RosterBody_Operation operation, const std::string& reason);

  std::map<std::string, Roster> rosters_;
};

}  // namespace msgserver
