/*
 * Converts group and room operations between wire bytes and objects, and composes their log text.
 * A request body is filled by its constructor, a received one by parse(); both keep the recipients
 * a second time as JID objects beside the wire message. MUCMeta carries such a body as the payload
 * of a sync item: it serialises the body once when built for sending, and parses it when built
 * from the wire. Body changes made after that do not reach the payload.
 */
#include "engine/protocol/MUCBody.h"

#include <string_view>

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"

namespace velquo::protocol {

namespace {

// The texts the log has always shown for each operation, misspellings included.
constexpr std::string_view kOperationTexts[] = {
    "CREATE",        "DESTROY",       "JOIN",   "LEAVE",     "APPLY",
    "APPLY_ACCEPT",  "APPLY_DECLINE", "INVITE", "INVITE_ACCEPT", "NVITE_DECLINE",
    "KICK",          "GEt_BLACKLIST", "BAN",    "ALLOW",     "UPDATE",
    "BLOCK",         "UNBLOCK",       "PRESENCE", "ABSENCE", "DIRECT_JOINED"};

}  // namespace

// Precondition: a member of the wire enumeration, since the cast below accepts any number.
void MUCBody::Setting::setType(int type) {
  VQ_CHECK(pb::MUCBody_Setting_Type_IsValid(type));
  pb_->set_type(static_cast<pb::MUCBody_Setting_Type>(type));
}

MUCBody::Setting::Setting() = default;
MUCBody::Setting::Setting(const Setting& other) = default;
MUCBody::Setting& MUCBody::Setting::operator=(const Setting& other) = default;
MUCBody::Setting::~Setting() = default;
void MUCBody::Setting::setName(const std::string& name) { pb_->set_name(name); }
void MUCBody::Setting::setDesc(const std::string& desc) { pb_->set_desc(desc); }
// A limit below 1 is raised to 1: 0 and -5 both become 1, while 200 stays 200.
void MUCBody::Setting::setMaxUsers(int maxUsers) { pb_->set_max_users(maxUsers < 1 ? 1 : maxUsers); }
void MUCBody::Setting::setOwner(const std::string& owner) { pb_->set_owner(owner); }
const pb::MUCBody_Setting& MUCBody::Setting::pb() const { return *pb_; }

MUCBody::MUCBody() = default;

MUCBody::MUCBody(const JID& mucId, int operation, const JID& from, const std::vector<JID>* tos,
                 const std::string& reason, const Setting* setting) {
  setRequest(mucId, operation, from, reason);
  // A null list and an empty one give the same request, one without recipients.
  if (tos != nullptr)
    for (const JID& to : *tos) addTo(to);
  if (setting != nullptr) *pb_->mutable_setting() = setting->pb();
}

MUCBody::MUCBody(const JID& mucId, int operation, const JID& from, const JID* to,
                 const std::string& reason) {
  setRequest(mucId, operation, from, reason);
  if (to != nullptr) addTo(*to);
}

void MUCBody::setRequest(const JID& mucId, int operation, const JID& from,
                         const std::string& reason) {
  VQ_CHECK(pb::MUCBody_Operation_IsValid(operation));
  *pb_->mutable_muc_id() = mucId.pb();
  pb_->set_operation(static_cast<pb::MUCBody_Operation>(operation));
  *pb_->mutable_from() = from.pb();
  // An empty reason stays absent from the wire, so the log text leaves it out as well.
  if (!reason.empty()) pb_->set_reason(reason);
}

// Adds to both lists, which must stay in step: serialize() writes the wire list, while toString()
// reads tos_.
void MUCBody::addTo(const JID& to) {
  *pb_->add_tos() = to.pb();
  tos_.push_back(to);
}

// Can be called again on the same object, because the recipients and status of an earlier parse
// are dropped first. After a false return those two are empty but the wire message may be partly
// filled, so the body should be discarded, as MUCMeta does.
bool MUCBody::parse(const std::string& bytes) {
  tos_.clear();
  status_.reset();
  if (!pb_->ParseFromString(bytes)) return false;
  tos_.reserve(pb_->tos_size());
  for (const pb::JID& to : pb_->tos()) tos_.emplace_back(to);
  if (pb_->has_status()) status_ = std::make_unique<Status>(pb_->status());
  return true;
}

std::string MUCBody::toString() const {
  beginObject();
  if (pb_->has_muc_id()) textField("muc_id", JID(pb_->muc_id()).toString());
  // The wire number is the index: 0 shows CREATE and 2 shows JOIN. A new operation in the
  // enumeration needs its text at the same position in the table, or this reads the wrong entry or
  // past the end.
  if (pb_->has_operation()) textField("operation", kOperationTexts[pb_->operation()]);
  if (pb_->has_from()) textField("from", JID(pb_->from()).toString());
  if (!tos_.empty()) {
    key("tos");
    beginList();
    for (const JID& to : tos_) textValue(to.toString());
    endList();
  }
  if (pb_->has_setting()) {
    const pb::MUCBody_Setting& setting = pb_->setting();
    key("setting");
    beginObject();
    // The name, description and reason are texts written by users and go out masked; the type,
    // user limit and owner are shown as they are.
    if (setting.has_name()) maskedTextField("name", setting.name());
    if (setting.has_desc()) maskedTextField("desc", setting.desc());
    if (setting.has_type()) signedField("muc_type", setting.type());
    if (setting.has_max_users()) signedField("max_users", setting.max_users());
    if (setting.has_owner()) textField("owner", setting.owner());
    endObject();
  }
  if (pb_->has_reason()) maskedTextField("reason", pb_->reason());
  if (pb_->has_is_chatroom()) {
    key("is_chatroom");
    boolValue(pb_->is_chatroom());
  }
  if (pb_->has_status()) {
    const pb::MUCBody_Status& status = pb_->status();
    key("status");
    beginObject();
    if (status.has_error_code()) signedField("error_code", status.error_code());
    if (status.has_description()) textField("description", status.description());
    endObject();
  }
  endObject();
  return BaseNode::toString();
}

MUCBody::~MUCBody() = default;
std::string MUCBody::serialize() const { return pb_->SerializeAsString(); }
JID MUCBody::mucId() const { return JID(pb_->muc_id()); }
// An unset enum field would read as its default value, so absence is told apart as -1, which
// MUC::handleEvent() turns away.
int MUCBody::operation() const { return pb_->has_operation() ? pb_->operation() : -1; }
JID MUCBody::from() const { return JID(pb_->from()); }
const std::string& MUCBody::reason() const { return pb_->reason(); }
bool MUCBody::isChatroom() const { return pb_->is_chatroom(); }
const pb::MUCBody& MUCBody::pb() const { return *pb_; }

// The body is kept only when the namespace is MUC and the payload parses; otherwise body_ stays
// null and payloadText() is empty.
MUCMeta::MUCMeta(const pb::Meta& wire) : Meta(wire) {
  if (ns() != pb::Meta::MUC) return;
  auto body = std::make_unique<MUCBody>();
  if (body->parse(payload())) body_ = std::move(body);
}

MUCMeta::MUCMeta(const JID& to, std::unique_ptr<MUCBody> body)
    : Meta(pb::Meta::MUC), body_(std::move(body)) {
  setTo(to);
  // Goes through body_ because the parameter was emptied by the move above. A null body leaves the
  // payload unset.
  if (body_) setPayload(body_->serialize());
}

std::string MUCMeta::payloadText() const { return body_ ? body_->toString() : std::string(); }

MUCBody::Status::Status(const pb::MUCBody_Status& wire) : pb_(wire) {}
MUCBody::Status::Status(const Status& other) = default;
MUCBody::Status& MUCBody::Status::operator=(const Status& other) = default;
MUCBody::Status::~Status() = default;
// A missing code gives -1 and not 0, because callers take 0 as success.
int MUCBody::Status::errorCode() const { return pb_->has_error_code() ? pb_->error_code() : -1; }
const std::string& MUCBody::Status::description() const { return pb_->description(); }

}  // namespace velquo::protocol
