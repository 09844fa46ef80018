// VQClient's group and contact managers.
#include "engine/client/VQClient.h"
#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "engine/core/VQChatClient.h"

namespace vqsdk {

// Builds the manager on the first call and returns the same one afterwards; after
// releaseSocialManagers the next call builds a new one.
std::shared_ptr<VQGroupManager> VQClient::groupManager() {
  if (!chatClient_) return nullptr;
  std::lock_guard lock(stateLock_);
  if (!groupManager_) {
    groupManager_ = std::make_shared<VQGroupManager>(chatClient_.get(), reachability_, chatClient_->getGroupManager());
    // A weak link, so the manager does not keep the client alive through a reference cycle.
    groupManager_->setSdkClient(weak_from_this());
  }
  return groupManager_;
}

std::shared_ptr<VQContactManager> VQClient::contactManager() {
  if (!chatClient_) return nullptr;
  std::lock_guard lock(stateLock_);
  if (!contactManager_) {
    contactManager_ =
        std::make_shared<VQContactManager>(chatClient_.get(), reachability_, chatClient_->getContactManager());
    contactManager_->setSdkClient(weak_from_this());
  }
  return contactManager_;
}

void VQClient::releaseSocialManagers() {
  std::lock_guard lock(stateLock_);
  // Unregister before the reset: an app may still hold the shared pointer, and then the reset does
  // not run the destructor.
  if (groupManager_) groupManager_->removeGroupListener();
  if (contactManager_) contactManager_->removeContactListener();
  groupManager_.reset();
  contactManager_.reset();
}

}  // namespace vqsdk
