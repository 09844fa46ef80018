/*
 * Builds the engine's parts, ties them together, and runs login and logout across them. init
 * creates them in dependency order: paths and log, database, configuration, session, then the
 * chat, group, chat-room and contact managers; it must run before the other calls, which use these
 * members without a check. Login opens the user's database before the session login and
 * initialises the managers after it; logout ends the session first and closes the database last.
 * One lock keeps login, automatic login and logout from overlapping.
 */
#include "engine/core/VQChatClientImpl.h"

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQUtils.h"
#include "engine/social/VQSessionManagerAccess.h"

namespace velquo {

namespace {

constexpr int64_t kMicrosPerMilli = 1000;

VQLog& engineLog() { return VQLog::getInstance(); }

}  // namespace

void VQChatClientImpl::init(std::shared_ptr<VQChatConfigs> options) {
  auto pathUtil = std::make_shared<VQPathUtil>(options->workPath, options->logPath, options->appDataPath);
  engineLog().setEnableConsoleLog(options->enableConsoleLog);
  engineLog().setLogPath(pathUtil->logPath());
  engineLog().debugStream() << "VQChatClientImpl::init()";
  database_ = std::make_shared<VQDatabase>(pathUtil);
  configManager_ = std::make_shared<VQConfigManager>(database_, options);
  configManager_->init(options);
  // The database and the configuration manager are given to each other, so this link is made in a
  // second step; the destructor undoes it before it drops either.
  database_->setConfigManager(configManager_);
  sessionManager_ = std::make_shared<VQSessionManager>(configManager_);
  chatManager_ = std::make_shared<VQChatManager>(configManager_, sessionManager_, database_);
  sessionManager_->addConnectionListener(chatManager_.get());
  managers_.push_back(chatManager_.get());
  initSocialManagers();
}

void VQChatClientImpl::initSocialManagers() {
  auto session = std::make_shared<VQSessionManagerAccess>(sessionManager_);
  VQChatManager* chat = chatManager_.get();
  // The callback holds the chat manager by raw pointer, so that manager must outlive those given
  // it; the destructor therefore resets chatManager_ after them.
  const VQRemoveConversation removeConversation = [chat](const std::string& id, bool deleteMessages) {
    chat->removeConversation(id, deleteMessages);
  };
  groupManager_ = std::make_shared<VQGroupManager>(configManager_, session, database_, removeConversation);
  sessionManager_->addConnectionListener(groupManager_.get());
  groupManager_->addListener(chat);
  chat->setGroupManager(groupManager_.get());
  chatroomManager_ = std::make_shared<VQChatroomManager>(configManager_, session, database_, removeConversation);
  chatroomManager_->setMyChatroomListUpdateHandler(
      [chat](const VQChatroomManager::ChatroomList& rooms) { chat->updateChatroomCache(rooms); });
  sessionManager_->addConnectionListener(chatroomManager_.get());
  contactManager_ = std::make_shared<VQContactManager>(session, configManager_, database_, removeConversation);
  managers_.push_back(groupManager_.get());
  managers_.push_back(chatroomManager_.get());
  managers_.push_back(contactManager_.get());
}

VQChatClientImpl::~VQChatClientImpl() {
  engineLog().infoStream() << "VQChatClientImpl destructor";
  if (database_) database_->setConfigManager(nullptr);
  // Queued session tasks would call the managers dropped below.
  if (sessionManager_) sessionManager_->clearQueues();
  // The list holds raw pointers, so it is emptied before their owners are reset.
  managers_.clear();
  // sessionManager_ needs no check of its own inside these branches: init sets it before the
  // managers tested here.
  if (chatManager_) sessionManager_->removeConnectionListener(chatManager_.get());
  if (groupManager_) {
    sessionManager_->removeConnectionListener(groupManager_.get());
    chatManager_->setGroupManager(nullptr);
  }
  if (chatroomManager_) sessionManager_->removeConnectionListener(chatroomManager_.get());
  contactManager_.reset();
  chatroomManager_.reset();
  groupManager_.reset();
  chatManager_.reset();
  sessionManager_.reset();
  configManager_.reset();
  database_.reset();
}

// Lower-casing makes "Alice" and "alice" open the same database.
std::string VQChatClientImpl::normalizedUserName(const std::string& userName) {
  return VQUtils::trim(VQUtils::toLower(userName));
}

// A name with two dots in a row, such as "a..b", is refused even when isValidUserName accepts it,
// since the name goes on to the database.
bool VQChatClientImpl::isAcceptedUserName(const std::string& userName) {
  return VQUtils::isValidUserName(userName) && userName.find("..") == std::string::npos;
}

// Shared by login and autoLogin, which pass in the session method to run and already hold
// operationLock_.
std::shared_ptr<VQError> VQChatClientImpl::loginWith(SessionLogin sessionLogin, const std::string& userName,
                                                     const std::string& password) {
  configManager_->onInit();
  sessionManager_->onInit();
  const std::string name = normalizedUserName(userName);
  // The name is checked before it names a file.
  if (!isAcceptedUserName(name)) return std::make_shared<VQError>(VQError::INVALID_USER_NAME);
  const VQError opened = database_->open(name);
  if (opened.code != VQError::NO_ERROR) return std::make_shared<VQError>(opened);
  // The session must return an error object even on success, as its code is read without a null
  // check.
  auto error = ((*sessionManager_).*sessionLogin)(name, password);
  if (error->code != VQError::NO_ERROR) {
    // The database was opened for this name, so a failed login must not leave it open.
    database_->close();
    return error;
  }
  // Runs once the login has succeeded, with the database open, in the order chat, group, chat
  // room, contact.
  for (VQManagerBase* manager : managers_) manager->onInit();
  return error;
}

std::shared_ptr<VQError> VQChatClientImpl::login(const std::string& userName, const std::string& password) {
  std::lock_guard operation(operationLock_);
  const int64_t startUs = VQTimeTrace::monotonicMicros();
  auto error = loginWith(&VQSessionManager::login, userName, password);
  if (error->code == VQError::NO_ERROR) {
    const int64_t endUs = VQTimeTrace::monotonicMicros();
    VQTimeTrace::logChatLogin(startUs, endUs);
    // Whole milliseconds, rounded down: 2345678 microseconds give 2345. Automatic login does not
    // report a time.
    sessionManager_->setPresence(static_cast<uint64_t>((endUs - startUs) / kMicrosPerMilli));
  }
  return error;
}

std::shared_ptr<VQError> VQChatClientImpl::autoLogin(const std::string& userName, const std::string& password) {
  std::lock_guard operation(operationLock_);
  return loginWith(&VQSessionManager::autoLogin, userName, password);
}

void VQChatClientImpl::logout() {
  std::lock_guard operation(operationLock_);
  sessionManager_->logout();
  configManager_->onDestroy();
  sessionManager_->onDestroy();
  for (VQManagerBase* manager : managers_) manager->onDestroy();
  database_->close();
}

void VQChatClientImpl::addConnectionListener(VQConnectionListener* listener) {
  sessionManager_->addConnectionListener(listener);
}

void VQChatClientImpl::removeConnectionListener(VQConnectionListener* listener) {
  sessionManager_->removeConnectionListener(listener);
}

std::shared_ptr<VQError> VQChatClientImpl::createAccount(const std::string& userName, const std::string& password) {
  return sessionManager_->createAccount(userName, password);
}

std::shared_ptr<VQChatConfigs> VQChatClientImpl::getChatConfigs() { return configManager_->getChatConfigs(); }

void VQChatClientImpl::onNetworkChanged(int networkType) { sessionManager_->onNetworkChanged(networkType); }

}  // namespace velquo
