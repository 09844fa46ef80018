#pragma once
// vqsdk::VQGroupManagerListener: hears the engine group manager's events
// and sends each as a VQGroupManagerDelegate call to every registered
// delegate on its queue, with the engine groups wrapped into new
// interface groups. Leave reasons reach the delegates as 0 (removed) or 2
// (any other engine reason). Invitation answers without an engine group
// reach no delegate.
//
// Thread safety: events arrive on the engine's callback thread; delegates
// may be added and removed from any thread.

#include <memory>

#include "engine/client/VQGroupManagerDelegate.h"
#include "engine/client/VQMulticastDelegate.h"
#include "engine/social/VQGroupManager.h"

namespace vqsdk {

class VQGroupManagerListener : public velquo::VQGroupManagerListener {
 public:
  void onReceiveGroupInvitation(const std::string& groupId, const std::string& inviter,
                                const std::string& message) override;
  void onReceiveAcceptedGroupInvitation(const GroupPtr& group, const std::string& invitee) override;
  void onReceiveDeclinedGroupInvitation(const GroupPtr& group, const std::string& invitee,
                                        const std::string& reason) override;
  void onJoinedGroup(const GroupPtr& group, const std::string& inviter, const std::string& message) override;
  void onReceiveLeavedGroup(const GroupPtr& group, int reason) override;
  void onReceiveJoinGroupApplication(const GroupPtr& group, const std::string& applicant,
                                     const std::string& reason) override;
  void onReceiveAcceptedJoinGroup(const GroupPtr& group) override;
  void onReceiveDeclinedJoinGroup(const std::string& groupId, const std::string& reason) override;
  void onUpdateMyGroupList(const std::vector<GroupPtr>& groups) override;

  // A null delegate is ignored; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQGroupManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  // Removes every registration of the delegate.
  void removeDelegate(const VQGroupManagerDelegate* delegate);
  VQMulticastDelegate<VQGroupManagerDelegate>& delegates() { return delegates_; }

 private:
  VQMulticastDelegate<VQGroupManagerDelegate> delegates_;
};

}  // namespace vqsdk
