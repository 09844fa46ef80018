#pragma once
// VQConversation: the messages that share one conversation id (the other
// user's name, a group id or a room id), with its type, ext text, newest
// message and the two counters that mirror the store. Every operation writes
// the store first and changes the object only after the store succeeded; a
// failed write leaves the object as it was.
//
// Thread safety: the fields live in VQConversationPrivate under its recursive
// lock, which is taken around the fields only, never around a store call
// (refreshConversation excepted, which expects the caller to hold it).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

class VQMessage;
class VQDatabase;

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
  std::shared_ptr<VQDatabase> database() const;
  void setDatabase(const std::shared_ptr<VQDatabase>& database);

 private:
  mutable std::recursive_mutex mLock;
  const std::string mConversationId;
  const int mType;
  std::shared_ptr<VQMessage> mLatestMessage;
  int mMessagesCount = 0;
  int mUnreadCount = 0;
  std::string mExt;
  int mStoredUnreadCount = 0;
  std::shared_ptr<VQDatabase> mDatabase;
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

  // Stores the message and counts it when it belongs here (exact id match).
  bool insertMessage(const std::shared_ptr<VQMessage>& message);
  // Counts a message whose row is already stored: messages count, unread
  // count for an unread received message, latest message unless the held
  // one is newer. Messages of another conversation id are not counted.
  void countMessage(const std::shared_ptr<VQMessage>& message);
  // Deletes the row and the message's files, then adjusts the counts.
  bool removeMessage(const std::string& msgId);
  // Rewrites the row, then refreshes the counts from the store.
  bool updateMessage(const std::shared_ptr<VQMessage>& message);
  bool markMessageAsRead(const std::string& msgId, bool read);
  bool markAllMessagesAsRead(bool read);
  bool removeAllMessages();
  bool setExt(const std::string& ext);

  std::shared_ptr<VQMessage> loadMessage(const std::string& msgId) const;
  std::shared_ptr<VQMessage> latestMessageFromOthers() const;
  // The page next to a message: direction 0 older, any other newer.
  std::vector<std::shared_ptr<VQMessage>> loadMoreMessages(const std::string& msgId, int count,
                                                           int direction) const;
  // A negative reference time means now.
  std::vector<std::shared_ptr<VQMessage>> loadMoreMessagesWithType(
      int bodyType, int64_t referenceTime, int count, const std::string& sender,
      int direction) const;
  std::vector<std::shared_ptr<VQMessage>> loadMoreMessagesContain(
      const std::string& keyword, int64_t referenceTime, int count, const std::string& sender,
      int direction) const;
  std::vector<std::shared_ptr<VQMessage>> loadMoreMessagesFromTo(int64_t startTime,
                                                                 int64_t endTime,
                                                                 int count) const;

  VQConversationPrivate& privateData() const { return *mPrivate; }

 private:
  std::unique_ptr<VQConversationPrivate> mPrivate;
};

}  // namespace velquo
