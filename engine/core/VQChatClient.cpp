/*
 * Forwards the engine's public calls to one VQChatClientImpl, which holds the managers. Login,
 * logout, listeners and network changes go to the implementation itself; connection state,
 * reconnection and the heartbeat go to its session manager, and the token to its configuration
 * manager. The REST calls take a third route: a VQUserRestCalls helper is built for the call and
 * handed the configuration manager and a way to read the login state. No state is cached here, so
 * the state queries ask the session manager anew.
 */
#include "engine/core/VQChatClient.h"

namespace velquo {

VQChatClient::VQChatClient() : impl_(std::make_unique<VQChatClientImpl>()) {}

VQChatClient::~VQChatClient() = default;

std::unique_ptr<VQChatClient> VQChatClient::create(std::shared_ptr<VQChatConfigs> options) {
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<VQChatClient> client(new VQChatClient());
  // init builds the managers, so it has to run before the client is handed out; several forwards
  // below dereference what it creates.
  client->impl_->init(std::move(options));
  return client;
}

std::shared_ptr<VQError> VQChatClient::login(const std::string& userName, const std::string& password) {
  return impl_->login(userName, password);
}

std::shared_ptr<VQError> VQChatClient::autoLogin(const std::string& userName, const std::string& password) {
  return impl_->autoLogin(userName, password);
}

void VQChatClient::logout() { impl_->logout(); }

std::shared_ptr<VQError> VQChatClient::createAccount(const std::string& userName, const std::string& password) {
  return impl_->createAccount(userName, password);
}

void VQChatClient::addConnectionListener(VQConnectionListener* listener) { impl_->addConnectionListener(listener); }

void VQChatClient::removeConnectionListener(VQConnectionListener* listener) {
  impl_->removeConnectionListener(listener);
}

std::shared_ptr<VQChatConfigs> VQChatClient::getChatConfigs() { return impl_->getChatConfigs(); }

// Gives out a reference, not a copy: writes through it change the login info the engine itself
// uses.
VQLoginInfo& VQChatClient::getLoginInfo() { return impl_->configManager()->loginInfo(); }

std::shared_ptr<VQDatabase> VQChatClient::getDatabase() { return impl_->database(); }

std::shared_ptr<VQChatManager> VQChatClient::getChatManager() { return impl_->chatManager(); }
std::shared_ptr<VQGroupManager> VQChatClient::getGroupManager() { return impl_->groupManager(); }
std::shared_ptr<VQChatroomManager> VQChatClient::getChatroomManager() { return impl_->chatroomManager(); }
std::shared_ptr<VQContactManager> VQChatClient::getContactManager() { return impl_->contactManager(); }

void VQChatClient::onNetworkChanged(int networkType) { impl_->onNetworkChanged(networkType); }

bool VQChatClient::isConnected() {
  return impl_->sessionManager()->connectState() == VQSessionManager::kConnected;
}

bool VQChatClient::isLoggedIn() { return impl_->sessionManager()->loginState() == VQSessionManager::kLoggedIn; }

void VQChatClient::reconnect() { impl_->sessionManager()->reconnect(); }

void VQChatClient::sendPing() { impl_->sessionManager()->sendPing(); }

std::shared_ptr<VQError> VQChatClient::getUserToken(std::string& token, bool force) {
  // Checked first so that the configuration manager is not asked for a token while logged out.
  if (!isLoggedIn()) return std::make_shared<VQError>(VQError::USER_NOT_LOGIN);
  return impl_->configManager()->getUserToken(token, force);
}

VQUserRestCalls VQChatClient::restCalls() {
  // A weak pointer keeps the helper from extending the session manager's life; once the manager is
  // gone, the callback answers kLoggedOut.
  std::weak_ptr<VQSessionManager> session = impl_->sessionManager();
  return VQUserRestCalls(impl_->configManager(), [session] {
    const auto current = session.lock();
    return current ? current->loginState() : static_cast<int>(VQSessionManager::kLoggedOut);
  });
}

std::string VQChatClient::getPushOptionsFromServer(VQError& error) { return restCalls().getPushOptionsFromServer(error); }

std::string VQChatClient::updatePushOptions(VQError& error, const VQHttpRequest::Body& attributes) {
  return restCalls().updatePushOptions(error, attributes);
}

void VQChatClient::bindDeviceToken(const std::string& deviceToken, const std::string& notifierName, VQError& error) {
  restCalls().bindDeviceToken(deviceToken, notifierName, error);
}

void VQChatClient::updateDeviceInfo(const std::string& osVersion, const std::string& model,
                                    const std::string& sdkVersion, const std::string& deviceUuid,
                                    const std::string& deviceToken, VQError& error) {
  restCalls().updateDeviceInfo(osVersion, model, sdkVersion, deviceUuid, deviceToken, error);
}

}  // namespace velquo
