/*
 * Decides who receives an uploaded chat item and answers through an acknowledgement that the
 * caller has already filled with a server id and time. A repeat is recognised first; then the body
 * is parsed, the receivers are collected, the upload is remembered and the copies are delivered. A
 * refusal returns before the last two steps, so the same id can be tried again. Accepted uploads
 * are looked up and stored either in the journal or in the map, depending on whether a journal is
 * set.
 */
#include "tests/peers/msgserver/ChatRouter.h"

#include <vector>

#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {

using velquo::pb::MessageBody;
using velquo::pb::Status;

void ChatRouter::handleUpload(ServerContext& context, const Upload& upload,
                              velquo::pb::CommSyncDL& ack) {
  if (Accepted earlier{}; findAccepted(upload.user, upload.meta.id(), earlier)) {
    ack.set_server_id(earlier.serverId);
    ack.set_timestamp(earlier.timestamp);
    return;
  }
  MessageBody body;
  if (!body.ParseFromString(upload.meta.payload()) || !body.has_type()) {
    failAck(ack, Status::WRONG_PARAMETER, "bad message body");
    return;
  }
  std::vector<std::string> receivers;
  switch (body.type()) {
    case MessageBody::CHAT:
    case MessageBody::READ_ACK:
    case MessageBody::DELIVER_ACK: {
      const std::string& to = upload.meta.to().name();
      // Only CHAT asks the receiver's roster; read and delivery acknowledgements pass even from a
      // blocked sender.
      if (body.type() == MessageBody::CHAT && rosters_.blocks(to, upload.user)) {
        failAck(ack, Status::FAIL, "blocked");
        return;
      }
      receivers.push_back(to);
      break;
    }
    case MessageBody::GROUPCHAT:
    case MessageBody::CHATROOM: {
      const auto muc = mucs_.find(upload.meta.to().name());
      if (!muc || muc->members.count(upload.user) == 0) {
        failAck(ack, Status::FAIL, "group not found");
        return;
      }
      for (const auto& member : muc->members) {
        // With members a, b and c, and c in blockedBy, an upload by a goes to b alone.
        if (member != upload.user && muc->blockedBy.count(member) == 0) receivers.push_back(member);
      }
      break;
    }
    default:
      failAck(ack, Status::WRONG_PARAMETER, "unsupported chat type");
      return;
  }
  remember(upload.user, upload.meta.id(), {ack.server_id(), ack.timestamp()});
  velquo::pb::Meta copy = upload.meta;
  copy.set_id(ack.server_id());
  *copy.mutable_from() = upload.userJid;
  copy.set_timestamp(ack.timestamp());
  for (const auto& receiver : receivers) context.deliver(receiver, copy);
}

bool ChatRouter::findAccepted(const std::string& sender, uint64_t metaId, Accepted& accepted) const {
  if (journal_ != nullptr) return journal_->findAccepted(sender, metaId, accepted.serverId, accepted.timestamp);
  const auto it = accepted_.find(std::make_pair(sender, metaId));
  if (it == accepted_.end()) return false;
  accepted = it->second;
  return true;
}

void ChatRouter::remember(const std::string& sender, uint64_t metaId, Accepted accepted) {
  if (journal_ != nullptr) return journal_->addAccepted(sender, metaId, accepted.serverId, accepted.timestamp);
  accepted_[std::make_pair(sender, metaId)] = accepted;
}

}  // namespace msgserver
