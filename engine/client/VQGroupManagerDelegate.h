#pragma once
// VQGroupManagerDelegate: what the app hears about its groups. Every
// method is optional. Calls arrive on the queue the delegate was registered
// with (the main queue when none was given).

#include <string>

#include "engine/client/VQGroup.h"

namespace vqsdk {

// Why the user is out of a group, as the delegate hears it.
enum VQGroupLeaveReason : int { VQGroupLeaveReasonBeRemoved = 0, VQGroupLeaveReasonDestroyed = 2 };

class VQGroupManagerDelegate {
 public:
  virtual ~VQGroupManagerDelegate() = default;
  virtual void didReceiveGroupInvitation(const std::string& /*groupId*/, const std::string& /*inviter*/,
                                         const std::string& /*message*/) {}
  virtual void didReceiveAcceptedGroupInvitation(const VQGroupPtr& /*group*/, const std::string& /*invitee*/) {}
  virtual void didReceiveDeclinedGroupInvitation(const VQGroupPtr& /*group*/, const std::string& /*invitee*/,
                                                 const std::string& /*reason*/) {}
  // The group is null when the engine had none.
  virtual void didJoinedGroup(const VQGroupPtr& /*group*/, const std::string& /*inviter*/,
                              const std::string& /*message*/) {}
  virtual void didReceiveLeavedGroup(const VQGroupPtr& /*group*/, int /*reason*/) {}
  virtual void didReceiveJoinGroupApplication(const VQGroupPtr& /*group*/, const std::string& /*applicant*/,
                                              const std::string& /*reason*/) {}
  virtual void didReceiveAcceptedJoinGroup(const VQGroupPtr& /*group*/) {}
  virtual void didReceiveDeclinedJoinGroup(const std::string& /*groupId*/, const std::string& /*reason*/) {}
  virtual void didUpdateGroupList(const VQGroupArray& /*groups*/) {}
};

}  // namespace vqsdk
