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

namespace velquo {
class VQGroupManagerListener;
class VQGroup;
}  // namespace velquo

namespace vqsdk {

class VQGroupManagerListener {
 public:
  using GroupPtr = std::shared_ptr<velquo::VQGroup>;
  VQGroupManagerListener();
  ~VQGroupManagerListener();
  VQGroupManagerListener(const VQGroupManagerListener&) = delete;
  VQGroupManagerListener& operator=(const VQGroupManagerListener&) = delete;

  // The object to register with the engine: it passes each engine event
  // to the method of the same name here.
  velquo::VQGroupManagerListener* engineListener() const;

  void onReceiveGroupInvitation(const std::string& groupId, const std::string& inviter, const std::string& message);
  void onReceiveAcceptedGroupInvitation(const GroupPtr& group, const std::string& invitee);
  void onReceiveDeclinedGroupInvitation(const GroupPtr& group, const std::string& invitee, const std::string& reason);
  void onJoinedGroup(const GroupPtr& group, const std::string& inviter, const std::string& message);
  void onReceiveLeavedGroup(const GroupPtr& group, int reason);
  void onReceiveJoinGroupApplication(const GroupPtr& group, const std::string& applicant, const std::string& reason);
  void onReceiveAcceptedJoinGroup(const GroupPtr& group);
  void onReceiveDeclinedJoinGroup(const std::string& groupId, const std::string& reason);
  void onUpdateMyGroupList(const std::vector<GroupPtr>& groups);

  // A null delegate is ignored; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQGroupManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  // Removes every registration of the delegate.
  void removeDelegate(const VQGroupManagerDelegate* delegate);
  VQMulticastDelegate<VQGroupManagerDelegate>& delegates() { return delegates_; }

 private:
  class EngineSide;
  std::unique_ptr<EngineSide> engineSide_;
  VQMulticastDelegate<VQGroupManagerDelegate> delegates_;
};

}  // namespace vqsdk
