/*
 * Maintains the groups the user has joined and turns group events into listener calls.
 * groupRegistry_ shares one object per group id, joinedGroups_ holds those the user belongs to,
 * and myGroupsLoaded_ tells whether that map has been filled since login. An event is copied in
 * handleMucEvent(), handled on the worker by handleGroupEvent() or handleOwnEvent(), and reported
 * through post(). Joining and leaving go through addMyGroup() and removeMyGroup(), which change
 * the map first, then the store, then announce the new list.
 */
#include "engine/social/VQGroupManager.h"

#include <algorithm>

#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/runtime/VQUtils.h"
#include "engine/social/VQGroupRequests.h"
#include "engine/social/VQGroupTables.h"
#include "engine/social/VQSocialRest.h"

namespace velquo {
namespace {

using Op = pb::MUCBody;

// The "groupid" of a list element; empty when it has none usable.
std::string groupIdOf(const rapidjson::Value& element) {
  if (!element.IsObject()) return {};
  bool present = false;
  return stringMember(element, "groupid", present);
}

}  // namespace

// Members are initialised in the order the class declares them, and chatDomain_ and listeners_
// read configManager_ and session_. Those two must therefore stay declared before them.
VQGroupManager::VQGroupManager(std::shared_ptr<VQConfigManager> configManager,
                               std::shared_ptr<VQSocialSession> session,
                               std::shared_ptr<VQDatabase> database,
                               VQRemoveConversation removeConversation)
    : configManager_(std::move(configManager)),
      session_(std::move(session)),
      database_(std::move(database)),
      removeConversation_(std::move(removeConversation)),
      chatDomain_(configManager_->chatDomain()),
      listeners_(session_->callbackThread()),
      worker_(std::make_unique<VQTaskQueue::VQTaskQueueThread>("vq-group")) {
  // The handler is added once the worker exists, because handleMucEvent() uses it without a test.
  if (auto* client = session_->chatClient()) client->addMucEventHandler(this);
}

VQGroupManager::~VQGroupManager() {
  // No new event reaches the worker (a running dispatch is waited for), the
  // worker ends, and a listener call it queued finds nobody to call.
  if (auto* client = session_->chatClient()) client->removeMucEventHandler(this);
  worker_.reset();
  listeners_.clear();
}

// --- listeners ---

void VQGroupManager::addListener(VQGroupManagerListener* listener) { listeners_.add(listener); }

void VQGroupManager::removeListener(VQGroupManagerListener* listener) {
  listeners_.remove(listener);
}

void VQGroupManager::clearListeners() { listeners_.clear(); }

// The call may run after the posting method has returned, so the lambdas given to it capture by
// value. A captured group pointer also keeps the group alive after it has left joinedGroups_.
void VQGroupManager::post(std::function<void(VQGroupManagerListener&)> call) {
  listeners_.post(std::move(call));
}

void VQGroupManager::callbackMyGroupListUpdate() {
  GroupList groups;
  for (const auto& entry : joinedGroups_.snapshot()) groups.push_back(entry.second);
  post([groups](VQGroupManagerListener& listener) { listener.onUpdateMyGroupList(groups); });
}

// --- registry and joined groups ---

VQGroupManager::GroupPtr VQGroupManager::groupWithId(const std::string& groupId) {
  return cachedObject(groupRegistry_, groupId);
}

void VQGroupManager::clearReleasedGroups() { eraseReleased(groupRegistry_); }

VQGroupManager::GroupPtr VQGroupManager::myGroupById(const std::string& groupId) {
  std::lock_guard lock(joinedGroups_.mutex);
  const auto it = joinedGroups_.items.find(groupId);
  return it == joinedGroups_.items.end() ? nullptr : it->second;
}

VQGroupManager::GroupPtr VQGroupManager::myGroupByPrivate(const VQGroupPrivate& group) {
  return findByPrivateData(joinedGroups_, group);
}

std::string VQGroupManager::currentUserName() { return configManager_->loginUserName(); }

// Keeps the first occurrence of each name in its original order. For the user "ann", {"bob",
// "ann", "bob", "cat"} gives {"bob", "cat"}. Names are compared exactly, case included.
VQGroupManager::NameList VQGroupManager::excludeCurrentUser(const NameList& users) {
  const std::string self = currentUserName();
  NameList result;
  for (const auto& user : users) {
    if (user != self && std::find(result.begin(), result.end(), user) == result.end()) {
      result.push_back(user);
    }
  }
  return result;
}

bool VQGroupManager::deleteMessagesOnExit() const {
  const auto options = configManager_->getChatConfigs();
  // With no options set, messages are deleted.
  return !options || options->isDeleteMessagesWhenExitGroup;
}

void VQGroupManager::setupGroupMUC(const GroupPtr& group) {
  const protocol::JID mucJid(group->groupId(), configManager_->appKey(), "", "");
  VQGroupRequests::of(group->privateData())
      .attachMUC(session_->chatClient(), currentUserName(), chatDomain_, mucJid, this);
}

void VQGroupManager::addMyGroup(const GroupPtr& group) {
  if (!group) return;
  {
    // The lock covers the map alone and ends before the store write and the announcement.
    // emplace() keeps an entry that is already there for this id.
    std::lock_guard lock(joinedGroups_.mutex);
    joinedGroups_.items.emplace(group->groupId(), group);
  }
  database_->insertGroup(group);
  callbackMyGroupListUpdate();
}

void VQGroupManager::removeMyGroup(const std::string& groupId) {
  bool joined = false;
  {
    std::lock_guard lock(joinedGroups_.mutex);
    // The result of the erase decides what follows: for a group that was not joined, the store is
    // left alone and no new list is announced. The conversation is removed in either case if the
    // options ask for it, since one may exist without membership.
    joined = joinedGroups_.items.erase(groupId) != 0;
  }
  if (joined) database_->removeGroup(groupId, false);
  if (deleteMessagesOnExit() && removeConversation_) {
    if (joined) VQLog::getInstance().debugStream() << "removeMyGroup : mChatManager->removeConversation";
    removeConversation_(groupId, true);
  }
  if (joined) callbackMyGroupListUpdate();
}

// --- lists ---

VQGroupManager::GroupList VQGroupManager::allMyGroups(VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return {};
  }
  // The first call after login reads the store, later ones the map. `error` is written only when
  // the user is not logged in.
  if (myGroupsLoaded_.load() == 0) return loadAllMyGroupsFromDB();
  GroupList groups;
  for (const auto& entry : joinedGroups_.snapshot()) groups.push_back(entry.second);
  return groups;
}

VQGroupManager::GroupList VQGroupManager::loadAllMyGroupsFromDB() {
  const int64_t start = VQTimeTrace::monotonicMicros();
  const GroupList loaded = database_->loadGroups(groupRegistry_);
  size_t count = 0;
  {
    std::lock_guard lock(joinedGroups_.mutex);
    // Replaces whatever the map held. Objects come through the shared registry, so a group already
    // in use elsewhere need not become a second object.
    joinedGroups_.items.clear();
    for (const auto& group : loaded) joinedGroups_.items.emplace(group->groupId(), group);
    count = joinedGroups_.items.size();
  }
  // Set even when the store had no groups, so that an empty result is not read from the store
  // again on each call.
  myGroupsLoaded_ = 1;
  VQTimeTrace::logLocalGroupsLoaded(start, VQTimeTrace::monotonicMicros(), static_cast<int64_t>(count));
  return loaded;
}

VQGroupManager::GroupList VQGroupManager::fetchAllMyGroups(VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return {};
  }
  if (session_->networkType() == VQSocialSession::kNoNetwork) {
    // Offline, the caller gets the groups known locally together with this error. allMyGroups()
    // does not clear it, so a non-empty list may come with SERVER_NOT_REACHABLE.
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    GroupList groups = allMyGroups(error);
    return groups;
  }
  const int64_t start = VQTimeTrace::monotonicMicros();
  const std::string path = "/users/" + urlEncode(currentUserName()) + "/joined_chatgroups?detail=true";
  VQRestRules rules;
  rules.fixed = {{404, VQError::USER_NOT_FOUND}};
  const VQRestResult reply = restGet(
      *configManager_, [&](const std::string& base) { return base + path; }, rules,
      "VQGroupManager::fetchAllMyGroups");
  GroupList groups;
  size_t elements = 0;
  rapidjson::Document document;
  // The merge belongs inside this test: a failed reply gives no data, and merging the empty
  // `groups` then would drop each joined group and its store entry.
  if (const rapidjson::Value* data = replyData(reply, document, error)) {
    elements = data->Size();
    for (const auto& element : data->GetArray()) {
      // An element without a usable id is left out of the list but still counted in `elements`,
      // which the time trace reports.
      if (auto group = groupFromDetailJson(element)) {
        setupGroupMUC(group);
        groups.push_back(std::move(group));
      }
    }
    mergeMyGroups(groups);
  }
  // `groups` still holds the fetched objects here, so the sweep of the registry cannot find them
  // released.
  clearReleasedGroups();
  VQTimeTrace::logGroupsLoaded(start, VQTimeTrace::monotonicMicros(), static_cast<int64_t>(elements));
  return groups;
}

void VQGroupManager::mergeMyGroups(const GroupList& fetched) {
  std::map<std::string, GroupPtr> previous;
  {
    // Both locks are held while the map is exchanged, the registry's first. Code that needs both
    // must take them in this order, or two threads could block each other.
    std::lock_guard registryLock(groupRegistry_.mutex);
    std::lock_guard joinedLock(joinedGroups_.mutex);
    // After the swap the map is empty and `previous` has the old entries; what the loop does not
    // erase from it has been left. With 1, 2, 3 joined and 2, 3, 4 fetched, the map ends as 2, 3,
    // 4 and `previous` keeps 1, whose store entry is removed below.
    previous.swap(joinedGroups_.items);
    for (const auto& group : fetched) {
      previous.erase(group->groupId());
      joinedGroups_.items.emplace(group->groupId(), group);
    }
    myGroupsLoaded_ = 1;
  }
  // Runs outside the locks, as the store and the conversation callback are called once per group.
  // The list is announced once at the end, not for each group.
  for (const auto& entry : previous) {
    database_->removeGroup(entry.first, true);
    if (deleteMessagesOnExit() && removeConversation_) removeConversation_(entry.first, false);
  }
  database_->replaceGroups(VQVector<GroupPtr>(fetched));
  callbackMyGroupListUpdate();
}

VQCursorResult VQGroupManager::fetchPublicGroupsWithCursor(const std::string& cursor, int pageSize,
                                                           VQError& error) {
  if (!loggedIn()) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return {};
  }
  if (session_->networkType() == VQSocialSession::kNoNetwork) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return {};
  }
  std::string path = "/publicchatgroups";
  // The cursor is sent only along with a page size. Size 20 and cursor "abc" give
  // "/publicchatgroups?limit=20&cursor=abc"; size 0 gives the bare path, whatever the cursor.
  if (pageSize > 0) {
    path += "?limit=" + std::to_string(pageSize);
    // The cursor comes from the server: encoded, it stays one query value.
    if (!cursor.empty()) path += "&cursor=" + urlEncode(cursor);
  }
  const VQRestResult reply = restGet(
      *configManager_, [&](const std::string& base) { return base + path; }, VQRestRules(),
      "fetchPublicGroupsWithCursor");
  std::vector<std::shared_ptr<VQBaseObject>> groups;
  std::string next;
  rapidjson::Document document;
  if (const rapidjson::Value* data = replyData(reply, document, error)) {
    for (const auto& element : data->GetArray()) {
      if (auto group = groupFromSummaryJson(element)) groups.push_back(std::move(group));
    }
    bool present = false;
    // The next cursor stands beside "data" at the top of the reply, so it is read from the
    // document. If it is absent, `next` stays empty, which tells the caller there is no further
    // page.
    next = stringMember(document, "cursor", present);
  }
  clearReleasedGroups();
  return VQCursorResult(std::move(groups), next);
}

VQGroupManager::GroupPtr VQGroupManager::groupFromDetailJson(const rapidjson::Value& element) {
  const std::string id = groupIdOf(element);
  if (id.empty()) return nullptr;
  auto group = groupWithId(id);
  auto& data = group->privateData();
  // Held over all the setters, so a reader taking the same lock does not see the new setting with
  // the old owner or subject.
  std::lock_guard guard(data.lock());
  data.setSetting(VQGroupRequests::parseGroupSetting(element));
  bool present = false;
  // `present` separates a missing member from an empty one: a reply without "description" keeps
  // the text already known, while an empty description replaces it.
  if (std::string owner = stringMember(element, "owner", present); present) data.setOwner(owner);
  if (std::string subject = stringMember(element, "groupname", present); present) data.setSubject(subject);
  if (std::string text = stringMember(element, "description", present); present) data.setDescription(text);
  return group;
}

VQGroupManager::GroupPtr VQGroupManager::groupFromSummaryJson(const rapidjson::Value& element) {
  const std::string id = groupIdOf(element);
  if (id.empty()) return nullptr;
  auto group = groupWithId(id);
  bool present = false;
  // Only the subject is taken over. The object may be one the user has already joined, and its
  // owner, setting and description must not be lost to a short listing.
  if (std::string subject = stringMember(element, "groupname", present); present) {
    group->privateData().setSubject(subject);
  }
  return group;
}

// --- logout and connection ---

void VQGroupManager::onDestroy() {
  // The local copy keeps the group objects alive until releaseMUCs() has ended their requests,
  // though the maps are emptied before that.
  const auto registry = takeAll(groupRegistry_);
  {
    std::lock_guard lock(joinedGroups_.mutex);
    joinedGroups_.items.clear();
  }
  {
    std::lock_guard lock(groupsInFlight_.mutex);
    groupsInFlight_.items.clear();
  }
  // Makes the first allMyGroups() after the next login read the store again instead of returning
  // the emptied map.
  myGroupsLoaded_ = 0;
  // A request still waiting ends with "not logged in", never with success.
  releaseMUCs(registry, VQError::USER_NOT_LOGIN);
}

// Ends the waits of the groups listed as in flight with the connection's error. Joined groups
// stay, so the lists remain usable offline.
void VQGroupManager::onDisconnect(std::shared_ptr<VQError> error) {
  cancelInFlightWaits(groupsInFlight_, error);
}

// --- events ---

void VQGroupManager::handleMucEvent(const protocol::MUCBody& body) {
  // Rooms and groups arrive through the same event, and rooms are not handled here.
  if (body.isChatroom()) return;
  // The copy is needed because the worker handles the event after this call has returned. `failed`
  // is set when a status is present with a non-zero code; an event without a status counts as
  // successful.
  GroupEvent event{body.mucId().name(), body.operation(), body.from().name(), {}, body.reason(),
                   body.status() != nullptr && body.status()->errorCode() != 0};
  for (const auto& to : body.tos()) event.tos.push_back(to.name());
  // Handled on the manager's worker: some events read the REST service or
  // wait for a request, which must not hold up the receive thread.
  worker_->addTask([this, event = std::move(event)] { handleGroupEvent(event); });
}

void VQGroupManager::handleOwnEvent(const GroupEvent& event) {
  // A failed operation changes nothing, so a join that was refused does not enter the group in the
  // list.
  if (event.failed || event.operation < 0 || event.operation > Op::DIRECT_JOINED) return;
  switch (event.operation) {
    case Op::CREATE:
    case Op::JOIN:
    case Op::INVITE_ACCEPT: {
      // If the group is already in the map, storing and announcing it again would only repeat the
      // work.
      if (myGroupById(event.groupId)) return;
      auto group = groupWithId(event.groupId);
      // Only a creation makes the user the owner; a joiner is a member.
      if (event.operation == Op::CREATE) group->privateData().setOwner(currentUserName());
      // Attached before the group enters the map, so whoever finds it there can use it for
      // requests at once.
      setupGroupMUC(group);
      addMyGroup(group);
      return;
    }
    case Op::DESTROY:
    case Op::LEAVE:
      removeMyGroup(event.groupId);
      return;
    case Op::DIRECT_JOINED:
      if (!event.groupId.empty()) callbackDirectJoinedGroup(event.groupId, event.from, event.reason);
      return;
    default:
      return;
  }
}

void VQGroupManager::handleGroupEvent(const GroupEvent& event) {
  // Events the user caused go a separate way: they update the lists and, apart from a direct join,
  // cause no listener call beyond the list update.
  if (event.from == currentUserName()) {
    handleOwnEvent(event);
    return;
  }
  const std::string& id = event.groupId;
  switch (event.operation) {
    case Op::DESTROY: {
      auto group = myGroupById(id);
      // A group missing from the map is still reported, with the registry's object, so the
      // listener gets a group and not null.
      callbackLeaveGroup(group ? group : groupWithId(id), kGroupDestroyed);
      return;
    }
    case Op::APPLY:
      if (!id.empty()) callbackApplyToJoinGroup(id, event.from, event.reason);
      return;
    case Op::APPLY_ACCEPT:
      callbackAcceptionFromGroup(id);
      return;
    case Op::APPLY_DECLINE:
      post([id, reason = event.reason](VQGroupManagerListener& listener) {
        listener.onReceiveDeclinedJoinGroup(id, reason);
      });
      return;
    case Op::INVITE: {
      if (id.empty()) return;
      const auto options = configManager_->getChatConfigs();
      if (options && options->isAutoAcceptGroupInvitation) {
        callbackAutoAcceptInvite(id, event.from, event.reason);
      } else {
        post([id, inviter = event.from, message = event.reason](VQGroupManagerListener& listener) {
          listener.onReceiveGroupInvitation(id, inviter, message);
        });
      }
      return;
    }
    case Op::INVITE_ACCEPT:
      if (!id.empty()) callbackInviteAcception(id, event.from);
      return;
    case Op::INVITE_DECLINE:
      if (id.empty()) return;
      if (auto group = myGroupById(id)) {
        post([group, invitee = event.from, reason = event.reason](VQGroupManagerListener& listener) {
          listener.onReceiveDeclinedGroupInvitation(group, invitee, reason);
        });
      }
      return;
    case Op::KICK: {
      // A removal of other members is ignored; only one that names this user ends the membership.
      if (std::find(event.tos.begin(), event.tos.end(), currentUserName()) == event.tos.end()) return;
      auto group = myGroupById(id);
      if (!group) {
        group = groupWithId(id);
        // An object fresh from the registry has little more than its id, so its details are read
        // before the listener gets it.
        VQGroupRequests::of(group->privateData()).fetchSpecification(*configManager_, false);
      }
      callbackLeaveGroup(group, kGroupUserRemoved);
      return;
    }
    case Op::DIRECT_JOINED:
      if (!id.empty()) callbackDirectJoinedGroup(id, event.from, event.reason);
      return;
    default:
      return;
  }
}

void VQGroupManager::onLeave(VQGroupPrivate& group, int reason) {
  // Acts only while the group is still in the map. If an event has already removed it, the
  // departure is not reported a second time. A reason of 0 means the user was removed, any other
  // that the group was destroyed.
  if (auto joined = myGroupByPrivate(group)) {
    callbackLeaveGroup(joined, reason != 0 ? kGroupDestroyed : kGroupUserRemoved);
  }
}

void VQGroupManager::callbackLeaveGroup(const GroupPtr& group, int reason) {
  if (!group) return;
  // Removed before the report is posted, so a listener that asks for the joined groups in its call
  // no longer finds this one.
  removeMyGroup(group->groupId());
  post([group, reason](VQGroupManagerListener& listener) { listener.onReceiveLeavedGroup(group, reason); });
}

void VQGroupManager::callbackApplyToJoinGroup(const std::string& id, const std::string& applicant,
                                              const std::string& reason) {
  auto group = myGroupById(id);
  if (!group) {
    VQError error;
    // An application for a group not in the map counts only if the fetched details name this user
    // as owner; otherwise it is dropped silently. For a group in the map no fetch is made.
    group = fetchGroupSpecification(id, error, false);
    if (!group || VQUtils::toLower(group->owner()) != currentUserName()) return;
  }
  post([group, applicant, reason](VQGroupManagerListener& listener) {
    listener.onReceiveJoinGroupApplication(group, applicant, reason);
  });
}

void VQGroupManager::callbackAcceptionFromGroup(const std::string& id) {
  auto group = groupWithId(id);
  // The details are read first, so that addMyGroup() writes them to the store along with the
  // group.
  VQGroupRequests::of(group->privateData()).fetchSpecification(*configManager_, false);
  setupGroupMUC(group);
  addMyGroup(group);
  post([group](VQGroupManagerListener& listener) { listener.onReceiveAcceptedJoinGroup(group); });
}

void VQGroupManager::callbackAutoAcceptInvite(const std::string& id, const std::string& inviter,
                                              const std::string& message) {
  VQError error;
  auto group = acceptInvitationFromGroup(id, inviter, error);
  // If the acceptance fails, the listeners hear nothing, neither a join nor the invitation itself.
  if (error.code != VQError::NO_ERROR || !group) return;
  post([group, inviter, message](VQGroupManagerListener& listener) {
    listener.onJoinedGroup(group, inviter, message);
  });
}

void VQGroupManager::callbackInviteAcception(const std::string& id, const std::string& invitee) {
  auto group = myGroupById(id);
  if (!group) return;
  auto& data = group->privateData();
  {
    // One lock spans reading, copying and setting, so two changes at once cannot lose a member.
    // With members a and b and a count of 3, accepting c gives a, b, c and 4. If no member list
    // has been loaded, only the count rises, since a list with just the new member would look
    // complete.
    std::lock_guard guard(data.lock());
    if (const auto members = data.members()) {
      auto updated = std::make_unique<VQNameList>(*members);
      updated->push_back(invitee);
      data.setMembers(std::move(updated));
    }
    data.setOccupantsCount(data.occupantsCount() + 1);
  }
  database_->updateGroup(group);
  post([group, invitee](VQGroupManagerListener& listener) {
    listener.onReceiveAcceptedGroupInvitation(group, invitee);
  });
}

void VQGroupManager::callbackDirectJoinedGroup(const std::string& id, const std::string& inviter,
                                               const std::string& message) {
  auto group = myGroupById(id);
  // A group already joined is reported straight away. Otherwise its details must be fetched first,
  // and if that fails the group is neither added nor reported.
  if (!group) {
    VQError error;
    group = fetchGroupSpecification(id, error, false);
    if (!group) return;
    addMyGroup(group);
  }
  post([group, inviter, message](VQGroupManagerListener& listener) {
    listener.onJoinedGroup(group, inviter, message);
  });
}

}  // namespace velquo
