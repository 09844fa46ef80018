#pragma once
// VQConversationManager: the map of the conversations the engine has loaded
// or created, keyed by lower-cased conversation id. It loads the whole
// conversation table once, creates conversations on demand, removes them, and
// tells its listener the whole list whenever the set changes after the first
// full load. Message rows written outside a conversation go through it too.
//
// Thread safety: every operation may be called from any thread. The map has
// its own recursive lock, which is never held around a store call or a
// listener call; the loaded flag is atomic.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/VQSTL.h"
#include "engine/store/VQConversation.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

class VQConversationManagerListener {
 public:
  virtual ~VQConversationManagerListener() = default;
  virtual void onUpdateConversationList(const VQConversationList& conversations) = 0;
};

class VQConversationManager {
 public:
  VQConversationManager(VQConversationManagerListener* listener,
                        std::shared_ptr<VQDatabase> database);
  VQConversationManager(const VQConversationManager&) = delete;
  VQConversationManager& operator=(const VQConversationManager&) = delete;

  // The kept conversation of the id; otherwise, with create, a new one
  // loaded from the store, which remember keeps (row and map).
  std::shared_ptr<VQConversation> getConversation(const std::string& conversationId, int type,
                                                  bool create, bool remember);
  // The map's conversations in id order once loaded; the full load before.
  VQConversationList getConversations();
  // Replaces the map with every stored conversation, in the store's order.
  VQConversationList loadAllConversationsFromDB();
  void removeConversation(const std::string& conversationId, bool removeMessages);
  void callbackUpdateConversationList();
  // Logout: empties the map and clears the loaded flag.
  void clear();

  std::shared_ptr<VQMessage> loadMessage(const std::string& msgId);
  bool insertMessage(const std::shared_ptr<VQMessage>& message);
  bool updateMessage(const std::shared_ptr<VQMessage>& message);
  bool updateMessageId(const std::string& oldId, const std::string& newId);

 private:
  VQConversationManagerListener* const mListener;
  VQMap<std::string, std::shared_ptr<VQConversation>> mConversations;
  std::shared_ptr<VQDatabase> mDatabase;
  std::atomic<bool> mLoaded{false};
};

}  // namespace velquo
