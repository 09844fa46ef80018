/*
 * Turns membership and administration requests of one group or room into blocking calls and keeps
 * the local copy of its state in step with the outcome. Request methods hand a sender to run,
 * which registers a wait and sends under the channel lock, then waits outside it until an answer
 * handler, a cancel or the timeout ends the wait. After code 0 a method may write the change to
 * the private state or drop the MUC object. attachMUC has to come before anything is sent. The
 * REST reads use neither the MUC object nor the waits, but refill the same private state.
 */
#include "engine/social/VQGroupRequests.h"

#include <algorithm>

#include "engine/protocol/Status.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/social/VQSocialRest.h"

namespace velquo {
namespace {

using protocol::JID;
using protocol::MUC;
using Op = pb::MUCBody;

// Acknowledgement status codes that the table below tells apart.
constexpr int kAckFail = 1;
constexpr int kAckPermissionDenied = 7;
constexpr char kMucNotFound[] = "muc_not_found";
// Result status codes of a failed own request.
constexpr int kResultPermissionDenied = 1;
constexpr int kResultNotFound = 3;
constexpr int kResultUserNotFound = 4;

// A missing member and one of another type both read as false, so "public": 1 counts as not
// public. The value must be a JSON object, since FindMember requires one.
bool boolMember(const rapidjson::Value& object, const char* key) {
  const auto it = object.FindMember(key);
  return it != object.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

// Erases one occurrence only and keeps the order of the rest; a name that is not in the list
// changes nothing.
void removeFirst(VQNameList& list, const std::string& name) {
  const auto it = std::find(list.begin(), list.end(), name);
  if (it != list.end()) list.erase(it);
}

// The stored lists are shared and const, so a change is made on a copy that then replaces the
// stored list. Null stays null: a list that is not known must not turn into one that looks
// complete.
std::unique_ptr<VQNameList> copyList(const std::shared_ptr<const VQNameList>& list) {
  return list ? std::make_unique<VQNameList>(*list) : nullptr;
}

// Lowers the member count by `removed` when it is larger than that.
void lowerCount(VQGroupPrivate& data, size_t removed) {
  // The count stays at 1 or more if it was so before: 5 less 2 gives 3, but 2 less 2 would give 0
  // and is left at 2.
  const int count = data.occupantsCount();
  if (count > static_cast<int>(removed)) data.setOccupantsCount(count - static_cast<int>(removed));
}

}  // namespace

// The cast is unchecked, so it holds only while the extension of a private state is a
// VQGroupRequests. The new channel keeps a reference to the state and must not outlive it.
VQGroupRequests& VQGroupRequests::of(VQGroupPrivate& data) {
  return static_cast<VQGroupRequests&>(
      data.extension([&data] { return std::make_unique<VQGroupRequests>(data); }));
}

VQGroupRequests::VQGroupRequests(VQGroupPrivate& data) : data_(data) {}

VQGroupRequests::~VQGroupRequests() {
  std::lock_guard guard(channelLock_);
  // The handler is cleared before the MUC object is destroyed, so that the object no longer refers
  // to this channel while it goes away.
  if (muc_) muc_->clearOperationHandler();
  current_.store(nullptr);
  muc_.reset();
}

void VQGroupRequests::attachMUC(protocol::ChatClient* client, const std::string& ownName,
                                const std::string& chatDomain, const JID& mucJid,
                                VQGroupPrivateListener* listener) {
  std::lock_guard guard(channelLock_);
  // With the same client the whole call is a no-op: a different name, domain or listener passed
  // here is not taken over. Call detachMUC or releaseMUC first to change them.
  if (muc_ && client_ == client) return;
  // This locks channelLock_ a second time on the same thread, which works only because the mutex
  // is recursive.
  detachMUC();
  chatDomain_ = chatDomain;
  ownName_ = ownName;
  client_ = client;
  muc_ = std::make_unique<MUC>(client, mucJid, JID("", "", chatDomain, ""), this);
  current_.store(muc_.get());
  listener_.store(listener);
}

void VQGroupRequests::detachMUC() {
  std::lock_guard guard(channelLock_);
  if (!muc_) return;
  muc_->clearOperationHandler();
  current_.store(nullptr);
  muc_.reset();
  client_ = nullptr;
}

void VQGroupRequests::releaseMUC(int cause) {
  std::lock_guard guard(channelLock_);
  if (!muc_) return;
  muc_->clearOperationHandler();
  // Cancelling under the channel lock leaves no gap: run registers its wait under the same lock,
  // so a request is either registered already and cancelled here, or finds no MUC object
  // afterwards.
  tracker_->cancelAll(cause);
  current_.store(nullptr);
  muc_.reset();
  client_ = nullptr;
}

// The MUC object stays attached, so new requests can be sent right after this.
void VQGroupRequests::cancelWaits(int cause) { tracker_->cancelAll(cause); }

bool VQGroupRequests::hasMUC() const {
  std::lock_guard guard(channelLock_);
  return muc_ != nullptr;
}

bool VQGroupRequests::busy() const { return tracker_->waitingCount() > 0; }

// The answer handlers rebuild this key from the operation alone, so the id must not change while a
// request waits. Id "12" with operation 5 gives "muc_12_5".
std::string VQGroupRequests::requestId(int operation) const {
  return "muc_" + data_.id() + "_" + std::to_string(operation);
}

int VQGroupRequests::notFoundCode() const {
  return data_.kind() == VQGroupPrivate::CHATROOM_KIND ? VQError::CHATROOM_NOT_EXIST
                                                       : VQError::GROUP_NOT_EXIST;
}

// Senders pass the address of the result to the MUC object, so callers keep it in a local variable
// that lives until run returns.
std::vector<JID> VQGroupRequests::jids(const VQNameList& names) {
  std::vector<JID> result;
  result.reserve(names.size());
  for (const auto& name : names) result.emplace_back(name);
  return result;
}

// The sender is called at most once, on the calling thread, before run returns; that is why the
// lambdas below may capture locals by reference.
int VQGroupRequests::run(int operation, const Sender& send) {
  const std::string id = requestId(operation);
  {
    std::lock_guard guard(channelLock_);
    if (!muc_) return VQError::NO_ERROR;
    // A join on a MUC object that is already joined succeeds without asking the server.
    if (operation == Op::JOIN && muc_->joined()) return VQError::NO_ERROR;
    // The busy test and the registration happen under one lock, so two threads cannot both find
    // the channel idle. Creation is exempt from the test.
    if (operation != Op::CREATE && busy()) return VQError::SERVER_BUSY;
    // Registration has to precede the send, because the answer arrives on another thread and may
    // be there before wait is reached.
    tracker_->registerWait(id);
    send(*muc_, JID(ownName_));
  }
  int result = VQError::NO_ERROR;
  // The channel lock is released by now; holding it here would block attachMUC, releaseMUC and
  // hasMUC for up to the whole wait. Unless the wait times out, result holds the code passed to
  // notify or cancelAll.
  const int status = tracker_->wait(id, result, static_cast<long>(VQTunables::current().mucWaitMs));
  return status == VQSemaphoreTracker::kTimedOut ? static_cast<int>(VQError::SERVER_TIMEOUT) : result;
}

int VQGroupRequests::create(const std::string& subject, const std::string& description,
                            const VQGroupSetting& setting, const VQNameList& invitees,
                            const std::string& reason) {
  // The wire knows styles 0 to 3 only; anything else is refused here.
  if (setting.style() < 0 || setting.style() > pb::MUCBody_Setting::PUBLIC_JOIN_OPEN) {
    return VQError::USER_ILLEGAL_ARGUMENT;
  }
  const int code = run(Op::CREATE, [&](MUC& muc, const JID& from) {
    protocol::MUCBody::Setting wire;
    wire.setName(subject);
    wire.setDesc(description);
    wire.setOwner(ownName_);
    wire.setMaxUsers(setting.maxUsersCount());
    wire.setType(setting.style());
    const auto tos = jids(invitees);
    muc.create(from, &wire, &tos, reason);
  });
  if (code != VQError::NO_ERROR) return code;
  // One lock spans all the setters, so that a reader holding the same lock does not see a
  // half-filled group.
  std::lock_guard guard(data_.lock());
  data_.setSubject(subject);
  data_.setDescription(description);
  data_.setIsBlocked(false);
  // Only the creator is counted, although the invitees are entered as members below: with three
  // invitees the count is 1 and the list has three names.
  data_.setOccupantsCount(1);
  data_.setSetting(std::make_unique<VQGroupSetting>(setting));
  data_.setBans(std::make_unique<VQNameList>());
  data_.setMembers(std::make_unique<VQNameList>(invitees));
  return code;
}

int VQGroupRequests::destroy() {
  const int code = run(Op::DESTROY, [](MUC& muc, const JID& from) { muc.destroy(from); });
  // Only success drops the MUC object; after a failure it stays attached and the request can be
  // repeated.
  if (code == VQError::NO_ERROR) detachMUC();
  return code;
}

int VQGroupRequests::join() {
  const int code = run(Op::JOIN, [](MUC& muc, const JID& from) { muc.join(from); });
  // A refused or unanswered join may still have set the MUC object's joined
  // flag; a fresh object lets the next join ask the server again.
  if (code != VQError::NO_ERROR && code != VQError::SERVER_BUSY) detachMUC();
  return code;
}

int VQGroupRequests::leave() {
  const int code = run(Op::LEAVE, [](MUC& muc, const JID& from) { muc.leave(from); });
  if (code == VQError::NO_ERROR) detachMUC();
  return code;
}

int VQGroupRequests::apply(const std::string& reason) {
  // The application is addressed to the owner, so the private state must already hold the owner's
  // name, for example from parseSpecification.
  const JID owner(data_.owner());
  return run(Op::APPLY, [&](MUC& muc, const JID& from) { muc.apply(from, owner, reason); });
}

int VQGroupRequests::acceptApplication(const std::string& applicant) {
  const int code = run(Op::APPLY_ACCEPT,
                       [&](MUC& muc, const JID& from) { muc.applyAccept(from, JID(applicant)); });
  if (code != VQError::NO_ERROR) return code;
  std::lock_guard guard(data_.lock());
  if (auto members = copyList(data_.members())) {
    members->push_back(applicant);
    data_.setMembers(std::move(members));
  }
  // The count rises even when the member list is not known: a null list with count 10 becomes a
  // null list with count 11.
  data_.setOccupantsCount(data_.occupantsCount() + 1);
  return code;
}

int VQGroupRequests::declineApplication(const std::string& applicant, const std::string& reason) {
  return run(Op::APPLY_DECLINE,
             [&](MUC& muc, const JID& from) { muc.applyDecline(from, JID(applicant), reason); });
}

int VQGroupRequests::invite(const VQNameList& users, const std::string& reason) {
  const auto tos = jids(users);
  return run(Op::INVITE, [&](MUC& muc, const JID& from) { muc.invite(from, &tos, reason); });
}

int VQGroupRequests::acceptInvitation(const std::string& inviter) {
  return run(Op::INVITE_ACCEPT,
             [&](MUC& muc, const JID& from) { muc.inviteAccept(from, JID(inviter)); });
}

int VQGroupRequests::declineInvitation(const std::string& inviter, const std::string& reason) {
  return run(Op::INVITE_DECLINE,
             [&](MUC& muc, const JID& from) { muc.inviteDecline(from, JID(inviter), reason); });
}

int VQGroupRequests::kick(const VQNameList& users) {
  const auto tos = jids(users);
  const int code = run(Op::KICK, [&](MUC& muc, const JID& from) { muc.kick(from, &tos); });
  if (code != VQError::NO_ERROR) return code;
  std::lock_guard guard(data_.lock());
  if (auto members = copyList(data_.members())) {
    for (const auto& user : users) removeFirst(*members, user);
    data_.setMembers(std::move(members));
  }
  // The count drops by the number of users requested, not by the number found in the list, because
  // the list may be null.
  lowerCount(data_, users.size());
  return code;
}

int VQGroupRequests::ban(const VQNameList& users) {
  const auto tos = jids(users);
  const int code = run(Op::BAN, [&](MUC& muc, const JID& from) { muc.ban(from, &tos); });
  if (code != VQError::NO_ERROR) return code;
  std::lock_guard guard(data_.lock());
  if (auto bans = copyList(data_.bans())) {
    // New bans go to the front in the given order: banning a and b with c already listed gives a,
    // b, c.
    bans->insert(bans->begin(), users.begin(), users.end());
    data_.setBans(std::move(bans));
  }
  lowerCount(data_, users.size());
  return code;
}

int VQGroupRequests::allow(const VQNameList& users) {
  const auto tos = jids(users);
  const int code = run(Op::ALLOW, [&](MUC& muc, const JID& from) { muc.allow(from, &tos); });
  if (code != VQError::NO_ERROR) return code;
  std::lock_guard guard(data_.lock());
  // An unknown ban list stays null until fetchBans fills it. The member count is not touched, as
  // lifting a ban does not bring the user back.
  if (auto bans = copyList(data_.bans())) {
    for (const auto& user : users) removeFirst(*bans, user);
    data_.setBans(std::move(bans));
  }
  return code;
}

int VQGroupRequests::changeSubject(const std::string& subject) {
  // Only the name is set in the body. changeDescription uses the same operation and therefore the
  // same wait key; the busy test in run keeps the two from overlapping.
  const int code = run(Op::UPDATE, [&](MUC& muc, const JID& from) {
    protocol::MUCBody::Setting wire;
    wire.setName(subject);
    muc.update(from, &wire);
  });
  if (code == VQError::NO_ERROR) data_.setSubject(subject);
  return code;
}

int VQGroupRequests::changeDescription(const std::string& description) {
  const int code = run(Op::UPDATE, [&](MUC& muc, const JID& from) {
    protocol::MUCBody::Setting wire;
    wire.setDesc(description);
    muc.update(from, &wire);
  });
  if (code == VQError::NO_ERROR) data_.setDescription(description);
  return code;
}

int VQGroupRequests::block() {
  const int code = run(Op::BLOCK, [](MUC& muc, const JID& from) { muc.block(from); });
  if (code == VQError::NO_ERROR) data_.setIsBlocked(true);
  return code;
}

int VQGroupRequests::unblock() {
  const int code = run(Op::UNBLOCK, [](MUC& muc, const JID& from) { muc.unblock(from); });
  if (code == VQError::NO_ERROR) data_.setIsBlocked(false);
  return code;
}

// --- answers ---

void VQGroupRequests::onOperationAck(MUC* muc, int operation, bool success,
                                     const protocol::SyncDL& ack) {
  // The wait key does not tell one MUC object from another, so a late answer for a replaced object
  // could end the wait of a newer request. The pointer comparison drops it.
  if (muc != current_.load()) return;
  int code = VQError::NO_ERROR;
  if (!success) {
    const protocol::Status* status = ack.status();
    const int statusCode = status != nullptr ? status->errorCode() : -1;
    if (statusCode == kAckPermissionDenied) {
      code = VQError::GROUP_PERMISSION_DENIED;
    } else if (statusCode == kAckFail && status->reason() == kMucNotFound) {
      code = notFoundCode();
    } else {
      code = VQError::SERVER_UNKNOWN_ERROR;
    }
  }
  // A positive acknowledgement also ends the wait, with code 0, without waiting for a result
  // event.
  tracker_->notify(requestId(operation), code);
}

// Returns 1 when the event answered a waiting request of this channel and 0 when it did not.
// Result codes are numbered apart from acknowledgement codes: 1 means permission denied here but a
// general failure in onOperationAck.
int VQGroupRequests::onOperationEvent(MUC* muc, int operation, bool success,
                                      const protocol::MUCBody& body) {
  if (muc != current_.load()) return 0;
  const std::string id = requestId(operation);
  if (!tracker_->isWaiting(id)) return 0;
  int code = VQError::NO_ERROR;
  if (!success) {
    const int statusCode = body.status() != nullptr ? body.status()->errorCode() : -1;
    switch (statusCode) {
      case kResultPermissionDenied: code = VQError::GROUP_PERMISSION_DENIED; break;
      case kResultNotFound: code = notFoundCode(); break;
      case kResultUserNotFound: code = VQError::USER_NOT_FOUND; break;
      default: code = VQError::SERVER_UNKNOWN_ERROR; break;
    }
  }
  tracker_->notify(id, code);
  return 1;
}

// --- REST ---

int VQGroupRequests::fetchSpecification(VQConfigManager& config, bool includeMembers) {
  const bool chatroom = data_.kind() == VQGroupPrivate::CHATROOM_KIND;
  // Room "12" with members gives "/chatrooms/12?version=v2&needmembers=true"; the base address is
  // put in front by the callback below.
  const std::string path = std::string(chatroom ? "/chatrooms/" : "/chatgroups/") +
                           urlEncode(data_.id()) + "?version=v2" +
                           (includeMembers ? "&needmembers=true" : "");
  VQRestRules rules;
  rules.fixed = {{404, VQError::GROUP_INVALID_ID}};
  rules.illegalArgumentIs600 = true;
  rules.retryTransient = false;
  rules.withFailureText = false;
  const VQRestResult reply = restGet(
      config, [&](const std::string& base) { return base + path; }, rules, "fetchSpecification");
  if (!reply.ok()) return reply.code;
  rapidjson::Document document;
  const rapidjson::Value* data = dataArray(document, reply.body);
  if (data == nullptr || data->Empty()) return VQError::SERVER_UNKNOWN_ERROR;
  const rapidjson::Value& element = (*data)[0];
  // An element with another id leaves the private state as it was, and the call still returns 0.
  if (!element.IsObject() || !parseSpecification(element) || !includeMembers) return VQError::NO_ERROR;
  const auto member = element.FindMember("member");
  if (member == element.MemberEnd() || !member->value.IsArray()) {
    // Null marks the members as unknown, in contrast to an empty list, which means that there are
    // none besides the owner.
    data_.setMembers(nullptr);
    return VQError::NO_ERROR;
  }
  // Read after parseSpecification, which may just have replaced the owner. The owner is kept out
  // of the list: owner "ann" with "ann", "bob" and "" leaves only "bob".
  const std::string owner = data_.owner();
  auto members = std::make_unique<VQNameList>();
  for (const auto& name : member->value.GetArray()) {
    if (!name.IsString()) continue;
    std::string text(name.GetString(), name.GetStringLength());
    if (!text.empty() && text != owner) members->push_back(std::move(text));
  }
  data_.setMembers(std::move(members));
  return VQError::NO_ERROR;
}

int VQGroupRequests::fetchBans(VQConfigManager& config) {
  const std::string path = "/chatgroups/" + urlEncode(data_.id()) + "/blocks/users";
  VQRestRules rules;
  rules.fixed = {{404, VQError::GROUP_INVALID_ID}, {503, VQError::SERVER_BUSY}};
  rules.illegalArgumentIs600 = true;
  rules.withFailureText = false;
  const VQRestResult reply =
      restGet(config, [&](const std::string& base) { return base + path; }, rules, "fetchBans");
  if (!reply.ok()) return reply.code;
  rapidjson::Document document;
  const rapidjson::Value* data = dataArray(document, reply.body);
  // An unreadable reply keeps the old ban list, while an empty array replaces it with an empty
  // list.
  if (data == nullptr) return VQError::SERVER_UNKNOWN_ERROR;
  auto bans = std::make_unique<VQNameList>();
  for (const auto& name : data->GetArray()) {
    if (name.IsString()) bans->emplace_back(name.GetString(), name.GetStringLength());
  }
  data_.setBans(std::move(bans));
  return VQError::NO_ERROR;
}

bool VQGroupRequests::parseSpecification(const rapidjson::Value& object) {
  bool present = false;
  if (!object.IsObject() || stringMember(object, "groupid", present) != data_.id() || !present) {
    return false;
  }
  std::lock_guard guard(data_.lock());
  // The setting is replaced as a whole, even if the object has none of its members. The fields
  // below change only when their member is present with the right type.
  data_.setSetting(parseGroupSetting(object));
  if (const std::string owner = stringMember(object, "owner", present); present) data_.setOwner(owner);
  if (const std::string subject = stringMember(object, "groupname", present); present) {
    data_.setSubject(subject);
  }
  if (const std::string text = stringMember(object, "description", present); present) {
    data_.setDescription(text);
  }
  if (const auto it = object.FindMember("shieldgroup"); it != object.MemberEnd() && it->value.IsBool()) {
    data_.setIsBlocked(it->value.GetBool());
  }
  if (const auto it = object.FindMember("affiliations_count");
      it != object.MemberEnd() && it->value.IsInt()) {
    data_.setOccupantsCount(it->value.GetInt());
  }
  return true;
}

// Maps three flags to a style from 0 to 3, the range that create accepts. For a private group only
// allowinvites counts (1 if set, else 0); for a public one only membersonly does (2 if set, else
// 3). A missing or non-integer maxusers gives 0.
std::unique_ptr<VQGroupSetting> VQGroupRequests::parseGroupSetting(const rapidjson::Value& object) {
  const bool isPublic = boolMember(object, "public");
  const bool membersOnly = boolMember(object, "membersonly");
  const bool allowInvites = boolMember(object, "allowinvites");
  int maxUsers = 0;
  if (const auto it = object.FindMember("maxusers"); it != object.MemberEnd() && it->value.IsInt()) {
    maxUsers = it->value.GetInt();
  }
  int style = 0;
  if (!isPublic) {
    style = allowInvites ? 1 : 0;
  } else {
    style = membersOnly ? 2 : 3;
  }
  return std::make_unique<VQGroupSetting>(style, maxUsers);
}

}  // namespace velquo
