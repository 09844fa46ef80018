#include "tests/peers/msgserver/ChatRouter.h"

#include <vector>

#include "engine/protocol/generated/messagebody.pb.h"

namespace msgserver {

using velquo::pb::MessageBody;
using velquo::pb::Status;

void ChatRouter::handleUpload(ServerContext& context, const Upload& upload,
                              velquo::pb::CommSyncDL& ack) {
  const auto key = std::make_pair(upload.user, upload.meta.id());
  if (const auto earlier = accepted_.find(key); earlier != accepted_.end()) {
    ack.set_server_id(earlier->second.serverId);
    ack.set_timestamp(earlier->second.timestamp);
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
        if (member != upload.user && muc->blockedBy.count(member) == 0) receivers.push_back(member);
      }
      break;
    }
    default:
      failAck(ack, Status::WRONG_PARAMETER, "unsupported chat type");
      return;
  }
  accepted_[key] = {ack.server_id(), ack.timestamp()};
  velquo::pb::Meta copy = upload.meta;
  copy.set_id(ack.server_id());
  *copy.mutable_from() = upload.userJid;
  copy.set_timestamp(ack.timestamp());
  for (const auto& receiver : receivers) context.deliver(receiver, copy);
}

}  // namespace msgserver
