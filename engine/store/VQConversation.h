#pragma once
// VQConversation: the messages that share one conversation id (the other
// user's name, a group id or a room id), with its type, ext text, newest
// message and the two counters that mirror the store. This holds the state
// the store's conversation rows fill; the conversation operations over the
// store build on it.
//
// Thread safety: the fields live in VQConversationPrivate under its recursive
// lock. refresh-style store calls expect the caller to hold that lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

class VQMessage;

class VQConversationPrivate {
 public:
  // The id is kept lower-cased.
  VQConversationPrivate(const std::string& conversationId, int type, const std::string& ext);
  virtual ~VQConversationPrivate() = default;

  std::recursive_mutex& lock() const { return mLock; }

  std::string conversationId() const { return mConversationId; }
  int type() const { return mType; }
  std::shared_ptr<VQMessage> latestMessage() const;
  void setLatestMessage(const std::shared_ptr<VQMessage>& message);
  int messagesCount() const;
  void setMessagesCount(int count);
  int unreadCount() const;
  void setUnreadCount(int count);
  std::string ext() const;
  void setExt(const std::string& ext);
  // The row's `unreadcount`: an extra count the engine only lowers or clears.
  int storedUnreadCount() const;
  void setStoredUnreadCount(int count);

 private:
  mutable std::recursive_mutex mLock;
  const std::string mConversationId;
  const int mType;
  std::shared_ptr<VQMessage> mLatestMessage;
  int mMessagesCount = 0;
  int mUnreadCount = 0;
  std::string mExt;
  int mStoredUnreadCount = 0;
};

class VQConversation : public VQBaseObject {
 public:
  VQConversation(const std::string& conversationId, int type, const std::string& ext)
      : mPrivate(std::make_unique<VQConversationPrivate>(conversationId, type, ext)) {}

  std::string conversationId() const { return mPrivate->conversationId(); }
  int type() const { return mPrivate->type(); }
  std::string ext() const { return mPrivate->ext(); }
  int messagesCount() const { return mPrivate->messagesCount(); }
  int unreadMessagesCount() const { return mPrivate->unreadCount(); }
  std::shared_ptr<VQMessage> latestMessage() const { return mPrivate->latestMessage(); }

  VQConversationPrivate& privateData() const { return *mPrivate; }

 private:
  std::unique_ptr<VQConversationPrivate> mPrivate;
};

}  // namespace velquo
