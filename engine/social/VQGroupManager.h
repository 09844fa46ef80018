#pragma once
// VQGroupManager: the engine's keeper of groups. It holds the registry that
// gives each group id one live VQGroup object, the user's joined groups in
// memory and in the store (loaded from the store or fetched from the REST
// service), the groups whose request is waiting for the server (woken with
// the error when the connection drops), and the group listeners. It runs the
// membership and administration requests of the user through each group's
// request channel (VQGroupRequests) and turns the server's group events into
// list changes and listener calls.
//
// Threads: list reads, fetches and the membership operations block their
// caller. Group events are copied on the receive thread and handled on the
// manager's own worker, which may read the REST service and wait for an
// automatic acceptance without holding up the reading of frames. Listener
// calls run on the session's callback thread under the listener lock, in
// the order the changes happen.
//
// Thread safety: every operation may be called from any thread. No manager
// lock is held while a request, the store or a listener runs.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/protocol/MUCBody.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQListenerSet.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTaskQueue.h"
#include "engine/session/VQConnectionListener.h"
#include "engine/social/VQCursorResult.h"
#include "engine/social/VQGroupPrivateListener.h"
#include "engine/social/VQSocialSession.h"
#include "engine/store/VQChatManagerInterface.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

class VQGroupRequests;

enum VQGroupLeaveReason : int { kGroupUserRemoved = 0, kGroupDestroyed = 1 };

// The listener interface, VQGroupManagerListener, is the store's
// (engine/store/VQChatManagerInterface.h), which the chat manager implements
// too; VQGroupManagerInterface is the part the chat manager calls.
class VQGroupManager : public VQGroupManagerInterface,
                       public VQManagerBase,
                       public protocol::MucEventHandler,
                       public VQGroupPrivateListener,
                       public VQConnectionListener {
 public:
  using GroupPtr = std::shared_ptr<VQGroup>;
  using GroupList = std::vector<GroupPtr>;
  using NameList = std::vector<std::string>;

  VQGroupManager(std::shared_ptr<VQConfigManager> configManager, std::shared_ptr<VQSocialSession> session,
                 std::shared_ptr<VQDatabase> database, VQRemoveConversation removeConversation);
  ~VQGroupManager() override;
  VQGroupManager(const VQGroupManager&) = delete;
  VQGroupManager& operator=(const VQGroupManager&) = delete;

  // --- listeners and lists ---
  void addListener(VQGroupManagerListener* listener);
  void removeListener(VQGroupManagerListener* listener);
  void clearListeners();
  // The one live group of the id, made on first use; never null.
  GroupPtr groupWithId(const std::string& groupId);
  GroupList allMyGroups(VQError& error);
  GroupList loadAllMyGroupsFromDB();
  GroupList fetchAllMyGroups(VQError& error);
  VQCursorResult fetchPublicGroupsWithCursor(const std::string& cursor, int pageSize, VQError& error);

  // --- membership and administration ---
  GroupPtr createGroup(const std::string& subject, const std::string& description,
                       const std::string& message, const VQGroupSetting& setting,
                       const NameList& invitees, VQError& error);
  GroupPtr joinPublicGroup(const std::string& groupId, VQError& error);
  GroupPtr applyJoinPublicGroup(const std::string& groupId, const std::string& nickname,
                                const std::string& message, VQError& error);
  GroupPtr leaveGroup(const std::string& groupId, VQError& error);
  GroupPtr destroyGroup(const std::string& groupId, VQError& error);
  GroupPtr addGroupMembers(const std::string& groupId, const NameList& users,
                           const std::string& welcome, VQError& error);
  GroupPtr removeGroupMembers(const std::string& groupId, const NameList& users, VQError& error);
  GroupPtr blockGroupMembers(const std::string& groupId, const NameList& users, VQError& error,
                             const std::string& reason);
  GroupPtr unblockGroupMembers(const std::string& groupId, const NameList& users, VQError& error);
  GroupPtr changeGroupSubject(const std::string& groupId, const std::string& subject, VQError& error);
  GroupPtr changeGroupDescription(const std::string& groupId, const std::string& description,
                                  VQError& error);
  GroupPtr fetchGroupSpecification(const std::string& groupId, VQError& error,
                                   bool includeMembers) override;
  // The group's own ban list (a copy of it), or null where refused.
  std::shared_ptr<const VQNameList> fetchGroupBans(const std::string& groupId, VQError& error);
  GroupPtr searchPublicGroup(const std::string& groupId, VQError& error);
  GroupPtr blockGroupMessage(const std::string& groupId, VQError& error);
  GroupPtr unblockGroupMessage(const std::string& groupId, VQError& error);
  void acceptJoinApplication(const std::string& groupId, const std::string& applicant, VQError& error);
  void declineJoinApplication(const std::string& groupId, const std::string& applicant,
                              const std::string& reason, VQError& error);
  GroupPtr acceptInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                     VQError& error);
  void declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                  const std::string& reason, VQError& error);

  // Makes a group joined: memory, store row, list announcement.
  void addMyGroup(const GroupPtr& group) override;
  void removeMyGroup(const std::string& groupId);
  GroupPtr myGroupById(const std::string& groupId);
  // The names without the user's own and without repeats, in order.
  NameList excludeCurrentUser(const NameList& users);
  void clearReleasedGroups();

  // --- VQManagerBase: at logout, forget every group (the store stays) ---
  void onDestroy() override;
  // --- protocol::MucEventHandler (receive thread) ---
  void handleMucEvent(const protocol::MUCBody& body) override;
  // --- VQGroupPrivateListener ---
  void onLeave(VQGroupPrivate& group, int reason) override;
  std::string currentUserName() override;
  // --- VQConnectionListener (callback thread) ---
  void onConnect() override {}
  void onDisconnect(std::shared_ptr<VQError> error) override;

 private:
  struct GroupEvent {
    std::string groupId;
    int operation;
    std::string from;
    NameList tos;
    std::string reason;
    bool failed;
  };
  void handleGroupEvent(const GroupEvent& event);
  void handleOwnEvent(const GroupEvent& event);
  void mergeMyGroups(const GroupList& fetched);
  void callbackMyGroupListUpdate();
  void post(std::function<void(VQGroupManagerListener&)> call);
  void setupGroupMUC(const GroupPtr& group);
  GroupPtr groupFromDetailJson(const rapidjson::Value& element);
  GroupPtr groupFromSummaryJson(const rapidjson::Value& element);
  GroupPtr myGroupByPrivate(const VQGroupPrivate& group);
  bool deleteMessagesOnExit() const;
  bool isOwner(const GroupPtr& group) const;
  bool loggedIn() const;
  bool connected() const;
  // Runs a request of the group while it is filed as in flight.
  int inFlight(const GroupPtr& group, const std::function<int()>& request);
  // The checks most operations share, in this order: logged in (201),
  // group id (600), connected (300), joined (`notJoinedCode`), then the
  // details read when the owner is unknown. `group` is the joined
  // group when there is one; false when a check failed.
  bool prepare(const std::string& groupId, int notJoinedCode, GroupPtr& group, VQError& error);
  // The first two of them: logged in (201), then group id (600).
  bool checkLoginAndId(const std::string& groupId, VQError& error);
  // The same checks without the details read.
  bool checkJoined(const std::string& groupId, int notJoinedCode, GroupPtr& group, VQError& error);
  // Reads the group's details without members when the owner is unknown
  // (or always); false when the read failed or gave no setting.
  bool ensureDetails(const GroupPtr& group, bool always, VQError& error);
  GroupPtr joinOrApply(const std::string& groupId, const std::string& message, bool apply, VQError& error);
  // The operations open to the owner alone (`asOwner`) or to every member
  // but the owner: the shared checks with `notJoinedCode`, the role test
  // (603), then `request` on the attached group, filed as in flight. Gives
  // the request's code, or -1 when it sent nothing (`error` then says why,
  // when a check failed); `group` is the joined group when there is one.
  int runAsRole(const std::string& groupId, bool asOwner, int notJoinedCode, GroupPtr& group,
                VQError& error, const std::function<int(VQGroupRequests&)>& request);
  // runAsRole for the changes of a group (not joined: 603); the row is
  // rewritten after success.
  GroupPtr roleRequest(const std::string& groupId, bool asOwner, VQError& error,
                       const std::function<int(VQGroupRequests&)>& request);
  // runAsRole for leaving or destroying a group (not joined: 602); the group
  // is no longer this user's after success.
  GroupPtr endMembership(const std::string& groupId, bool asOwner, VQError& error,
                         const std::function<int(VQGroupRequests&)>& request);

  void callbackLeaveGroup(const GroupPtr& group, int reason);
  void callbackApplyToJoinGroup(const std::string& id, const std::string& applicant, const std::string& reason);
  void callbackAcceptionFromGroup(const std::string& id);
  void callbackAutoAcceptInvite(const std::string& id, const std::string& inviter, const std::string& message);
  void callbackInviteAcception(const std::string& id, const std::string& invitee);
  void callbackDirectJoinedGroup(const std::string& id, const std::string& inviter, const std::string& message);

  VQMap<std::string, GroupPtr> joinedGroups_;
  VQMap<std::string, std::weak_ptr<VQGroup>> groupRegistry_;
  VQMap<std::string, GroupPtr> groupsInFlight_;
  std::shared_ptr<VQConfigManager> configManager_;
  std::shared_ptr<VQSocialSession> session_;
  std::shared_ptr<VQDatabase> database_;
  VQRemoveConversation removeConversation_;
  std::string chatDomain_;
  // Called on the session's callback thread.
  VQQueuedListeners<VQGroupManagerListener> listeners_;
  std::atomic<int> myGroupsLoaded_{0};
  // Declared last: destroyed first, so no event task outlives the tables.
  std::unique_ptr<VQTaskQueue::VQTaskQueueThread> worker_;
};

}  // namespace velquo
