#pragma once
// VQContactManagerDelegate: what the app hears about its contacts. Every
// method is optional. Calls arrive on the queue the delegate was registered
// with (the main queue when none was given).

#include <string>

namespace vqsdk {

class VQContactManagerDelegate {
 public:
  virtual ~VQContactManagerDelegate() = default;
  virtual void didReceiveAddedFromUsername(const std::string& /*username*/) {}
  virtual void didReceiveDeletedFromUsername(const std::string& /*username*/) {}
  // The message is empty, never missing, when the inviter gave none.
  virtual void didReceiveFriendInvitationFromUsername(const std::string& /*username*/,
                                                      const std::string& /*message*/) {}
  virtual void didReceiveAgreedFromUsername(const std::string& /*username*/) {}
  virtual void didReceiveDeclinedFromUsername(const std::string& /*username*/) {}
};

}  // namespace vqsdk
