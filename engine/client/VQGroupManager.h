#pragma once
// vqsdk::VQGroupManager: the app's door to its groups. A thin, stateless
// layer over the engine group manager: each operation checks its arguments,
// converts them, calls one engine operation and wraps the result into
// interface groups; engine failures keep their code and description. It also
// keeps the user's per-group push-ignore setting and hands group events to
// the delegates through the group listener adapter.
//
// Checks, in the order each operation runs them (the first that fails ends
// it): L logged in (201 "User not login"), G group id not empty (600 "Group
// id is invalid"), U applicant or inviter not empty (101 "User name is
// illegal"). Most operations check L then G; creation and the list reads L
// only; the four answers U, G, L; ignoreGroupPush G, L.
//
// Thread safety: every member may be called from any thread; blocking forms
// wait for the server's answer. Async twins run the blocking form on the
// global queue and call their block there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQError.h"
#include "engine/client/VQGroup.h"
#include "engine/client/VQGroupManagerListener.h"
#include "engine/client/VQManager.h"

namespace velquo {
class VQError;
class VQGroup;
class VQGroupManager;
}  // namespace velquo

namespace vqsdk {

namespace VQGroupErrorText {
inline constexpr const char* kGroupIdInvalid = "Group id is invalid";
inline constexpr const char* kUserNameIllegal = "User name is illegal";
}  // namespace VQGroupErrorText

class VQGroupManager : public VQManager, public std::enable_shared_from_this<VQGroupManager> {
 public:
  using Names = std::vector<std::string>;
  using GroupPage = VQCursorResult<VQGroupPtr>;
  using SuccessBlock = std::function<void()>;
  using GroupBlock = std::function<void(VQGroupPtr)>;
  using GroupsBlock = std::function<void(VQGroupArray)>;
  using NamesBlock = std::function<void(Names)>;
  using PageBlock = std::function<void(std::shared_ptr<GroupPage>)>;
  using FailureBlock = std::function<void(VQErrorPtr)>;

  // Registers the adapter with the engine group manager (when given).
  VQGroupManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability,
                 std::shared_ptr<velquo::VQGroupManager> core);
  ~VQGroupManager() override;

  // Local reads; nothing when not logged in (getAllGroups also on an engine error).
  std::optional<VQGroupArray> getAllGroups();
  std::optional<VQGroupArray> loadAllMyGroupsFromDB();
  std::optional<Names> getAllIgnoredGroupIds();

  VQGroupArray getMyGroupsFromServerWithError(VQErrorPtr* error = nullptr);
  std::shared_ptr<GroupPage> getPublicGroupsFromServerWithCursor(const std::string& cursor, int pageSize,
                                                                 VQErrorPtr* error = nullptr);
  VQGroupPtr searchPublicGroupWithId(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr createGroupWithSubject(const std::string& subject, const std::string& description, const Names& invitees,
                                    const std::string& message, const std::shared_ptr<VQGroupOptions>& setting,
                                    VQErrorPtr* error = nullptr);
  VQGroupPtr fetchGroupInfo(const std::string& groupId, bool includeMembersList, VQErrorPtr* error = nullptr);
  Names fetchGroupBansList(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr addOccupants(const Names& occupants, const std::string& groupId, const std::string& welcomeMessage,
                          VQErrorPtr* error = nullptr);
  VQGroupPtr removeOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr blockOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr unblockOccupants(const Names& occupants, const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr changeGroupSubject(const std::string& subject, const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr changeDescription(const std::string& description, const std::string& groupId,
                               VQErrorPtr* error = nullptr);
  VQGroupPtr leaveGroup(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr destroyGroup(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr blockGroup(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr unblockGroup(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr joinPublicGroup(const std::string& groupId, VQErrorPtr* error = nullptr);
  VQGroupPtr applyJoinPublicGroup(const std::string& groupId, const std::string& message,
                                  VQErrorPtr* error = nullptr);
  VQErrorPtr acceptJoinApplication(const std::string& groupId, const std::string& applicant);
  VQErrorPtr declineJoinApplication(const std::string& groupId, const std::string& applicant,
                                    const std::string& reason);
  VQGroupPtr acceptInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                       VQErrorPtr* error = nullptr);
  VQErrorPtr declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                        const std::string& reason);
  VQErrorPtr ignoreGroupPush(const std::string& groupId, bool ignore);

  void asyncGetMyGroupsFromServer(GroupsBlock success, FailureBlock failure);
  void asyncGetPublicGroupsFromServerWithCursor(const std::string& cursor, int pageSize, PageBlock success,
                                                FailureBlock failure);
  void asyncSearchPublicGroupWithId(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncCreateGroupWithSubject(const std::string& subject, const std::string& description, const Names& invitees,
                                   const std::string& message, const std::shared_ptr<VQGroupOptions>& setting,
                                   GroupBlock success, FailureBlock failure);
  void asyncFetchGroupInfo(const std::string& groupId, bool includeMembersList, GroupBlock success,
                           FailureBlock failure);
  void asyncFetchGroupBansList(const std::string& groupId, NamesBlock success, FailureBlock failure);
  void asyncAddOccupants(const Names& occupants, const std::string& groupId, const std::string& welcomeMessage,
                         GroupBlock success, FailureBlock failure);
  void asyncRemoveOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                            FailureBlock failure);
  void asyncBlockOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                           FailureBlock failure);
  void asyncUnblockOccupants(const Names& occupants, const std::string& groupId, GroupBlock success,
                             FailureBlock failure);
  void asyncChangeGroupSubject(const std::string& subject, const std::string& groupId, GroupBlock success,
                               FailureBlock failure);
  void asyncChangeDescription(const std::string& description, const std::string& groupId, GroupBlock success,
                              FailureBlock failure);
  void asyncLeaveGroup(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncDestroyGroup(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncBlockGroup(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncUnblockGroup(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncJoinPublicGroup(const std::string& groupId, GroupBlock success, FailureBlock failure);
  void asyncApplyJoinPublicGroup(const std::string& groupId, const std::string& message, GroupBlock success,
                                 FailureBlock failure);
  void asyncAcceptJoinApplication(const std::string& groupId, const std::string& applicant, SuccessBlock success,
                                  FailureBlock failure);
  void asyncDeclineJoinApplication(const std::string& groupId, const std::string& applicant,
                                   const std::string& reason, SuccessBlock success, FailureBlock failure);
  void asyncAcceptInvitationFromGroup(const std::string& groupId, const std::string& inviter, GroupBlock success,
                                      FailureBlock failure);
  void asyncDeclineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                       const std::string& reason, SuccessBlock success, FailureBlock failure);
  void asyncIgnoreGroupPush(const std::string& groupId, bool ignore, SuccessBlock success, FailureBlock failure);

  // Held weakly; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQGroupManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  void removeDelegate(const VQGroupManagerDelegate* delegate);
  VQMulticastDelegate<VQGroupManagerDelegate>& delegates() { return groupListener_->delegates(); }
  // Unregisters the adapter from the engine; the client calls it before it
  // lets the engine go.
  void removeGroupListener();

 private:
  using CoreGroup = std::shared_ptr<velquo::VQGroup>;
  using GroupCall = std::function<CoreGroup(velquo::VQGroupManager&, velquo::VQError&)>;
  using AnswerCall = std::function<void(velquo::VQGroupManager&, velquo::VQError&)>;
  // L, then G when `groupId` is checked, then the call; the result is the
  // engine's group, or null on an engine error when `nilOnError`.
  VQGroupPtr groupOperation(const std::string* groupId, bool nilOnError, VQErrorPtr* error, const GroupCall& call);
  // U, G, L, then the call.
  VQErrorPtr answer(const std::string& groupId, const std::string& user, const AnswerCall& call);
  bool loggedIn() const;
  template <typename Result>
  void runAsync(std::function<Result(VQGroupManager&, VQErrorPtr*)> operation,
                std::function<void(Result)> success, FailureBlock failure);
  void runAsyncError(std::function<VQErrorPtr(VQGroupManager&)> operation, SuccessBlock success,
                     FailureBlock failure);

  std::shared_ptr<velquo::VQGroupManager> core_;
  std::unique_ptr<VQGroupManagerListener> groupListener_;
  bool listening_ = false;
};

}  // namespace vqsdk
