#include "engine/client/VQManager.h"

#include "engine/core/VQChatClient.h"

namespace vqsdk {

bool VQManager::isLoggedIn() const { return client_ != nullptr && client_->isLoggedIn(); }

bool VQManager::isConnected() const { return client_ != nullptr && client_->isConnected(); }

}  // namespace vqsdk
