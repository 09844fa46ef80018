#include "engine/store/VQConversationManager.h"

#include <chrono>
#include <cstdio>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {
namespace {

// "%2d:%2d:%3d" of an elapsed time, minutes capped at 59.
std::string elapsedText(int64_t elapsedMs) {
  const int64_t minutes = std::min<int64_t>(elapsedMs / 60000, 59);
  char text[32];
  std::snprintf(text, sizeof(text), "%2d:%2d:%3d", static_cast<int>(minutes),
                static_cast<int>(elapsedMs / 1000 % 60), static_cast<int>(elapsedMs % 1000));
  return text;
}

}  // namespace

VQConversationManager::VQConversationManager(VQConversationManagerListener* listener,
                                             std::shared_ptr<VQDatabase> database)
    : mListener(listener), mDatabase(std::move(database)) {}

std::shared_ptr<VQConversation> VQConversationManager::getConversation(
    const std::string& conversationId, int type, bool create, bool remember) {
  const std::string key = VQUtils::toLower(conversationId);
  {
    std::lock_guard guard(mConversations.mutex);
    auto it = mConversations.items.find(key);
    if (it != mConversations.items.end()) return it->second;
  }
  if (!create) return nullptr;
  auto conversation = std::make_shared<VQConversation>(conversationId, type, "");
  conversation->privateData().setDatabase(mDatabase);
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
  const auto start = std::chrono::steady_clock::now();
  VQConversationList loaded = mDatabase->loadAllConversations(mConversations);
  std::map<std::string, std::shared_ptr<VQConversation>> fresh;
  int64_t total = 0;
  for (const auto& conversation : loaded) {
    conversation->privateData().setDatabase(mDatabase);
    fresh.emplace(conversation->conversationId(), conversation);
    total += conversation->messagesCount();
  }
  size_t size = 0;
  {
    std::lock_guard guard(mConversations.mutex);
    mConversations.items = std::move(fresh);
    size = mConversations.items.size();
  }
  mLoaded.store(true);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  VQLog::getInstance().debugStream()
      << "[" << "load all conversations time" << "]"
      << " time spent on loading all conversations : conversation size " << size
      << " messages count : " << total << " with time spent : " << elapsedText(elapsed);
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
