/*
 * Applies uploaded roster requests to in-memory contacts and blacklists and queues the events that
 * follow. handleUpload parses the request and, for each user it names, changes the sets and passes
 * events to sendEvent (for the other user) or echo (for the requester). Both end in deliverEvent,
 * which raises the recipient's version and hands a ROSTER item to the context. On success the ack
 * is left as it came, since an absent status means success.
 */
#include "tests/peers/msgserver/RosterState.h"

#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"

namespace msgserver {

using velquo::pb::RosterBody;

// Returns a copy, and an unknown user gets an empty roster at version 0 without an entry being
// created.
Roster RosterState::roster(const std::string& user) const {
  const auto it = rosters_.find(user);
  return it == rosters_.end() ? Roster{} : it->second;
}

bool RosterState::blocks(const std::string& receiver, const std::string& sender) const {
  const auto it = rosters_.find(receiver);
  return it != rosters_.end() && it->second.blacklist.count(sender) != 0;
}

void RosterState::handleUpload(ServerContext& context, const Upload& upload,
                               velquo::pb::CommSyncDL& ack) {
  RosterBody request;
  if (!request.ParseFromString(upload.meta.payload()) || !request.has_operation()) {
    failAck(ack, velquo::pb::Status::WRONG_PARAMETER, "bad roster body");
    return;
  }
  // This reference stays valid while rosters_[other] adds entries below, because inserting into a
  // std::map does not move its nodes.
  Roster& own = rosters_[upload.user];
  for (const auto& to : request.tos()) {
    const std::string& other = to.name();
    switch (request.operation()) {
      // An invitation changes neither side's contacts; the link is made when the other user
      // uploads ACCEPT.
      case RosterBody::ADD:
        sendEvent(context, other, upload, RosterBody::ADD, request.reason());
        break;
      case RosterBody::REMOVE:
        // Erasing a name that is not there does nothing, so a repeated REMOVE still sends its
        // events.
        own.contacts.erase(other);
        rosters_[other].contacts.erase(upload.user);
        sendEvent(context, other, upload, RosterBody::REMOVE, "");
        echo(context, upload, to, RosterBody::REMOVE);
        break;
      case RosterBody::ACCEPT:
        own.contacts.insert(other);
        rosters_[other].contacts.insert(upload.user);
        sendEvent(context, other, upload, RosterBody::REMOTE_ACCEPT, "");
        echo(context, upload, to, RosterBody::ACCEPT);
        break;
      case RosterBody::DECLINE:
        sendEvent(context, other, upload, RosterBody::REMOTE_DECLINE, request.reason());
        break;
      case RosterBody::BAN:
        own.blacklist.insert(other);
        echo(context, upload, to, RosterBody::BAN);
        break;
      case RosterBody::ALLOW:
        own.blacklist.erase(other);
        echo(context, upload, to, RosterBody::ALLOW);
        break;
      // One operation covers the whole request, so an unsupported one fails at the first name,
      // before any contact, blacklist or version has changed.
      default:
        failAck(ack, velquo::pb::Status::UNKNOWN_COMMAND, "unsupported roster operation");
        return;
    }
  }
  // Counts the request itself, on top of the step each echo made. From version 0, accepting one
  // user echoes roster_ver "1" and leaves the requester at 2.
  ++own.version;
}

void RosterState::sendEvent(ServerContext& context, const std::string& to, const Upload& upload,
                            RosterBody::Operation operation, const std::string& reason) {
  deliverEvent(context, to, upload.userJid, operation, reason);
}

void RosterState::echo(ServerContext& context, const Upload& upload, const velquo::pb::JID& other,
                       RosterBody::Operation operation) {
  deliverEvent(context, upload.user, other, operation, "");
}

void RosterState::deliverEvent(ServerContext& context, const std::string& to,
                               const velquo::pb::JID& about, RosterBody::Operation operation,
                               const std::string& reason) {
  // May be the same entry as `own` in handleUpload when called through echo. The version is raised
  // first so that the event carries the new number.
  Roster& theirs = rosters_[to];
  ++theirs.version;
  RosterBody body;
  body.set_operation(operation);
  *body.mutable_from() = about;
  if (!reason.empty()) body.set_reason(reason);
  body.set_roster_ver(std::to_string(theirs.version));
  velquo::pb::Meta meta;
  meta.set_id(context.nextServerId());
  *meta.mutable_from() = about;
  meta.set_timestamp(context.serverTimeMs());
  meta.set_ns(velquo::pb::Meta::ROSTER);
  meta.set_payload(body.SerializeAsString());
  context.deliver(to, std::move(meta));
}

}  // namespace msgserver
