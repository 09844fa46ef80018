/*
 * Answers the managers' login and connection questions by asking the engine client, with a null
 * client counting as neither logged in nor connected.
 */
#include "engine/client/VQManager.h"

#include "engine/core/VQChatClient.h"

namespace vqsdk {

bool VQManager::isLoggedIn() const { return client_ != nullptr && client_->isLoggedIn(); }

bool VQManager::isConnected() const { return client_ != nullptr && client_->isConnected(); }

VQErrorPtr VQManager::userNotLoginError() {
  return VQError::errorWithDescription(VQErrorText::kUserNotLogin, velquo::VQError::USER_NOT_LOGIN);
}

}  // namespace vqsdk
