/*
 * Turns engine group events into calls on the app's delegates. The engine holds only the inner
 * EngineSide object, which passes each event to the outer listener's method of the same name. That
 * method converts the strings and wraps the engine groups once, on the calling thread, then
 * captures the results by value in a closure. The closure goes to the shared multicast list, which
 * runs it for the registered delegates, so no closure refers back to the engine's arguments.
 */
#include "engine/client/VQGroupManagerListener.h"

#include "engine/client/VQStringUtil.h"
#include "engine/social/VQGroupManager.h"

namespace vqsdk {

// Both listener classes have the same short name. Inside this class the unqualified name finds the
// engine base first, so the vqsdk:: prefix on the owner and on GroupPtr has to stay.
class VQGroupManagerListener::EngineSide final : public velquo::VQGroupManagerListener {
 public:
  explicit EngineSide(vqsdk::VQGroupManagerListener& owner) : owner_(owner) {}
  void onReceiveGroupInvitation(const std::string& groupId, const std::string& inviter,
                                const std::string& message) override {
    owner_.onReceiveGroupInvitation(groupId, inviter, message);
  }
  void onReceiveAcceptedGroupInvitation(const vqsdk::VQGroupManagerListener::GroupPtr& group,
                                        const std::string& invitee) override {
    owner_.onReceiveAcceptedGroupInvitation(group, invitee);
  }
  void onReceiveDeclinedGroupInvitation(const vqsdk::VQGroupManagerListener::GroupPtr& group,
                                        const std::string& invitee, const std::string& reason) override {
    owner_.onReceiveDeclinedGroupInvitation(group, invitee, reason);
  }
  void onJoinedGroup(const vqsdk::VQGroupManagerListener::GroupPtr& group, const std::string& inviter,
                     const std::string& message) override {
    owner_.onJoinedGroup(group, inviter, message);
  }
  void onReceiveLeavedGroup(const vqsdk::VQGroupManagerListener::GroupPtr& group, int reason) override {
    owner_.onReceiveLeavedGroup(group, reason);
  }
  void onReceiveJoinGroupApplication(const vqsdk::VQGroupManagerListener::GroupPtr& group, const std::string& applicant,
                                     const std::string& reason) override {
    owner_.onReceiveJoinGroupApplication(group, applicant, reason);
  }
  void onReceiveAcceptedJoinGroup(const vqsdk::VQGroupManagerListener::GroupPtr& group) override {
    owner_.onReceiveAcceptedJoinGroup(group);
  }
  void onReceiveDeclinedJoinGroup(const std::string& groupId, const std::string& reason) override {
    owner_.onReceiveDeclinedJoinGroup(groupId, reason);
  }
  void onUpdateMyGroupList(const std::vector<vqsdk::VQGroupManagerListener::GroupPtr>& groups) override {
    owner_.onUpdateMyGroupList(groups);
  }

 private:
  // A plain back reference: the owner holds this object through engineSide_ and cannot be copied,
  // so the reference keeps pointing at the right listener for as long as this object exists.
  vqsdk::VQGroupManagerListener& owner_;
};

// engineSide_ is declared before delegates_, so the delegate list does not exist yet when
// EngineSide is built. Its constructor may store the reference but must not call the owner.
VQGroupManagerListener::VQGroupManagerListener() : engineSide_(std::make_unique<EngineSide>(*this)) {}

// Defaulted here and not in the header, because the unique_ptr can delete EngineSide only where
// that class is complete.
VQGroupManagerListener::~VQGroupManagerListener() = default;

// The pointer stays owned by this listener. It has to be unregistered from the engine before the
// listener is destroyed, or the engine would call into freed memory.
velquo::VQGroupManagerListener* VQGroupManagerListener::engineListener() const { return engineSide_.get(); }

namespace {

std::string text(const std::string& engineText) { return VQStringUtil::stdToNSString(engineText); }

}  // namespace

void VQGroupManagerListener::onReceiveGroupInvitation(const std::string& groupId, const std::string& inviter,
                                                      const std::string& message) {
  // The init captures make converted copies, because the closure can run on a delegate's queue
  // after the engine's string references are gone.
  delegates_.invoke([groupId = text(groupId), inviter = text(inviter), message = text(message)](
                        VQGroupManagerDelegate& delegate) { delegate.didReceiveGroupInvitation(groupId, inviter, message); });
}

void VQGroupManagerListener::onReceiveAcceptedGroupInvitation(const GroupPtr& group, const std::string& invitee) {
  // An answer makes no sense to a delegate without its group, so the event ends here, before
  // anything is wrapped or queued.
  if (!group) return;
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group), invitee = text(invitee)](
                        VQGroupManagerDelegate& delegate) { delegate.didReceiveAcceptedGroupInvitation(group, invitee); });
}

void VQGroupManagerListener::onReceiveDeclinedGroupInvitation(const GroupPtr& group, const std::string& invitee,
                                                              const std::string& reason) {
  if (!group) return;
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group), invitee = text(invitee), reason = text(reason)](
                        VQGroupManagerDelegate& delegate) {
    delegate.didReceiveDeclinedGroupInvitation(group, invitee, reason);
  });
}

void VQGroupManagerListener::onJoinedGroup(const GroupPtr& group, const std::string& inviter,
                                           const std::string& message) {
  // Unlike the two invitation answers, there is no null check: a join is reported even when the
  // engine supplies no group, so delegates must be ready for a null one.
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group), inviter = text(inviter), message = text(message)](
                        VQGroupManagerDelegate& delegate) { delegate.didJoinedGroup(group, inviter, message); });
}

void VQGroupManagerListener::onReceiveLeavedGroup(const GroupPtr& group, int reason) {
  // The engine's own number is never forwarded. Any reason other than kGroupUserRemoved, including
  // one added to the engine later, is reported as 2 until it gets its own case here.
  const int sent = reason == velquo::kGroupUserRemoved ? VQGroupLeaveReasonBeRemoved : VQGroupLeaveReasonDestroyed;
  // The group is wrapped in the capture, once per event, so the delegates share one wrapper and do
  // not get one each.
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group), sent](VQGroupManagerDelegate& delegate) {
    delegate.didReceiveLeavedGroup(group, sent);
  });
}

void VQGroupManagerListener::onReceiveJoinGroupApplication(const GroupPtr& group, const std::string& applicant,
                                                           const std::string& reason) {
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group), applicant = text(applicant), reason = text(reason)](
                        VQGroupManagerDelegate& delegate) {
    delegate.didReceiveJoinGroupApplication(group, applicant, reason);
  });
}

void VQGroupManagerListener::onReceiveAcceptedJoinGroup(const GroupPtr& group) {
  delegates_.invoke([group = VQGroup::groupWithCoreImpl(group)](VQGroupManagerDelegate& delegate) {
    delegate.didReceiveAcceptedJoinGroup(group);
  });
}

void VQGroupManagerListener::onReceiveDeclinedJoinGroup(const std::string& groupId, const std::string& reason) {
  // Only the group id comes with this event, so there is nothing to wrap.
  delegates_.invoke([groupId = text(groupId), reason = text(reason)](VQGroupManagerDelegate& delegate) {
    delegate.didReceiveDeclinedJoinGroup(groupId, reason);
  });
}

void VQGroupManagerListener::onUpdateMyGroupList(const std::vector<GroupPtr>& groups) {
  // The array keeps the engine's order and has one entry per engine group. An empty list is still
  // sent, as an empty array, so delegates can tell that no groups remain.
  VQGroupArray wrapped;
  wrapped.reserve(groups.size());
  for (const GroupPtr& group : groups) wrapped.push_back(VQGroup::groupWithCoreImpl(group));
  delegates_.invoke([wrapped](VQGroupManagerDelegate& delegate) { delegate.didUpdateGroupList(wrapped); });
}

void VQGroupManagerListener::addDelegate(const std::shared_ptr<VQGroupManagerDelegate>& delegate,
                                         std::shared_ptr<foundation::DispatchQueue> queue) {
  // The default is filled in here, so the multicast list is always given a real queue by this
  // path.
  delegates_.addDelegate(delegate, queue ? std::move(queue) : foundation::DispatchQueue::main());
}

void VQGroupManagerListener::removeDelegate(const VQGroupManagerDelegate* delegate) {
  delegates_.removeDelegate(delegate);
}

}  // namespace vqsdk
