#pragma once
// Routes uploaded CHAT items: a one-to-one message or a read or delivery
// acknowledgement to its receiver, a group message to the group's members,
// a room message to the room's joined members; each copy carries the
// server's id and time and the sender's JID. An item a sender uploads again
// under the same id (a retry after a lost acknowledgement) is acknowledged
// with its first server id and time and is not delivered twice; with a
// journal, that holds across a restart of the server too.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "tests/peers/msgserver/MucState.h"
#include "tests/peers/msgserver/RosterState.h"
#include "tests/peers/msgserver/ServerContext.h"
#include "tests/peers/msgserver/ServerJournal.h"

namespace msgserver {

class ChatRouter : public UploadHandler {
 public:
  ChatRouter(const MucState& mucs, const RosterState& rosters) : mucs_(mucs), rosters_(rosters) {}

  void handleUpload(ServerContext& context, const Upload& upload,
                    velquo::pb::CommSyncDL& ack) override;

  // Keeps accepted uploads in the journal too (null: in memory only).
  void setJournal(ServerJournal* journal) { journal_ = journal; }

 private:
  struct Accepted {
    uint64_t serverId;
    uint64_t timestamp;
  };

  bool findAccepted(const std::string& sender, uint64_t metaId, Accepted& accepted) const;
  void remember(const std::string& sender, uint64_t metaId, Accepted accepted);

  const MucState& mucs_;
  const RosterState& rosters_;
  std::map<std::pair<std::string, uint64_t>, Accepted> accepted_;  // (sender, meta id)
  ServerJournal* journal_ = nullptr;
};

}  // namespace msgserver
