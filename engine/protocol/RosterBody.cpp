/*
 * Builds and reads contact requests and events. A body wraps the wire message, and a queue item
 * carries the body's bytes as its payload: the receiving constructor parses them, the sending one
 * adds the targets and then serialises. The targets are held twice, in the wire message and as JID
 * nodes, and parse() and addTo() keep the two in step.
 */
#include "engine/protocol/RosterBody.h"

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"

namespace velquo::protocol {

RosterBody::RosterBody() = default;

bool RosterBody::parse(const std::string& bytes) {
  // Dropped before parsing, so that a failed parse leaves no targets or status of an earlier body
  // behind.
  tos_.clear();
  status_.reset();
  if (!pb_->ParseFromString(bytes)) return false;
  tos_.reserve(pb_->tos_size());
  for (const pb::JID& to : pb_->tos()) tos_.emplace_back(to);
  if (pb_->has_status()) status_ = std::make_unique<Status>(pb_->status());
  return true;
}

void RosterBody::setOperation(int operation) {
  VQ_CHECK(pb::RosterBody_Operation_IsValid(operation));
  pb_->set_operation(static_cast<pb::RosterBody_Operation>(operation));
}

void RosterBody::addTo(const JID& to) {
  *pb_->add_tos() = to.pb();
  // serialize() reads the wire list, while tos() and toString() read this one, so a target has to
  // go into both.
  tos_.push_back(to);
}

std::string RosterBody::toString() const {
  beginObject();
  if (pb_->has_operation()) textField("operation", pb::RosterBody_Operation_Name(pb_->operation()));
  // Read from the wire message, because status_ is filled only by parse().
  if (pb_->has_status()) {
    const pb::RosterBody_Status& status = pb_->status();
    key("status");
    beginObject();
    if (status.has_error_code()) signedField("error_code", status.error_code());
    if (status.has_description()) textField("description", status.description());
    endObject();
  }
  if (pb_->has_from()) textField("from", JID(pb_->from()).toString());
  if (!tos_.empty()) {
    key("tos");
    beginList();
    for (const JID& to : tos_) textValue(to.toString());
    endList();
  }
  if (pb_->has_reason()) maskedTextField("reason", pb_->reason());
  if (pb_->has_roster_ver()) textField("roster_ver", pb_->roster_ver());
  if (pb_->has_bi_direction()) signedField("bi_direction", pb_->bi_direction() ? 1 : 0);
  endObject();
  return BaseNode::toString();
}

RosterBody::~RosterBody() = default;
std::string RosterBody::serialize() const { return pb_->SerializeAsString(); }
// -1 lies outside the valid range 0 to 9, so an absent operation cannot be mistaken for operation
// 0.
int RosterBody::operation() const { return pb_->has_operation() ? pb_->operation() : -1; }
JID RosterBody::from() const { return JID(pb_->from()); }
const std::string& RosterBody::reason() const { return pb_->reason(); }
const std::string& RosterBody::rosterVersion() const { return pb_->roster_ver(); }
void RosterBody::setReason(const std::string& reason) { pb_->set_reason(reason); }
void RosterBody::setBiDirection(bool biDirection) { pb_->set_bi_direction(biDirection); }
const pb::RosterBody& RosterBody::pb() const { return *pb_; }

JID RosterMeta::serverJid() {
  JID server;
  server.setDomain(std::string(kDefaultChatDomain));
  return server;
}

RosterMeta::RosterMeta(const pb::Meta& wire) : Meta(wire) {
  // An item of another namespace keeps a null body, and its payload is not parsed.
  if (ns() != pb::Meta::ROSTER) return;
  auto body = std::make_unique<RosterBody>();
  // The body is kept only after a full parse, so a non-null body() on a received item is a
  // complete one.
  if (body->parse(payload())) body_ = std::move(body);
}

RosterMeta::RosterMeta(const std::vector<JID>& tos, std::unique_ptr<RosterBody> body)
    : Meta(pb::Meta::ROSTER), body_(std::move(body)) {
  // receiver_ already has its value here, since member initialisers run before the constructor's
  // block.
  setTo(receiver_);
  // Without a body the item is still addressed, but no payload is set.
  if (!body_) return;
  // Targets are appended to those the body already has: a body with [a] and tos [b] sends [a, b].
  // This must come before serialize(), because the payload is a snapshot that later changes to the
  // body do not reach.
  for (const JID& to : tos) body_->addTo(to);
  setPayload(body_->serialize());
}

std::string RosterMeta::payloadText() const { return body_ ? body_->toString() : std::string(); }

RosterBody::Status::Status(const pb::RosterBody_Status& wire) : pb_(wire) {}
RosterBody::Status::Status(const Status& other) = default;
RosterBody::Status& RosterBody::Status::operator=(const Status& other) = default;
RosterBody::Status::~Status() = default;
int RosterBody::Status::errorCode() const { return pb_->has_error_code() ? pb_->error_code() : -1; }
const std::string& RosterBody::Status::description() const { return pb_->description(); }

}  // namespace velquo::protocol
