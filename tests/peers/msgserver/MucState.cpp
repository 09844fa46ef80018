/*
 * Runs the group and chat-room operations users upload, on a map of rooms held in memory, and
 * tells the users concerned. handleUpload parses the request and checks that the room exists and
 * the sender may act; apply then changes the room and builds events with event(). send wraps each
 * event in a Meta with a fresh server id and hands it to the context, by a separate route for
 * result events. Failures are written into the acknowledgement, while a success leaves it as the
 * caller passed it in.
 */
#include "tests/peers/msgserver/MucState.h"

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"

namespace msgserver {

Muc::Muc() = default;
Muc::Muc(const Muc& other) = default;
Muc& Muc::operator=(const Muc& other) = default;
Muc::~Muc() = default;
namespace {

using velquo::pb::MUCBody;
using velquo::pb::Status;

// Operations whose success the client hears only from the result event.
bool answeredByEvent(int operation) {
  return operation == MUCBody::CREATE || operation == MUCBody::DESTROY ||
         operation == MUCBody::JOIN || operation == MUCBody::LEAVE || operation == MUCBody::UPDATE;
}

bool ownerOnly(int operation) {
  switch (operation) {
    case MUCBody::DESTROY:
    case MUCBody::APPLY_ACCEPT:
    case MUCBody::APPLY_DECLINE:
    case MUCBody::KICK:
    case MUCBody::BAN:
    case MUCBody::ALLOW:
    case MUCBody::UPDATE:
      return true;
    default:
      return false;
  }
}

// Owners run the owner-only operations; users not banned may ask to join or
// answer an invitation; everything else needs membership.
bool permitted(const Muc& muc, const std::string& user, int operation) {
  // This return is final: a plain member asking to KICK gets false here and never reaches the
  // membership test below.
  if (ownerOnly(operation)) return muc.owner == user;
  switch (operation) {
    case MUCBody::JOIN:
    case MUCBody::APPLY:
    case MUCBody::INVITE_ACCEPT:
    case MUCBody::INVITE_DECLINE:
      return muc.bans.count(user) == 0;
    default:
      // Unsupported operations land here too, so a non-member gets PERMISSION_DENIED for them and
      // a member gets UNKNOWN_COMMAND from apply.
      return muc.members.count(user) != 0;
  }
}

}  // namespace

void MucState::createChatroom(const std::string& id, const std::string& owner) {
  // Creates the room on first use. For an id that exists already, the earlier members and bans
  // stay and the new owner is added to them.
  Muc& room = mucs_[id];
  room.id = id;
  room.chatroom = true;
  room.owner = owner;
  room.members.insert(owner);
  // The owner is held twice, in Muc for permission checks and in the wire setting that CREATE and
  // UPDATE events carry, so both must change together.
  room.setting->set_owner(owner);
}

void MucState::seed(const std::string& id, bool chatroom, const std::string& owner,
                    const std::set<std::string>& members) {
  Muc& muc = mucs_[id];
  muc.id = id;
  muc.chatroom = chatroom;
  muc.owner = owner;
  // Replaces the whole member set, unlike createChatroom, but leaves bans and blocks of an
  // existing room alone.
  muc.members = members;
  // The given set may omit the owner, who needs membership for operations such as INVITE that are
  // not owner-only.
  muc.members.insert(owner);
  muc.setting->set_owner(owner);
}

// Hands out a copy, so later operations on the room do not show in a result already returned.
std::optional<Muc> MucState::find(const std::string& id) const {
  const auto it = mucs_.find(id);
  if (it == mucs_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MucState::targets(const Body& request) {
  std::vector<std::string> names;
  for (const auto& to : request.tos()) names.push_back(to.name());
  return names;
}

void MucState::handleUpload(ServerContext& context, const Upload& upload,
                            velquo::pb::CommSyncDL& ack) {
  Body request;
  // An absent operation would read as the enum's default value and run as that operation, hence
  // the explicit presence check.
  if (!request.ParseFromString(upload.meta.payload()) || !request.has_operation()) {
    failAck(ack, Status::WRONG_PARAMETER, "bad muc body");
    return;
  }
  const std::string& id = request.muc_id().name();
  const auto it = mucs_.find(id);
  // CREATE is the one operation that needs the id to be free, so it is settled before the lookup
  // failure below. It passes a null room, which apply's CREATE case must not touch.
  if (request.operation() == MUCBody::CREATE) {
    if (it != mucs_.end()) {
      failAck(ack, Status::FAIL, "muc_exists");
      return;
    }
    apply(context, upload, request, nullptr, ack);
    return;
  }
  if (it == mucs_.end()) {
    failAck(ack, Status::FAIL, "muc_not_found");
    return;
  }
  Muc& muc = it->second;
  if (!permitted(muc, upload.user, request.operation())) {
    failAck(ack, Status::PERMISSION_DENIED, "permission denied");
    return;
  }
  apply(context, upload, request, &muc, ack);
}

void MucState::apply(ServerContext& context, const Upload& upload, const Body& request, Muc* muc,
                     velquo::pb::CommSyncDL& ack) {
  const int op = request.operation();
  const std::string& user = upload.user;
  switch (op) {
    case MUCBody::CREATE: {
      // handleUpload has made sure the id is free, so this inserts a fresh entry. Its chatroom
      // flag stays false: an uploaded CREATE makes a group.
      Muc& created = mucs_[request.muc_id().name()];
      created.id = request.muc_id().name();
      created.owner = user;
      *created.setting = request.setting();
      // Overwrites whatever owner the copied request setting named, so the creator owns the group.
      created.setting->set_owner(user);
      created.members.insert(user);
      // The named users become members at once, without accepting. If a creates a group naming b
      // and c, the members are a, b and c; a gets the CREATE result and b and c each get
      // DIRECT_JOINED.
      for (const auto& name : targets(request)) created.members.insert(name);
      send(context, user, event(request, created, op), true);
      for (const auto& name : targets(request)) {
        send(context, name, event(request, created, MUCBody::DIRECT_JOINED), false);
      }
      return;
    }
    case MUCBody::DESTROY: {
      // The copy keeps the member list and id usable after the erase, which leaves `muc` dangling.
      const Muc gone = *muc;
      mucs_.erase(gone.id);
      send(context, user, event(request, gone, op), true);
      sendToMembers(context, gone, event(request, gone, op), user);
      return;
    }
    case MUCBody::JOIN:
      muc->members.insert(user);
      send(context, user, event(request, *muc, op), true);
      // Only chat rooms announce arrivals; in a group the other members get no event. The joiner
      // is left out, having just received the result.
      if (muc->chatroom) sendToMembers(context, *muc, event(request, *muc, MUCBody::PRESENCE), user);
      return;
    case MUCBody::LEAVE:
      muc->members.erase(user);
      send(context, user, event(request, *muc, op), true);
      if (muc->chatroom) sendToMembers(context, *muc, event(request, *muc, MUCBody::ABSENCE), user);
      return;
    case MUCBody::APPLY:
      // Membership does not change yet: the owner is told, and the applicant is added by the
      // owner's APPLY_ACCEPT.
      send(context, muc->owner, event(request, *muc, op), false);
      return;
    case MUCBody::APPLY_ACCEPT:
    case MUCBody::APPLY_DECLINE:
      for (const auto& name : targets(request)) {
        if (op == MUCBody::APPLY_ACCEPT) muc->members.insert(name);
        send(context, name, event(request, *muc, op), false);
      }
      return;
    case MUCBody::INVITE:
      // Nothing is stored about the invitation; a user joins the members with INVITE_ACCEPT.
      for (const auto& name : targets(request)) send(context, name, event(request, *muc, op), false);
      return;
    case MUCBody::INVITE_ACCEPT:
    case MUCBody::INVITE_DECLINE:
      if (op == MUCBody::INVITE_ACCEPT) {
        muc->members.insert(user);
        // Goes out as an ordinary event, since INVITE_ACCEPT is not among the operations answered
        // by a result event.
        send(context, user, event(request, *muc, op), false);
      }
      for (const auto& name : targets(request)) send(context, name, event(request, *muc, op), false);
      return;
    case MUCBody::KICK: {
      // The kicked users are sent the event directly and erased before the fan-out, or they would
      // get it twice. With members a, b and c, when owner a kicks b, b is told first, then c, and
      // a is skipped as the requester.
      const Body kicked = event(request, *muc, op);
      for (const auto& name : targets(request)) send(context, name, kicked, false);
      for (const auto& name : targets(request)) muc->members.erase(name);
      sendToMembers(context, *muc, kicked, user);
      return;
    }
    case MUCBody::BAN:
      // A ban also ends membership, because permitted looks at bans only for joining, applying and
      // answering invitations. No event is sent.
      for (const auto& name : targets(request)) {
        muc->bans.insert(name);
        muc->members.erase(name);
      }
      return;
    case MUCBody::ALLOW:
      // Lifting a ban does not restore membership; the user has to come in again.
      for (const auto& name : targets(request)) muc->bans.erase(name);
      return;
    case MUCBody::UPDATE: {
      const std::string owner = muc->owner;
      // Merging overwrites only the singular fields the request sets and keeps the others. The
      // owner is written back afterwards because the request may carry one.
      muc->setting->MergeFrom(request.setting());
      muc->setting->set_owner(owner);
      send(context, user, event(request, *muc, op), true);
      return;
    }
    case MUCBody::BLOCK:
      muc->blockedBy.insert(user);
      return;
    case MUCBody::UNBLOCK:
      muc->blockedBy.erase(user);
      return;
    default:
      failAck(ack, Status::UNKNOWN_COMMAND, "unsupported muc operation");
      return;
  }
}

// Sender, targets and reason come from the request, but the setting comes from the stored room, so
// an UPDATE event shows the merged result and not just the fields that were sent.
MUCBody MucState::event(const Body& request, const Muc& muc, int operation) const {
  Body body;
  *body.mutable_muc_id() = request.muc_id();
  body.set_operation(static_cast<MUCBody::Operation>(operation));
  *body.mutable_from() = request.from();
  *body.mutable_tos() = request.tos();
  if (request.has_reason()) body.set_reason(request.reason());
  if (operation == MUCBody::CREATE || operation == MUCBody::UPDATE) {
    *body.mutable_setting() = *muc.setting;
  }
  body.set_is_chatroom(muc.chatroom);
  return body;
}

void MucState::send(ServerContext& context, const std::string& user, const Body& body,
                    bool result) const {
  velquo::pb::Meta meta;
  // Each recipient's Meta gets its own id and has the room, not the acting user, as its sender.
  meta.set_id(context.nextServerId());
  *meta.mutable_from() = body.muc_id();
  meta.set_timestamp(context.serverTimeMs());
  meta.set_ns(velquo::pb::Meta::MUC);
  meta.set_payload(body.SerializeAsString());
  // Both conditions must hold: other members' copies of a DESTROY event have the same operation
  // but pass false, and so go the ordinary way.
  if (result && answeredByEvent(body.operation())) {
    context.deliverResult(user, std::move(meta));
  } else {
    context.deliver(user, std::move(meta));
  }
}

void MucState::sendToMembers(ServerContext& context, const Muc& muc, const Body& body,
                             const std::string& except) const {
  for (const auto& member : muc.members) {
    if (member != except) send(context, member, body, false);
  }
}

}  // namespace msgserver
