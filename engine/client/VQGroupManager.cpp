/*
 * Runs the app's group operations on the engine's group manager and converts the results to
 * interface values. The synchronous methods check the login and, where they take one, the group
 * id, then call the engine with a fresh core error and translate it, many of them through
 * groupOperation or answer. The async forms copy their arguments and run the matching synchronous
 * method on the global queue, where the error decides between the success and failure blocks.
 * Engine events enter through groupListener_, which also holds the delegates and is registered
 * from construction until removeGroupListener or destruction.
 */
#include "engine/client/VQGroupManager.h"

#include "engine/client/VQClient.h"
#include "engine/client/VQPushOptions.h"
#include "engine/client/VQStringUtil.h"
#include "engine/core/VQChatClient.h"
#include "platform/foundation/DispatchQueue.h"

namespace vqsdk {

namespace {

using Names = VQGroupManager::Names;

VQErrorPtr groupIdInvalid() {
  return VQError::errorWithDescription(VQGroupErrorText::kGroupIdInvalid, velquo::VQError::GROUP_INVALID_ID);
}

// Interface names to engine names, empty ones left out.
Names coreNames(const Names& names) {
  // Order and duplicates are kept: "ann", "", "bob", "ann" becomes "ann", "bob", "ann".
  Names out;
  for (const std::string& name : names) {
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

// Null engine groups are dropped, so the result can be shorter than the input but holds no null
// element.
VQGroupArray groupsOf(const std::vector<std::shared_ptr<velquo::VQGroup>>& groups) {
  VQGroupArray out;
  out.reserve(groups.size());
  for (const auto& group : groups) {
    if (auto wrapped = VQGroup::groupWithCoreImpl(group)) out.push_back(std::move(wrapped));
  }
  return out;
}

// A null out means the caller does not want the error. A null error is still written, which clears
// a failure left in the caller's variable by an earlier call.
void setError(VQErrorPtr* out, VQErrorPtr error) {
  if (out != nullptr) *out = std::move(error);
}

}  // namespace

VQGroupManager::VQGroupManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability,
                               std::shared_ptr<velquo::VQGroupManager> core)
    : VQManager(client, std::move(reachability)),
      core_(std::move(core)),
      groupListener_(std::make_unique<VQGroupManagerListener>()) {
  // Without a core manager nothing is registered, and loggedIn() answers false, which keeps the
  // operations from using core_.
  if (!core_) return;
  core_->addListener(groupListener_->engineListener());
  listening_ = true;
}

// Members are destroyed after this body has run, so the engine lets go of the listener while
// groupListener_ still exists.
VQGroupManager::~VQGroupManager() { removeGroupListener(); }

void VQGroupManager::removeGroupListener() {
  // The flag makes repeated calls harmless: after an explicit call, the one from the destructor
  // returns here.
  if (!listening_) return;
  listening_ = false;
  // core_ needs no test, because the constructor sets listening_ after it has found core_
  // non-null.
  core_->removeListener(groupListener_->engineListener());
}

// Callers dereference core_ once this has returned true, so the null test has to stay part of the
// login check.
bool VQGroupManager::loggedIn() const { return core_ && isLoggedIn(); }

// The shared path of the operations that yield a group. A null groupId pointer means the operation
// has no id to check, as in createGroupWithSubject, while a pointer to an empty text is refused.
// The call runs after both checks have passed, so it can use the core manager directly. nilOnError
// chooses whether a group that the engine returns along with an error is withheld.
VQGroupPtr VQGroupManager::groupOperation(const std::string* groupId, bool nilOnError, VQErrorPtr* error,
                                          const GroupCall& call) {
  if (!loggedIn()) {
    setError(error, userNotLoginError());
    return nullptr;
  }
  if (groupId != nullptr && groupId->empty()) {
    setError(error, groupIdInvalid());
    return nullptr;
  }
  velquo::VQError coreError;
  const auto group = call(*core_, coreError);
  // NO_ERROR turns into a null pointer here, so failure doubles as the success flag.
  auto failure = VQError::errorWithCoreError(&coreError);
  // This must be read before the move below, which leaves failure null; tested afterwards, a
  // failed call would look like a success.
  const bool failed = failure != nullptr;
  setError(error, std::move(failure));
  // With nilOnError false the caller may get a group and an error together, so a non-null group
  // does not prove success.
  return failed && nilOnError ? nullptr : VQGroup::groupWithCoreImpl(group);
}

// The shared path for accepting and declining, which involves a second user. The arguments are
// checked before the login, the reverse of groupOperation, so a logged-out caller with an empty
// user name gets the user name error. The call may never run; a lambda that stores a result must
// leave a usable default when it is skipped.
VQErrorPtr VQGroupManager::answer(const std::string& groupId, const std::string& user, const AnswerCall& call) {
  if (user.empty()) {
    return VQError::errorWithDescription(VQGroupErrorText::kUserNameIllegal, velquo::VQError::INVALID_USER_NAME);
  }
  if (groupId.empty()) return groupIdInvalid();
  if (!loggedIn()) return userNotLoginError();
  velquo::VQError coreError;
  call(*core_, coreError);
  return VQError::errorWithCoreError(&coreError);
}

// Being logged out and an engine error both give nothing, without saying which. An empty list
// means the call worked and found no groups.
std::optional<VQGroupArray> VQGroupManager::getAllGroups() {
  if (!loggedIn()) return std::nullopt;
  velquo::VQError error;
  const auto groups = core_->allMyGroups(error);
  if (error.code != velquo::VQError::NO_ERROR) return std::nullopt;
  return groupsOf(groups);
}

// The engine call reports no error here, so nothing is returned for the logged-out case alone.
std::optional<VQGroupArray> VQGroupManager::loadAllMyGroupsFromDB() {
  if (!loggedIn()) return std::nullopt;
  return groupsOf(core_->loadAllMyGroupsFromDB());
}

std::optional<Names> VQGroupManager::getAllIgnoredGroupIds() {
  const auto client = sdkClient();
  if (!loggedIn() || !client || !client->options()) return std::nullopt;
  // This is the list stored on the device for the current user, not a server request;
  // ignoreGroupPush updates it from the server's reply.
  return VQPushOptions::ignoredGroupIds(*client->options()->userDefaults(), client->currentUsername());
}

VQGroupArray VQGroupManager::getMyGroupsFromServerWithError(VQErrorPtr* error) {
  if (!loggedIn()) {
    setError(error, userNotLoginError());
    return {};
  }
  velquo::VQError coreError;
  const auto groups = core_->fetchAllMyGroups(coreError);
  setError(error, VQError::errorWithCoreError(&coreError));
  // The engine's list is converted even after an error, so the caller has to look at the error and
  // not at whether the list is empty.
  return groupsOf(groups);
}

std::shared_ptr<VQGroupManager::GroupPage> VQGroupManager::getPublicGroupsFromServerWithCursor(
    const std::string& cursor, int pageSize, VQErrorPtr* error) {
  if (!loggedIn()) {
    setError(error, userNotLoginError());
    return nullptr;
  }
  velquo::VQError coreError;
  const auto page = core_->fetchPublicGroupsWithCursor(cursor, pageSize, coreError);
  auto failure = VQError::errorWithCoreError(&coreError);
  // A failed fetch gives no page at all, so a caller cannot mistake it for an empty page with a
  // usable cursor.
  if (failure) {
    setError(error, std::move(failure));
    return nullptr;
  }
  setError(error, nullptr);
  VQGroupArray groups;
  for (const auto& entry : page.result()) {
    // Page entries have a more general type. The cast gives null for an entry that is not a group,
    // the wrapper is then null too, and the entry is skipped. The page can therefore hold fewer
    // groups than the engine sent, and its size is no reliable sign of the end of the list.
    if (auto group = VQGroup::groupWithCoreImpl(std::dynamic_pointer_cast<velquo::VQGroup>(entry))) {
      groups.push_back(std::move(group));
    }
  }
  return GroupPage::cursorResultWithList(std::move(groups), VQStringUtil::stdToNSString(page.cursor()));
}

VQGroupPtr VQGroupManager::searchPublicGroupWithId(const std::string& groupId, VQErrorPtr* error) {
  // Passing true means a failed search never returns a group.
  return groupOperation(&groupId, true, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.searchPublicGroup(groupId, e);
  });
}

VQGroupPtr VQGroupManager::createGroupWithSubject(const std::string& subject, const std::string& description,
                                                  const Names& invitees, const std::string& message,
                                                  const std::shared_ptr<VQGroupOptions>& setting,
                                                  VQErrorPtr* error) {
  // There is no id before the group exists, so the null pointer skips the id check. Null settings
  // are replaced by the defaults and empty invitee names are dropped before the engine sees them.
  return groupOperation(nullptr, true, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.createGroup(subject, description, message, VQGroup::translateGroupSetting(setting),
                            coreNames(invitees), e);
  });
}

VQGroupPtr VQGroupManager::fetchGroupInfo(const std::string& groupId, bool includeMembersList, VQErrorPtr* error) {
  // Passing false lets the caller keep the group the engine returned even when refreshing it
  // failed; the error tells whether its details are current.
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.fetchGroupSpecification(groupId, e, includeMembersList);
  });
}

// Repeats the checks of groupOperation, in the same order, because the result is a list of names
// and not a group.
Names VQGroupManager::fetchGroupBansList(const std::string& groupId, VQErrorPtr* error) {
  if (!loggedIn()) {
    setError(error, userNotLoginError());
    return {};
  }
  if (groupId.empty()) {
    setError(error, groupIdInvalid());
    return {};
  }
  velquo::VQError coreError;
  const auto bans = core_->fetchGroupBans(groupId, coreError);
  setError(error, VQError::errorWithCoreError(&coreError));
  // A missing list becomes an empty one, so no bans, no list and a failure look alike without the
  // error.
  return bans ? VQStringUtil::stdToNSStrings(*bans) : Names();
}

VQGroupPtr VQGroupManager::addOccupants(const Names& occupants, const std::string& groupId,
                                        const std::string& welcomeMessage, VQErrorPtr* error) {
  // If every name is empty the engine is still called, with an empty list. The same holds for the
  // three methods below that take occupants.
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.addGroupMembers(groupId, coreNames(occupants), welcomeMessage, e);
  });
}

VQGroupPtr VQGroupManager::removeOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.removeGroupMembers(groupId, coreNames(occupants), e);
  });
}

VQGroupPtr VQGroupManager::blockOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    // The interface takes no text for this call, so the engine's last argument is left empty.
    return core.blockGroupMembers(groupId, coreNames(occupants), e, "");
  });
}

VQGroupPtr VQGroupManager::unblockOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.unblockGroupMembers(groupId, coreNames(occupants), e);
  });
}

// The new text comes before the group id here, but the engine takes the id first. Both are
// strings, so the compiler would not notice a swap. changeDescription has the same order.
VQGroupPtr VQGroupManager::changeGroupSubject(const std::string& subject, const std::string& groupId,
                                              VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.changeGroupSubject(groupId, subject, e);
  });
}

VQGroupPtr VQGroupManager::changeDescription(const std::string& description, const std::string& groupId,
                                             VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.changeGroupDescription(groupId, description, e);
  });
}

VQGroupPtr VQGroupManager::leaveGroup(const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error,
                        [&](velquo::VQGroupManager& core, velquo::VQError& e) { return core.leaveGroup(groupId, e); });
}

VQGroupPtr VQGroupManager::destroyGroup(const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error,
                        [&](velquo::VQGroupManager& core, velquo::VQError& e) { return core.destroyGroup(groupId, e); });
}

// Acts on the group as a whole, unlike blockOccupants, which names the members to block.
VQGroupPtr VQGroupManager::blockGroup(const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.blockGroupMessage(groupId, e);
  });
}

VQGroupPtr VQGroupManager::unblockGroup(const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, false, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.unblockGroupMessage(groupId, e);
  });
}

// Joining withholds the group on failure, so a returned group means the engine reported no error.
// Applying to join, below, works the same way.
VQGroupPtr VQGroupManager::joinPublicGroup(const std::string& groupId, VQErrorPtr* error) {
  return groupOperation(&groupId, true, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    return core.joinPublicGroup(groupId, e);
  });
}

VQGroupPtr VQGroupManager::applyJoinPublicGroup(const std::string& groupId, const std::string& message,
                                                VQErrorPtr* error) {
  return groupOperation(&groupId, true, error, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    // The interface does not ask for the engine's second argument and passes an empty text.
    return core.applyJoinPublicGroup(groupId, "", message, e);
  });
}

// The applicant is the second user that answer requires; an empty one is refused before the engine
// is called.
VQErrorPtr VQGroupManager::acceptJoinApplication(const std::string& groupId, const std::string& applicant) {
  return answer(groupId, applicant, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    core.acceptJoinApplication(groupId, applicant, e);
  });
}

VQErrorPtr VQGroupManager::declineJoinApplication(const std::string& groupId, const std::string& applicant,
                                                  const std::string& reason) {
  // The reason is not checked, so an empty one goes to the engine as it is.
  return answer(groupId, applicant, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    core.declineJoinApplication(groupId, applicant, reason, e);
  });
}

VQGroupPtr VQGroupManager::acceptInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                                     VQErrorPtr* error) {
  // Filled by the lambda, because answer itself returns nothing but the error. It stays null when
  // a check in answer fails first.
  std::shared_ptr<velquo::VQGroup> group;
  auto failure = answer(groupId, inviter, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    group = core.acceptInvitationFromGroup(groupId, inviter, e);
  });
  // Taken before the move, as in groupOperation, since the move empties failure.
  const bool failed = failure != nullptr;
  setError(error, std::move(failure));
  return failed ? nullptr : VQGroup::groupWithCoreImpl(group);
}

VQErrorPtr VQGroupManager::declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                                      const std::string& reason) {
  return answer(groupId, inviter, [&](velquo::VQGroupManager& core, velquo::VQError& e) {
    core.declineInvitationFromGroup(groupId, inviter, reason, e);
  });
}

// Changes the setting on the server first and then refreshes the ignored list stored on the device
// from the reply. The stored list is never edited directly from the arguments, so it follows what
// the server returned.
VQErrorPtr VQGroupManager::ignoreGroupPush(const std::string& groupId, bool ignore) {
  if (groupId.empty()) return groupIdInvalid();
  if (!loggedIn()) return userNotLoginError();
  velquo::VQHttpRequest::Body attributes;
  // The group id is part of the attribute's name, which gives each group its own entry. Ignoring
  // sends true, while ending it sends an empty text and not false.
  attributes.items.emplace(VQPushKeys::kIgnorePrefix + groupId,
                           ignore ? velquo::VQAttributeValue(true) : velquo::VQAttributeValue(std::string()));
  velquo::VQError coreError;
  const std::string reply = coreClient()->updatePushOptions(coreError, attributes);
  // Returning here leaves the stored list untouched when the server refused or could not be
  // reached.
  if (auto failure = VQError::errorWithCoreError(&coreError)) return failure;
  const auto client = sdkClient();
  const foundation::Value record = VQPushOptions::lastEntityOfReply(reply);
  // Without options or with an empty record the stored list stays as it was, and the method still
  // reports success. getAllIgnoredGroupIds can then show the earlier state.
  if (client && client->options() && record.count() > 0) {
    VQPushOptions::setIgnoredGroupIdsWithDictionary(record, client->currentUsername(),
                                                    *client->options()->userDefaults());
  }
  return nullptr;
}

// Runs a synchronous operation in the background and passes its result to one of the blocks.
// Result must be named by the caller, as the lambdas passed in are not std::function objects from
// which it could be deduced. The blocks are called on the global queue, so an app that updates its
// interface from them must switch to its own queue.
template <typename Result>
void VQGroupManager::runAsync(std::function<Result(VQGroupManager&, VQErrorPtr*)> operation,
                              std::function<void(Result)> success, FailureBlock failure) {
  // The strong reference keeps the manager alive until the block has finished. It requires that a
  // shared_ptr already owns the manager; otherwise shared_from_this throws.
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async(
      [self, operation = std::move(operation), success = std::move(success), failure = std::move(failure)] {
        VQErrorPtr error;
        Result result = operation(*self, &error);
        // The error alone decides. A group returned together with an error, as groupOperation
        // allows, is dropped here, so the async forms pass on less than the synchronous ones. A
        // block that was not given is skipped.
        if (error) {
          if (failure) failure(error);
        } else if (success) {
          success(std::move(result));
        }
      });
}

// The counterpart of runAsync for operations that return just an error: null means success, and
// the success block gets no argument.
void VQGroupManager::runAsyncError(std::function<VQErrorPtr(VQGroupManager&)> operation, SuccessBlock success,
                                   FailureBlock failure) {
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async(
      [self, operation = std::move(operation), success = std::move(success), failure = std::move(failure)] {
        // The error lives in the scope of the if statement, and one of the two blocks at most is
        // called.
        if (auto error = operation(*self)) {
          if (failure) failure(error);
        } else if (success) {
          success();
        }
      });
}

void VQGroupManager::asyncGetMyGroupsFromServer(GroupsBlock success, FailureBlock failure) {
  runAsync<VQGroupArray>([](VQGroupManager& m, VQErrorPtr* e) { return m.getMyGroupsFromServerWithError(e); },
                         std::move(success), std::move(failure));
}

void VQGroupManager::asyncGetPublicGroupsFromServerWithCursor(const std::string& cursor, int pageSize,
                                                              PageBlock success, FailureBlock failure) {
  runAsync<std::shared_ptr<GroupPage>>(
      [cursor, pageSize](VQGroupManager& m, VQErrorPtr* e) {
        return m.getPublicGroupsFromServerWithCursor(cursor, pageSize, e);
      },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncSearchPublicGroupWithId(const std::string& groupId, GroupBlock success,
                                                  FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.searchPublicGroupWithId(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncCreateGroupWithSubject(const std::string& subject, const std::string& description,
                                                 const Names& invitees, const std::string& message,
                                                 const std::shared_ptr<VQGroupOptions>& setting, GroupBlock success,
                                                 FailureBlock failure) {
  runAsync<VQGroupPtr>(
      [=](VQGroupManager& m, VQErrorPtr* e) {
        return m.createGroupWithSubject(subject, description, invitees, message, setting, e);
      },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncFetchGroupInfo(const std::string& groupId, bool includeMembersList, GroupBlock success,
                                         FailureBlock failure) {
  // On an error the failure block gets the error alone, even if fetchGroupInfo also returned a
  // group.
  runAsync<VQGroupPtr>(
      [=](VQGroupManager& m, VQErrorPtr* e) { return m.fetchGroupInfo(groupId, includeMembersList, e); },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncFetchGroupBansList(const std::string& groupId, NamesBlock success, FailureBlock failure) {
  // Here an empty list in the success block does mean that no bans were returned, since errors go
  // to the other block.
  runAsync<Names>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.fetchGroupBansList(groupId, e); },
                  std::move(success), std::move(failure));
}

void VQGroupManager::asyncAddOccupants(const Names& occupants, const std::string& groupId,
                                       const std::string& welcomeMessage, GroupBlock success, FailureBlock failure) {
  // Copying with [=] matters for the list too: the reference parameter is captured as a full copy
  // of the names.
  runAsync<VQGroupPtr>(
      [=](VQGroupManager& m, VQErrorPtr* e) { return m.addOccupants(occupants, groupId, welcomeMessage, e); },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncRemoveOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                                          FailureBlock failure) {
  runAsync<VQGroupPtr>([=](VQGroupManager& m, VQErrorPtr* e) { return m.removeOccupants(occupants, groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncBlockOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                                         FailureBlock failure) {
  runAsync<VQGroupPtr>([=](VQGroupManager& m, VQErrorPtr* e) { return m.blockOccupants(occupants, groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncUnblockOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                                           FailureBlock failure) {
  runAsync<VQGroupPtr>([=](VQGroupManager& m, VQErrorPtr* e) { return m.unblockOccupants(occupants, groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncChangeGroupSubject(const std::string& subject, const std::string& groupId,
                                             GroupBlock success, FailureBlock failure) {
  // Keeps the order of the synchronous method, text first and id second.
  runAsync<VQGroupPtr>([=](VQGroupManager& m, VQErrorPtr* e) { return m.changeGroupSubject(subject, groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncChangeDescription(const std::string& description, const std::string& groupId,
                                            GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>(
      [=](VQGroupManager& m, VQErrorPtr* e) { return m.changeDescription(description, groupId, e); },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncLeaveGroup(const std::string& groupId, GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.leaveGroup(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncDestroyGroup(const std::string& groupId, GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.destroyGroup(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncBlockGroup(const std::string& groupId, GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.blockGroup(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncUnblockGroup(const std::string& groupId, GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.unblockGroup(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncJoinPublicGroup(const std::string& groupId, GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([groupId](VQGroupManager& m, VQErrorPtr* e) { return m.joinPublicGroup(groupId, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncApplyJoinPublicGroup(const std::string& groupId, const std::string& message,
                                               GroupBlock success, FailureBlock failure) {
  runAsync<VQGroupPtr>([=](VQGroupManager& m, VQErrorPtr* e) { return m.applyJoinPublicGroup(groupId, message, e); },
                       std::move(success), std::move(failure));
}

void VQGroupManager::asyncAcceptJoinApplication(const std::string& groupId, const std::string& applicant,
                                                SuccessBlock success, FailureBlock failure) {
  // There is no group to hand over, so this goes through runAsyncError, as do the two decline
  // forms and asyncIgnoreGroupPush.
  runAsyncError([=](VQGroupManager& m) { return m.acceptJoinApplication(groupId, applicant); }, std::move(success),
                std::move(failure));
}

void VQGroupManager::asyncDeclineJoinApplication(const std::string& groupId, const std::string& applicant,
                                                 const std::string& reason, SuccessBlock success,
                                                 FailureBlock failure) {
  runAsyncError([=](VQGroupManager& m) { return m.declineJoinApplication(groupId, applicant, reason); },
                std::move(success), std::move(failure));
}

void VQGroupManager::asyncAcceptInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                                    GroupBlock success, FailureBlock failure) {
  // Unlike the other answers this one yields the joined group, so it uses runAsync.
  runAsync<VQGroupPtr>(
      [=](VQGroupManager& m, VQErrorPtr* e) { return m.acceptInvitationFromGroup(groupId, inviter, e); },
      std::move(success), std::move(failure));
}

void VQGroupManager::asyncDeclineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                                     const std::string& reason, SuccessBlock success,
                                                     FailureBlock failure) {
  runAsyncError([=](VQGroupManager& m) { return m.declineInvitationFromGroup(groupId, inviter, reason); },
                std::move(success), std::move(failure));
}

void VQGroupManager::asyncIgnoreGroupPush(const std::string& groupId, bool ignore, SuccessBlock success,
                                          FailureBlock failure) {
  // Success means the server accepted the change; the stored list may still be unchanged if the
  // reply held no record.
  runAsyncError([=](VQGroupManager& m) { return m.ignoreGroupPush(groupId, ignore); }, std::move(success),
                std::move(failure));
}

void VQGroupManager::addDelegate(const std::shared_ptr<VQGroupManagerDelegate>& delegate,
                                 std::shared_ptr<foundation::DispatchQueue> queue) {
  // Delegates are kept by the listener, so adding or removing one leaves the engine registration
  // alone.
  groupListener_->addDelegate(delegate, std::move(queue));
}

// A plain pointer is enough to name the delegate, so an object can pass itself without holding a
// shared_ptr.
void VQGroupManager::removeDelegate(const VQGroupManagerDelegate* delegate) {
  groupListener_->removeDelegate(delegate);
}

}  // namespace vqsdk
