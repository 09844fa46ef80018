/*
 * Sends the requests of one group or room and routes the answers back to its owner. Each request
 * method picks an operation and goes through sendOne() or sendList() to send(), which hands the
 * client this object and the operation number; the number comes back as the value of
 * handleOperationAck(). Events arrive separately through handleEvent(), which also keeps the
 * joined flag. The client must outlive this object, because the destructor calls it.
 */
#include "engine/protocol/MUC.h"

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"

namespace velquo::protocol {
namespace {

// Highest operation a request can carry (UNBLOCK).
constexpr int kLastMucRequestOperation = pb::MUCBody::UNBLOCK;

// Operations whose successful acknowledgement is reported; the others
// (create, destroy, join, leave, update) learn of success from the event.
bool ackReportsSuccess(int operation) {
  switch (operation) {
    case pb::MUCBody::CREATE:
    case pb::MUCBody::DESTROY:
    case pb::MUCBody::JOIN:
    case pb::MUCBody::LEAVE:
    case pb::MUCBody::UPDATE:
      return false;
    default:
      return true;
  }
}

}  // namespace

MUC::MUC(ChatClient* client, const JID& mucJid, const JID& receiver, MUCOperationHandler* handler)
    : client_(client), mucJid_(mucJid), receiver_(receiver), handler_(handler) {
  // Registered last, when all members are initialised, because the receive thread can call
  // handleEvent() from then on.
  if (client_ != nullptr) client_->addMUC(this);
}

MUC::~MUC() {
  if (client_ == nullptr) return;
  // The client knows this object in two places, as the receiver of pending acknowledgements and as
  // a MUC. Leaving either entry would let the receive thread call a destroyed object.
  client_->removeSyncTrackHandler(this);
  client_->removeMUC(this);
}

void MUC::send(std::unique_ptr<MUCBody> body, int operation) {
  if (client_ == nullptr) return;
  const MUCMeta meta(receiver_, std::move(body));
  client_->sendSync(meta, this, operation, true);
}

void MUC::sendList(const JID& from, int operation, const std::vector<JID>* members,
                   const std::string& reason, const MUCBody::Setting* setting) {
  // send() tests this too; testing here spares building a body that would be dropped.
  if (client_ == nullptr) return;
  send(std::make_unique<MUCBody>(mucJid_, operation, from, members, reason, setting), operation);
}

void MUC::sendOne(const JID& from, int operation, const JID* to, const std::string& reason) {
  if (client_ == nullptr) return;
  send(std::make_unique<MUCBody>(mucJid_, operation, from, to, reason), operation);
}

void MUC::create(const JID& from, const MUCBody::Setting* setting, const std::vector<JID>* members,
                 const std::string& reason) {
  sendList(from, pb::MUCBody::CREATE, members, reason, setting);
}
void MUC::destroy(const JID& from) { sendOne(from, pb::MUCBody::DESTROY, nullptr, ""); }
void MUC::join(const JID& from) { sendOne(from, pb::MUCBody::JOIN, nullptr, ""); }
void MUC::leave(const JID& from) { sendOne(from, pb::MUCBody::LEAVE, nullptr, ""); }
void MUC::apply(const JID& from, const JID& to, const std::string& reason) {
  sendOne(from, pb::MUCBody::APPLY, &to, reason);
}
void MUC::applyAccept(const JID& from, const JID& to) {
  sendOne(from, pb::MUCBody::APPLY_ACCEPT, &to, "");
}
void MUC::applyDecline(const JID& from, const JID& to, const std::string& reason) {
  sendOne(from, pb::MUCBody::APPLY_DECLINE, &to, reason);
}
void MUC::invite(const JID& from, const std::vector<JID>* members, const std::string& reason) {
  sendList(from, pb::MUCBody::INVITE, members, reason, nullptr);
}
void MUC::inviteAccept(const JID& from, const JID& to) {
  sendOne(from, pb::MUCBody::INVITE_ACCEPT, &to, "");
}
void MUC::inviteDecline(const JID& from, const JID& to, const std::string& reason) {
  sendOne(from, pb::MUCBody::INVITE_DECLINE, &to, reason);
}
void MUC::kick(const JID& from, const std::vector<JID>* members) {
  sendList(from, pb::MUCBody::KICK, members, "", nullptr);
}
void MUC::ban(const JID& from, const std::vector<JID>* members) {
  sendList(from, pb::MUCBody::BAN, members, "", nullptr);
}
void MUC::allow(const JID& from, const std::vector<JID>* members) {
  sendList(from, pb::MUCBody::ALLOW, members, "", nullptr);
}
void MUC::update(const JID& from, const MUCBody::Setting* setting) {
  sendList(from, pb::MUCBody::UPDATE, nullptr, "", setting);
}
void MUC::block(const JID& from) { sendOne(from, pb::MUCBody::BLOCK, nullptr, ""); }
void MUC::unblock(const JID& from) { sendOne(from, pb::MUCBody::UNBLOCK, nullptr, ""); }

// Failures are passed on for every request operation, successes only for some. A JOIN acknowledged
// with error code 0 calls nothing, a KICK with code 0 reports success, and a JOIN with a non-zero
// code reports failure.
void MUC::handleOperationAck(const SyncDL& ack, int value) {
  if (value > kLastMucRequestOperation) return;
  // Loaded once into a local, since clearOperationHandler() may store null between the test and
  // the call.
  MUCOperationHandler* handler = handler_.load();
  if (handler == nullptr) return;
  const bool failed = ack.status() != nullptr && ack.status()->errorCode() != 0;
  if (failed) {
    handler->onOperationAck(this, value, false, ack);
  } else if (ackReportsSuccess(value)) {
    handler->onOperationAck(this, value, true, ack);
  }
}

int MUC::handleEvent(const MUCBody& body) {
  const int operation = body.operation();
  // An absent operation reads as -1, and those after UNBLOCK, such as PRESENCE, answer no request;
  // neither is consumed.
  if (operation < 0 || operation > kLastMucRequestOperation) return 0;
  // Recorded before the handler is looked at, so joined() follows these events also when the
  // handler has been cleared.
  if (operation == pb::MUCBody::JOIN) joined_.store(true);
  if (operation == pb::MUCBody::LEAVE) joined_.store(false);
  MUCOperationHandler* handler = handler_.load();
  if (handler == nullptr) return 0;
  // No status at all counts as success. A status without a code reads as -1 and so counts as
  // failure.
  const bool success = body.status() == nullptr || body.status()->errorCode() == 0;
  return handler->onOperationEvent(this, operation, success, body);
}

}  // namespace velquo::protocol
