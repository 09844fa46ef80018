/*
 * Keeps one shared conversation object per lower-cased id in a map in front of the store. A lookup
 * answers from the map first; a miss may build a conversation, fill it from the store and, when
 * asked, enter it as a row and in the map. A full load swaps in a new map and sets the loaded
 * flag, which switches list requests from the store to the map and lets creation notify the
 * listener. The message calls at the end pass straight to the store.
 */
#include "engine/store/VQConversationManager.h"

#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

VQConversationManager::VQConversationManager(VQConversationManagerListener* listener,
                                             std::shared_ptr<VQDatabase> database)
    : mListener(listener), mDatabase(std::move(database)) {}

std::shared_ptr<VQConversation> VQConversationManager::getConversation(
    const std::string& conversationId, int type, bool create, bool remember) {
  // The map key is lower-cased here, and the conversation lower-cases its own id too, so "Bob" and
  // "bob" find the same entry.
  const std::string key = VQUtils::toLower(conversationId);
  {
    std::lock_guard guard(mConversations.mutex);
    auto it = mConversations.items.find(key);
    if (it != mConversations.items.end()) return it->second;
  }
  if (!create) return nullptr;
  auto conversation = std::make_shared<VQConversation>(conversationId, type, "");
  conversation->privateData().setDatabase(mDatabase);
  // The result is not checked: an id without a stored row still yields a usable conversation
  // object.
  mDatabase->loadConversation(conversation);
  if (remember) {
    mDatabase->insertConversation(conversation);
    bool inserted = false;
    {
      std::lock_guard guard(mConversations.mutex);
      inserted = mConversations.items.emplace(key, conversation).second;
    }
    if (inserted && mLoaded.load()) callbackUpdateConversationList();
  }
  return conversation;
}

VQConversationList VQConversationManager::getConversations() {
  if (!mLoaded.load()) return loadAllConversationsFromDB();
  VQConversationList list;
  std::lock_guard guard(mConversations.mutex);
  for (const auto& [id, conversation] : mConversations.items) list.push_back(conversation);
  return list;
}

VQConversationList VQConversationManager::loadAllConversationsFromDB() {
  const int64_t start = VQTimeTrace::monotonicMicros();
  VQConversationList loaded = mDatabase->loadAllConversations(mConversations);
  std::map<std::string, std::shared_ptr<VQConversation>> fresh;
  int64_t total = 0;
  for (const auto& conversation : loaded) {
    conversation->privateData().setDatabase(mDatabase);
    // The conversation's id is already lower-cased, so it matches the keys getConversation looks
    // up.
    fresh.emplace(conversation->conversationId(), conversation);
    total += conversation->messagesCount();
  }
  size_t size = 0;
  {
    std::lock_guard guard(mConversations.mutex);
    mConversations.items = std::move(fresh);
    size = mConversations.items.size();
  }
  // Set after the map is swapped in, so a thread that sees true does not list the map from before
  // the load.
  mLoaded.store(true);
  VQTimeTrace::logConversationsLoaded(start, VQTimeTrace::monotonicMicros(), static_cast<int64_t>(size), total);
  return loaded;
}

void VQConversationManager::removeConversation(const std::string& conversationId,
                                               bool removeMessages) {
  mDatabase->removeConversation(conversationId, removeMessages);
  bool removed = false;
  {
    std::lock_guard guard(mConversations.mutex);
    removed = mConversations.items.erase(VQUtils::toLower(conversationId)) > 0;
  }
  if (removed) callbackUpdateConversationList();
}

// Works on a copy of the list, so the listener can call back into the manager. The listener is a
// raw pointer: it may be null, otherwise it must outlive this object.
void VQConversationManager::callbackUpdateConversationList() {
  if (!mListener) return;
  VQConversationList list;
  {
    std::lock_guard guard(mConversations.mutex);
    for (const auto& [id, conversation] : mConversations.items) list.push_back(conversation);
  }
  mListener->onUpdateConversationList(list);
}

void VQConversationManager::clear() {
  {
    std::lock_guard guard(mConversations.mutex);
    mConversations.items.clear();
  }
  mLoaded.store(false);
}

std::shared_ptr<VQMessage> VQConversationManager::loadMessage(const std::string& msgId) {
  return mDatabase->loadMessage(msgId);
}

// Writes the row only; the counters of a kept conversation are not touched here.
bool VQConversationManager::insertMessage(const std::shared_ptr<VQMessage>& message) {
  return mDatabase->insertMessage(message);
}

bool VQConversationManager::updateMessage(const std::shared_ptr<VQMessage>& message) {
  return mDatabase->updateMessage(message);
}

bool VQConversationManager::updateMessageId(const std::string& oldId, const std::string& newId) {
  return mDatabase->updateMessageId(oldId, newId);
}

}  // namespace velquo
