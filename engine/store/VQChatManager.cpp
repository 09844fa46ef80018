/*
 * Ties the session, the conversation manager and the database together for chat messages, and owns
 * the send, attachment and download queues. Messages are looked up in a memory cache first and
 * then through the conversation manager. Results travel through postCallback to the callback
 * thread, where a message's own callback is asked first and the listeners hear of it only if that
 * callback did not take it. A life token guards those tasks, so the destructor can wait for a
 * running one and drop the rest. onDestroy clears one user's state and leaves the queues in place.
 */
#include "engine/store/VQChatManager.h"

#include <thread>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQListenerSet.h"

namespace velquo {
namespace {

// Sends, attachments and downloads have a queue each, so a long transfer takes no worker away from
// the sends.
constexpr int kSendWorkers = 1;
constexpr int kAttachmentWorkers = 2;
constexpr int kDownloadWorkers = 2;

// Without chat options the paths are empty strings rather than an error.
VQPathUtil pathUtilOf(const VQConfigManager& configManager) {
  const auto options = configManager.getChatConfigs();
  if (!options) return VQPathUtil("", "", "");
  return VQPathUtil(options->workPath, options->logPath, options->appDataPath);
}

// Builds the new table before taking the lock, so other threads see either the whole old list or
// the whole new one. Null items are skipped, and for a repeated key the first item stays.
template <typename Cache, typename List, typename KeyOf>
void replaceCache(Cache& cache, const List& list, KeyOf keyOf) {
  decltype(cache.items) fresh;
  for (const auto& item : list) {
    if (item) fresh.emplace(keyOf(*item), item);
  }
  std::lock_guard guard(cache.mutex);
  cache.items = std::move(fresh);
}

}  // namespace

// The path helper reads the member mConfigManager, not the parameter, which has already been moved
// from.
VQChatManager::VQChatManager(std::shared_ptr<VQConfigManager> configManager,
                             std::shared_ptr<VQSessionManager> sessionManager,
                             std::shared_ptr<VQDatabase> database)
    : mConfigManager(std::move(configManager)),
      mSessionManager(std::move(sessionManager)),
      mDatabase(std::move(database)),
      mPathUtil(pathUtilOf(*mConfigManager)) {
  mCallbackThread = mSessionManager->callbackThread();
  if (auto* client = mSessionManager->chatClient()) client->addChatHandler(this);
  mSemaphoreTracker = std::make_shared<VQSemaphoreTracker>();
  mSendQueue = makeTaskQueue(kSendWorkers, "vq-send");
  mAttachmentQueue = makeTaskQueue(kAttachmentWorkers, "vq-attachment");
  mDownloadQueue = makeTaskQueue(kDownloadWorkers, "vq-download");
  mConversationManager = std::make_unique<VQConversationManager>(this, mDatabase);
  mConferenceDomain = mConfigManager->conferenceDomain();
  if (const auto options = mConfigManager->getChatConfigs()) {
    mEngineCommandSender = options->engineCommandSender;
  }
}

VQChatManager::~VQChatManager() {
  // No receive dispatch reaches this object once the handlers are gone.
  if (auto* client = mSessionManager->chatClient()) {
    client->removeChatHandler(this);
    client->removeSyncTrackHandler(this);
  }
  // Callback tasks still queued are dropped; one that runs now (it may queue
  // a download) finishes before the queues and members it uses go.
  std::weak_ptr<int> alive = mAlive;
  // From here a queued task fails to lock the token and does nothing, while a running one holds it
  // until it returns. This destructor must therefore not run inside a callback task: that task's
  // own token would keep the loop below waiting forever.
  mAlive.reset();
  while (!alive.expired()) std::this_thread::yield();
  // Waiting send tasks end as after a logout, so the queues can stop; the
  // lanes hand them nothing more.
  mSendLanes.stop();
  mSemaphoreTracker->cancelAll(kLoggedOut);
  mSendQueue.reset();
  mAttachmentQueue.reset();
  mDownloadQueue.reset();
  clearListeners();
}

// --- interface operations that forward ---

void VQChatManager::removeConversation(const std::string& conversationId, bool deleteMessages) {
  mConversationManager->removeConversation(conversationId, deleteMessages);
}

// The last argument is fixed to true here, whereas insertMessageToConversation derives it from the
// login state.
std::shared_ptr<VQConversation> VQChatManager::getConversation(const std::string& conversationId,
                                                               int type, bool createIfNotExist) {
  return mConversationManager->getConversation(conversationId, type, createIfNotExist, true);
}

VQConversationList VQChatManager::getConversations() {
  return mConversationManager->getConversations();
}

VQConversationList VQChatManager::loadAllConversationsFromDB() {
  return mConversationManager->loadAllConversationsFromDB();
}

void VQChatManager::addListener(VQChatManagerListener* listener) { addListenerTo(mListeners, listener); }

void VQChatManager::removeListener(VQChatManagerListener* listener) {
  removeListenerFrom(mListeners, listener);
}

void VQChatManager::clearListeners() { clearListenersOf(mListeners); }

// Takes ownership and releases the former provider, so a pointer obtained earlier from
// getEncryptProvider must not be used afterwards. Passing null lets the next call that asks for a
// default create one.
void VQChatManager::setEncryptProvider(VQEncryptProviderInterface* provider) {
  std::lock_guard guard(mEncryptLock);
  mEncryptProvider.reset(provider);
}

// Checking and creating under one lock gives concurrent callers the same default. The result is
// null when no provider is set and `createDefault` is false.
VQEncryptProviderInterface* VQChatManager::getEncryptProvider(bool createDefault) {
  std::lock_guard guard(mEncryptLock);
  if (!mEncryptProvider && createDefault) mEncryptProvider = std::make_unique<VQEncryptProviderImpl>();
  return mEncryptProvider.get();
}

bool VQChatManager::insertMessages(const VQMessageList& messages) {
  return mDatabase->insertMessages(messages);
}

// Asks the database alone; use findMessage to get the cached object of a message in progress.
std::shared_ptr<VQMessage> VQChatManager::getMessage(const std::string& msgId) {
  return mDatabase->loadMessage(msgId);
}

void VQChatManager::onUpdateConversationList(const VQConversationList& conversations) {
  // The list is captured by value because the task runs after this call may have returned.
  postCallback([this, conversations] {
    forEachListener([&](VQChatManagerListener* l) { l->didUpdateConversationList(conversations); });
  });
}

// --- lifecycle ---

void VQChatManager::onDestroy() {
  // While the leaving user's store and conversations are still open.
  storeWaitingBatches();
  mConversationManager->clear();
  mSemaphoreTracker->cancelAll(kLoggedOut);
  {
    // Each cache is locked in its own scope, so no two of these locks are held together.
    std::lock_guard guard(mGroupCache.mutex);
    mGroupCache.items.clear();
  }
  {
    std::lock_guard guard(mChatroomCache.mutex);
    mChatroomCache.items.clear();
  }
  {
    std::lock_guard guard(mUnanswered.mutex);
    mUnanswered.items.clear();
  }
  // Held until the end, so no other thread can add a message between the marking and the final
  // clear.
  std::lock_guard guard(mMessageCache.mutex);
  for (const auto& [id, message] : mMessageCache.items) {
    const int status = message->status();
    // Nothing will finish these sends after the user leaves; storing FAILED keeps them from
    // staying pending or delivering. Messages in other states are left as they are.
    if (status == VQMessageStatus::PENDING || status == VQMessageStatus::DELIVERING) {
      message->setStatus(VQMessageStatus::FAILED);
      mConversationManager->updateMessage(message);
    }
  }
  mMessageCache.items.clear();
}

void VQChatManager::onConnect() {
  // Connecting, disconnecting and leaving all end the tracked waits through cancelAll; the code
  // passed tells the waiter which of them happened.
  mSemaphoreTracker->cancelAll(kConnected);
  writeUnanswered();
}

void VQChatManager::onDisconnect(std::shared_ptr<VQError> error) {
  // USER_NOT_LOGIN leaves the waits running. A null error counts as an ordinary lost connection
  // and ends them.
  if (error && error->code == VQError::USER_NOT_LOGIN) return;
  mSemaphoreTracker->cancelAll(kDisconnected);
}

// Replaces the cache instead of merging: a group missing from `groups` is gone afterwards, and an
// empty list empties it.
void VQChatManager::onUpdateMyGroupList(const VQGroupList& groups) {
  replaceCache(mGroupCache, groups, [](const VQGroup& group) { return group.groupId(); });
}

void VQChatManager::updateChatroomCache(const VQChatroomList& chatrooms) {
  replaceCache(mChatroomCache, chatrooms,
               [](const VQChatroom& chatroom) { return chatroom.chatroomId(); });
}

void VQChatManager::setGroupManager(VQGroupManagerInterface* groupManager) {
  mGroupManager.store(groupManager);
}

void VQChatManager::setEngineCommandSender(const std::string& userName) {
  std::lock_guard guard(mCommandSenderLock);
  mEngineCommandSender = userName;
}

bool VQChatManager::isEngineCommandSender(const std::string& userName) const {
  std::lock_guard guard(mCommandSenderLock);
  // An unset sender matches nobody, not even an empty `userName`.
  return !mEngineCommandSender.empty() && mEngineCommandSender == userName;
}

// --- shared helpers ---

std::shared_ptr<VQMessage> VQChatManager::findMessage(const std::string& msgId) {
  {
    // The lock ends with this block, so loading a message does not block other users of the cache.
    // A loaded message is not added to the cache.
    std::lock_guard guard(mMessageCache.mutex);
    auto it = mMessageCache.items.find(msgId);
    if (it != mMessageCache.items.end()) return it->second;
  }
  return mConversationManager->loadMessage(msgId);
}

// The id must be final by now, since the key does not follow a later change. If the id is already
// cached, emplace keeps the earlier object.
void VQChatManager::cacheMessage(const std::shared_ptr<VQMessage>& message) {
  std::lock_guard guard(mMessageCache.mutex);
  mMessageCache.items.emplace(message->msgId(), message);
}

void VQChatManager::insertMessageToConversation(const std::shared_ptr<VQMessage>& message,
                                                bool createIfNotExist) {
  const int chatType = message->chatType();
  // A chat type outside the range from SINGLE to CHATROOM is filed as a group conversation.
  const int type = chatType >= VQChatType::SINGLE && chatType <= VQChatType::CHATROOM
                       ? chatType
                       : VQChatType::GROUP;
  // Also true while a login is still running, since only the logged-out state makes it false.
  const bool keep = mSessionManager->loginState() != VQSessionManager::kLoggedOut;
  auto conversation = mConversationManager->getConversation(message->conversationId(), type,
                                                            createIfNotExist, keep);
  if (conversation) {
    conversation->insertMessage(message);
  } else {
    // With no conversation to hold it, for example when `createIfNotExist` is false and none
    // exists, the message still goes to the conversation manager.
    mConversationManager->insertMessage(message);
  }
}

// Needs a completed login: during the login even the user's own name gives false.
bool VQChatManager::isSameLoginUser(const std::string& userName) const {
  if (mSessionManager->loginState() != VQSessionManager::kLoggedIn) return false;
  const std::string current = mConfigManager->loginUserName();
  return !current.empty() && current == userName;
}

// One command body is enough, whatever the other bodies are; a message without bodies is no
// command.
bool VQChatManager::isCmdMessage(const VQMessage& message) {
  for (const auto& body : message.bodies()) {
    if (body->type() == VQMessageBodyType::COMMAND) return true;
  }
  return false;
}

// --- results ---

void VQChatManager::postCallback(std::function<void()> task) {
  // Tasks may use a bare `this` because the token is locked for the whole run of the task, and the
  // destructor waits for it. Tasks that start later find the token gone and are skipped.
  std::weak_ptr<int> alive = mAliveWeak;
  mCallbackThread->addTask([alive, task = std::move(task)] {
    if (auto held = alive.lock()) task();
  });
}

// Calls the listeners on the current thread, so callers wrap it in postCallback.
void VQChatManager::forEachListener(const std::function<void(VQChatManagerListener*)>& call) {
  notifyListeners(mListeners, [&](VQChatManagerListener& listener) { call(&listener); });
}

// Both branches post a task of their own, so when this is called from a callback task the
// listeners are told in a later one.
void VQChatManager::reportStatus(const std::shared_ptr<VQMessage>& message,
                                 const std::shared_ptr<VQError>& error, bool attachments) {
  if (attachments) {
    callbackMessageAttachmentsStatusChanged(message, error);
  } else {
    callbackMessageStatusChanged(message, error);
  }
}

void VQChatManager::callbackSuccess(const std::shared_ptr<VQCallback>& callback,
                                    const std::shared_ptr<VQMessage>& message, bool attachments) {
  if (!callback) {
    reportStatus(message, std::make_shared<VQError>(VQError::NO_ERROR), attachments);
    return;
  }
  postCallback([this, callback, message, attachments] {
    // False means the callback has no function, declined the result or lost its observer handle.
    // With the handle gone, for example, onSuccess() gives false and the listeners get the message
    // with NO_ERROR instead; a callback that returns true keeps them out.
    if (!callback->onSuccess()) {
      reportStatus(message, std::make_shared<VQError>(VQError::NO_ERROR), attachments);
    }
  });
}

void VQChatManager::callbackError(const std::shared_ptr<VQCallback>& callback,
                                  const std::shared_ptr<VQMessage>& message,
                                  const std::shared_ptr<VQError>& error, bool attachments) {
  if (!callback) {
    reportStatus(message, error, attachments);
    return;
  }
  postCallback([this, callback, message, error, attachments] {
    // The same fallback as for success, but the listeners receive the original error.
    if (!callback->onFail(error)) reportStatus(message, error, attachments);
  });
}

// Progress has no listener fallback: without a callback, or with a disabled one, the percentage is
// dropped.
void VQChatManager::callbackProgress(const std::shared_ptr<VQCallback>& callback,
                                     const std::shared_ptr<VQMessage>&, int percent) {
  if (!callback) return;
  postCallback([callback, percent] { callback->onProgress(percent); });
}

void VQChatManager::callbackMessageStatusChanged(const std::shared_ptr<VQMessage>& message,
                                                 const std::shared_ptr<VQError>& error) {
  // The captured shared pointers keep the message and error alive until the task has run.
  postCallback([this, message, error] {
    forEachListener([&](VQChatManagerListener* l) { l->didMessageStatusChanged(message, error); });
  });
}

void VQChatManager::callbackMessageAttachmentsStatusChanged(
    const std::shared_ptr<VQMessage>& message, const std::shared_ptr<VQError>& error) {
  postCallback([this, message, error] {
    forEachListener(
        [&](VQChatManagerListener* l) { l->didMessageAttachmentsStatusChanged(message, error); });
  });
}

}  // namespace velquo
