// The membership and administration operations of VQGroupManager.
#include <algorithm>

#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQUtils.h"
#include "engine/social/VQGroupManager.h"
#include "engine/social/VQGroupRequests.h"
#include "engine/social/VQGroupTables.h"

namespace velquo {
namespace {

// Returned by an operation's request step when it sent nothing.
constexpr int kNothingSent = -1;
// Who a role request is open to: the owner alone, or every member but it.
constexpr bool kAsOwner = true;
constexpr bool kAsMember = false;

enum Style : int { kPrivateOwnerInvites = 0, kPrivateMembersInvite = 1, kPublicApproval = 2, kPublicOpen = 3 };

}  // namespace

bool VQGroupManager::loggedIn() const { return session_->loginState() == VQSocialSession::kLoggedIn; }

bool VQGroupManager::connected() const { return session_->connectState() == VQSocialSession::kConnected; }

bool VQGroupManager::isOwner(const GroupPtr& group) const {
  return VQUtils::toLower(group->owner()) == configManager_->loginUserName();
}

int VQGroupManager::inFlight(const GroupPtr& group, const std::function<int()>& request) {
  return runInFlight(groupsInFlight_, group->groupId(), group, request);
}

bool VQGroupManager::ensureDetails(const GroupPtr& group, bool always, VQError& error) {
  if (!always && !group->owner().empty()) return true;
  const int code = VQGroupRequests::of(group->privateData()).fetchSpecification(*configManager_, false);
  if (code != VQError::NO_ERROR) {
    error.setErrorCode(code);
    return false;
  }
  if (always && !group->setting()) {
    // The reply described another group: the group asked for is unknown.
    error.setErrorCode(VQError::GROUP_NOT_EXIST);
    return false;
  }
  return true;
}

bool VQGroupManager::checkLoginAndId(const std::string& groupId, VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return false;
  }
  if (groupId.empty()) {
    error.setErrorCode(VQError::GROUP_INVALID_ID);
    return false;
  }
  return true;
}

bool VQGroupManager::checkJoined(const std::string& groupId, int notJoinedCode, GroupPtr& group,
                                 VQError& error) {
  if (!checkLoginAndId(groupId, error)) return false;
  group = myGroupById(groupId);
  if (!connected()) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return false;
  }
  if (!group) {
    error.setErrorCode(notJoinedCode);
    return false;
  }
  return true;
}

bool VQGroupManager::prepare(const std::string& groupId, int notJoinedCode, GroupPtr& group,
                             VQError& error) {
  return checkJoined(groupId, notJoinedCode, group, error) && ensureDetails(group, false, error);
}

int VQGroupManager::runAsRole(const std::string& groupId, bool asOwner, int notJoinedCode, GroupPtr& group,
                              VQError& error, const std::function<int(VQGroupRequests&)>& request) {
  if (!prepare(groupId, notJoinedCode, group, error)) return kNothingSent;
  if (isOwner(group) != asOwner) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return kNothingSent;
  }
  setupGroupMUC(group);
  auto& requests = VQGroupRequests::of(group->privateData());
  const int code = inFlight(group, [&] { return request(requests); });
  if (code != kNothingSent) error.setErrorCode(code);
  return code;
}

VQGroupManager::GroupPtr VQGroupManager::roleRequest(const std::string& groupId, bool asOwner, VQError& error,
                                                     const std::function<int(VQGroupRequests&)>& request) {
  GroupPtr group;
  const int code = runAsRole(groupId, asOwner, VQError::GROUP_PERMISSION_DENIED, group, error, request);
  if (code == VQError::NO_ERROR) database_->updateGroup(group);
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::createGroup(const std::string& subject, const std::string& description,
                                                     const std::string& message, const VQGroupSetting& setting,
                                                     const NameList& invitees, VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  if (!connected()) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return nullptr;
  }
  auto group = groupWithId(VQUtils::currentTimeMillisString());
  group->privateData().setOwner(currentUserName());
  setupGroupMUC(group);
  const int code = VQGroupRequests::of(group->privateData())
                       .create(subject, description, setting, excludeCurrentUser(invitees), message);
  if (code != VQError::NO_ERROR) {
    error.setErrorCode(code);
    return nullptr;
  }
  addMyGroup(group);
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::joinOrApply(const std::string& groupId, const std::string& message,
                                                     bool apply, VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  if (!connected()) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return nullptr;
  }
  if (groupId.empty()) {
    error.setErrorCode(VQError::GROUP_INVALID_ID);
    return nullptr;
  }
  if (auto joined = myGroupById(groupId)) {
    error.setErrorCode(VQError::GROUP_ALREADY_JOINED);
    return joined;
  }
  auto group = groupWithId(groupId);
  auto& requests = VQGroupRequests::of(group->privateData());
  if (const int code = requests.fetchBans(*configManager_); code != VQError::NO_ERROR) {
    error.setErrorCode(code);
    return nullptr;
  }
  const auto bans = group->bans();
  if (bans && std::find(bans->begin(), bans->end(), currentUserName()) != bans->end()) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return nullptr;
  }
  if (!ensureDetails(group, true, error)) return nullptr;
  const auto setting = group->setting();
  const bool full = group->occupantsCount() >= setting->maxUsersCount();
  const int style = setting->style();
  const bool open = style == kPublicOpen;
  if (apply ? style < kPublicApproval : full) {
    error.setErrorCode(apply ? VQError::GROUP_PERMISSION_DENIED : VQError::GROUP_MEMBERS_FULL);
    return nullptr;
  }
  if (apply ? full : !open) {
    error.setErrorCode(apply ? VQError::GROUP_MEMBERS_FULL : VQError::GROUP_PERMISSION_DENIED);
    return nullptr;
  }
  setupGroupMUC(group);
  const int code = inFlight(group, [&] { return open ? requests.join() : requests.apply(message); });
  error.setErrorCode(code);
  if (code != VQError::NO_ERROR) return nullptr;
  if (open) addMyGroup(group);
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::joinPublicGroup(const std::string& groupId, VQError& error) {
  return joinOrApply(groupId, "", false, error);
}

VQGroupManager::GroupPtr VQGroupManager::applyJoinPublicGroup(const std::string& groupId,
                                                              const std::string& /*nickname*/,
                                                              const std::string& message, VQError& error) {
  return joinOrApply(groupId, message, true, error);
}

// The owner cannot leave its group, only destroy it.
VQGroupManager::GroupPtr VQGroupManager::leaveGroup(const std::string& groupId, VQError& error) {
  return endMembership(groupId, kAsMember, error, [](VQGroupRequests& requests) { return requests.leave(); });
}

VQGroupManager::GroupPtr VQGroupManager::destroyGroup(const std::string& groupId, VQError& error) {
  return endMembership(groupId, kAsOwner, error,
                       [](VQGroupRequests& requests) { return requests.destroy(); });
}

VQGroupManager::GroupPtr VQGroupManager::endMembership(const std::string& groupId, bool asOwner,
                                                       VQError& error,
                                                       const std::function<int(VQGroupRequests&)>& request) {
  GroupPtr group;
  const int code = runAsRole(groupId, asOwner, VQError::GROUP_NOT_JOINED, group, error, request);
  if (code == VQError::NO_ERROR) removeMyGroup(groupId);
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::addGroupMembers(const std::string& groupId, const NameList& users,
                                                         const std::string& welcome, VQError& error) {
  GroupPtr group;
  if (!checkJoined(groupId, VQError::GROUP_PERMISSION_DENIED, group, error) ||
      !ensureDetails(group, true, error)) {
    return group;
  }
  const auto setting = group->setting();
  const int style = setting->style();
  if ((style == kPrivateOwnerInvites || style == kPublicApproval) && !isOwner(group)) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return group;
  }
  const NameList names = excludeCurrentUser(users);
  if (group->occupantsCount() + static_cast<int>(names.size()) > setting->maxUsersCount()) {
    error.setErrorCode(VQError::GROUP_MEMBERS_FULL);
    return group;
  }
  if (names.empty()) return group;
  setupGroupMUC(group);
  error.setErrorCode(
      inFlight(group, [&] { return VQGroupRequests::of(group->privateData()).invite(names, welcome); }));
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::removeGroupMembers(const std::string& groupId, const NameList& users,
                                                            VQError& error) {
  const NameList names = excludeCurrentUser(users);
  return roleRequest(groupId, kAsOwner, error, [&](VQGroupRequests& requests) {
    return names.empty() ? kNothingSent : requests.kick(names);
  });
}

VQGroupManager::GroupPtr VQGroupManager::blockGroupMembers(const std::string& groupId, const NameList& users,
                                                           VQError& error, const std::string& /*reason*/) {
  const NameList names = excludeCurrentUser(users);
  return roleRequest(groupId, kAsOwner, error, [&](VQGroupRequests& requests) {
    return names.empty() ? kNothingSent : requests.ban(names);
  });
}

VQGroupManager::GroupPtr VQGroupManager::unblockGroupMembers(const std::string& groupId, const NameList& users,
                                                             VQError& error) {
  const NameList names = excludeCurrentUser(users);
  return roleRequest(groupId, kAsOwner, error, [&](VQGroupRequests& requests) {
    return names.empty() ? kNothingSent : requests.allow(names);
  });
}

VQGroupManager::GroupPtr VQGroupManager::changeGroupSubject(const std::string& groupId,
                                                            const std::string& subject, VQError& error) {
  return roleRequest(groupId, kAsOwner, error, [&](VQGroupRequests& requests) {
    return subject == myGroupById(groupId)->subject() ? kNothingSent : requests.changeSubject(subject);
  });
}

VQGroupManager::GroupPtr VQGroupManager::changeGroupDescription(const std::string& groupId,
                                                                const std::string& description,
                                                                VQError& error) {
  return roleRequest(groupId, kAsOwner, error, [&](VQGroupRequests& requests) {
    return description == myGroupById(groupId)->description() ? kNothingSent
                                                              : requests.changeDescription(description);
  });
}

VQGroupManager::GroupPtr VQGroupManager::fetchGroupSpecification(const std::string& groupId, VQError& error,
                                                                 bool includeMembers) {
  if (!checkLoginAndId(groupId, error)) return nullptr;
  auto group = groupWithId(groupId);
  if (session_->networkType() == VQSocialSession::kNoNetwork) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return group;
  }
  const int64_t start = VQTimeTrace::monotonicMicros();
  const int code =
      VQGroupRequests::of(group->privateData()).fetchSpecification(*configManager_, includeMembers);
  error.setErrorCode(code);
  VQTimeTrace::logGroupDetailRetrieved(start, VQTimeTrace::monotonicMicros(), groupId);
  if (code == VQError::NO_ERROR) database_->updateGroup(group);
  return group;
}

std::shared_ptr<const VQNameList> VQGroupManager::fetchGroupBans(const std::string& groupId, VQError& error) {
  GroupPtr group;
  if (!prepare(groupId, VQError::GROUP_PERMISSION_DENIED, group, error)) {
    return error.code == VQError::SERVER_NOT_REACHABLE && group ? group->bans() : nullptr;
  }
  if (!isOwner(group)) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return nullptr;
  }
  const int code = VQGroupRequests::of(group->privateData()).fetchBans(*configManager_);
  error.setErrorCode(code);
  if (code == VQError::NO_ERROR) database_->updateGroup(group);
  return group->bans();
}

VQGroupManager::GroupPtr VQGroupManager::searchPublicGroup(const std::string& groupId, VQError& error) {
  if (!checkLoginAndId(groupId, error)) return nullptr;
  auto group = groupWithId(groupId);
  if (!group->setting()) {
    const int code = VQGroupRequests::of(group->privateData()).fetchSpecification(*configManager_, false);
    if (code != VQError::NO_ERROR) {
      error.setErrorCode(code);
      return nullptr;
    }
  }
  const auto setting = group->setting();
  if (setting && (setting->style() == kPublicApproval || setting->style() == kPublicOpen)) return group;
  error.setErrorCode(VQError::GROUP_NOT_EXIST);
  return nullptr;
}

// The owner cannot refuse the messages of its own group.
VQGroupManager::GroupPtr VQGroupManager::blockGroupMessage(const std::string& groupId, VQError& error) {
  return roleRequest(groupId, kAsMember, error, [](VQGroupRequests& requests) { return requests.block(); });
}

VQGroupManager::GroupPtr VQGroupManager::unblockGroupMessage(const std::string& groupId, VQError& error) {
  return roleRequest(groupId, kAsMember, error, [](VQGroupRequests& requests) { return requests.unblock(); });
}

void VQGroupManager::acceptJoinApplication(const std::string& groupId, const std::string& applicant,
                                           VQError& error) {
  if (applicant.empty() && loggedIn() && connected() && !groupId.empty()) {
    error.setErrorCode(VQError::INVALID_USER_NAME);
    return;
  }
  GroupPtr group;
  if (!checkJoined(groupId, VQError::GROUP_PERMISSION_DENIED, group, error) ||
      !ensureDetails(group, true, error)) {
    return;
  }
  if (!isOwner(group)) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return;
  }
  if (group->occupantsCount() >= group->setting()->maxUsersCount()) {
    error.setErrorCode(VQError::GROUP_MEMBERS_FULL);
    return;
  }
  setupGroupMUC(group);
  const int code =
      inFlight(group, [&] { return VQGroupRequests::of(group->privateData()).acceptApplication(applicant); });
  error.setErrorCode(code);
  if (code == VQError::NO_ERROR) database_->updateGroup(group);
}

void VQGroupManager::declineJoinApplication(const std::string& groupId, const std::string& applicant,
                                            const std::string& reason, VQError& error) {
  if (applicant.empty() && loggedIn() && connected() && !groupId.empty()) {
    error.setErrorCode(VQError::INVALID_USER_NAME);
    return;
  }
  GroupPtr group;
  if (!prepare(groupId, VQError::GROUP_PERMISSION_DENIED, group, error)) return;
  if (!isOwner(group)) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return;
  }
  setupGroupMUC(group);
  error.setErrorCode(inFlight(
      group, [&] { return VQGroupRequests::of(group->privateData()).declineApplication(applicant, reason); }));
}

VQGroupManager::GroupPtr VQGroupManager::acceptInvitationFromGroup(const std::string& groupId,
                                                                   const std::string& inviter, VQError& error) {
  if (groupId.empty()) {
    error.setErrorCode(VQError::GROUP_INVALID_ID);
    return nullptr;
  }
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  if (!connected()) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return nullptr;
  }
  if (auto joined = myGroupById(groupId)) return joined;
  auto group = groupWithId(groupId);
  setupGroupMUC(group);
  auto& requests = VQGroupRequests::of(group->privateData());
  const int code = inFlight(group, [&] { return requests.acceptInvitation(inviter); });
  error.setErrorCode(code);
  if (code != VQError::NO_ERROR) return nullptr;
  requests.fetchSpecification(*configManager_, false);
  addMyGroup(group);
  return group;
}

void VQGroupManager::declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                                const std::string& reason, VQError& error) {
  if (groupId.empty()) {
    error.setErrorCode(VQError::GROUP_INVALID_ID);
    return;
  }
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return;
  }
  if (!connected()) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return;
  }
  if (myGroupById(groupId)) {
    error.setErrorCode(VQError::GROUP_PERMISSION_DENIED);
    return;
  }
  auto group = groupWithId(groupId);
  setupGroupMUC(group);
  error.setErrorCode(inFlight(
      group, [&] { return VQGroupRequests::of(group->privateData()).declineInvitation(inviter, reason); }));
}

}  // namespace velquo
