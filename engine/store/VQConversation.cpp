/*
 * Keeps one conversation's message counts, latest message and ext in memory in step with the rows
 * in the database. The private class holds that state and locks each single access, while the
 * conversation's methods take its lock around changes that span several fields. A change goes to
 * the database first and reaches memory only when that succeeded. Without a database, changes
 * return false and loads return null or an empty list. The loading methods leave the in-memory
 * state alone and pass the query on under this conversation's id.
 */
#include "engine/store/VQConversation.h"

#include "engine/runtime/VQUtils.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

// Only the id is folded to lower case, so "Bob" and "bob" give the same conversation id; ext is
// kept as given.
VQConversationPrivate::VQConversationPrivate(const std::string& conversationId, int type,
                                             const std::string& ext)
    : mConversationId(VQUtils::toLower(conversationId)), mType(type), mExt(ext) {}

// Returns its own reference, so the message stays alive for the caller when another thread
// replaces the latest one.
std::shared_ptr<VQMessage> VQConversationPrivate::latestMessage() const {
  std::lock_guard guard(mLock);
  return mLatestMessage;
}
void VQConversationPrivate::setLatestMessage(const std::shared_ptr<VQMessage>& message) {
  std::lock_guard guard(mLock);
  mLatestMessage = message;
}
int VQConversationPrivate::messagesCount() const {
  std::lock_guard guard(mLock);
  return mMessagesCount;
}
void VQConversationPrivate::setMessagesCount(int count) {
  std::lock_guard guard(mLock);
  mMessagesCount = count;
}
int VQConversationPrivate::unreadCount() const {
  std::lock_guard guard(mLock);
  return mUnreadCount;
}
void VQConversationPrivate::setUnreadCount(int count) {
  std::lock_guard guard(mLock);
  mUnreadCount = count;
}
std::string VQConversationPrivate::ext() const {
  std::lock_guard guard(mLock);
  return mExt;
}
void VQConversationPrivate::setExt(const std::string& ext) {
  std::lock_guard guard(mLock);
  mExt = ext;
}
// An unread count kept beside the one above. markMessageAsRead uses it up when the message it is
// given is read already.
int VQConversationPrivate::storedUnreadCount() const {
  std::lock_guard guard(mLock);
  return mStoredUnreadCount;
}
void VQConversationPrivate::setStoredUnreadCount(int count) {
  std::lock_guard guard(mLock);
  mStoredUnreadCount = count;
}

// Callers hold on to the returned pointer for the whole operation, so a setDatabase on another
// thread cannot destroy the database under them.
std::shared_ptr<VQDatabase> VQConversationPrivate::database() const {
  std::lock_guard guard(mLock);
  return mDatabase;
}
void VQConversationPrivate::setDatabase(const std::shared_ptr<VQDatabase>& database) {
  std::lock_guard guard(mLock);
  mDatabase = database;
}

namespace {

// Stops at zero: 3 gives 2, 0 stays 0.
int decrementedToZero(int count) { return count > 0 ? count - 1 : count; }

}  // namespace

// Counted only once the row is stored. A message of another conversation is stored too and returns
// true, but countMessage leaves the counts alone.
bool VQConversation::insertMessage(const std::shared_ptr<VQMessage>& message) {
  auto database = mPrivate->database();
  if (!message || !database || !database->insertMessage(message)) return false;
  countMessage(message);
  return true;
}

// Changes memory only, so the row must be stored separately. One lock spans the reads and writes,
// or two threads counting at once could lose an increment.
void VQConversation::countMessage(const std::shared_ptr<VQMessage>& message) {
  if (!message || message->conversationId() != conversationId()) return;
  auto& data = *mPrivate;
  std::lock_guard guard(data.lock());
  data.setMessagesCount(data.messagesCount() + 1);
  if (!message->isRead() && message->msgDirection() == VQMessageDirection::RECEIVE) {
    data.setUnreadCount(data.unreadCount() + 1);
  }
  const auto latest = data.latestMessage();
  // On equal timestamps the message counted last wins: with the latest at 1000, another at 1000
  // replaces it and one at 999 does not.
  if (!latest || latest->timestamp() <= message->timestamp()) data.setLatestMessage(message);
}

bool VQConversation::removeMessage(const std::string& msgId) {
  auto database = mPrivate->database();
  if (!database) return false;
  // Loaded before the row goes, since its files, conversation and read flag are needed afterwards.
  const auto message = database->loadMessage(msgId);
  if (!message || !database->removeMessage(msgId)) return false;
  database->removeMessageFiles(message);
  if (message->conversationId() != conversationId()) return true;
  // Queried after the removal, so the removed message cannot come back as the newest, and before
  // the lock is taken, so readers of the counts do not wait for the query.
  const auto newest = database->latestMessage(conversationId());
  auto& data = *mPrivate;
  std::lock_guard guard(data.lock());
  const auto latest = data.latestMessage();
  if (latest && latest->msgId() == msgId) data.setLatestMessage(newest);
  data.setMessagesCount(decrementedToZero(data.messagesCount()));
  if (!message->isRead()) data.setUnreadCount(decrementedToZero(data.unreadCount()));
  return true;
}

// An update may alter what the counts rest on, so the database refreshes the state as a whole,
// under the lock, instead of adjusting single fields here.
bool VQConversation::updateMessage(const std::shared_ptr<VQMessage>& message) {
  auto database = mPrivate->database();
  if (!database || !database->updateMessage(message)) return false;
  std::lock_guard guard(mPrivate->lock());
  database->refreshConversation(*mPrivate);
  return true;
}

// False also means there was nothing to change, as when an unread message is marked unread.
bool VQConversation::markMessageAsRead(const std::string& msgId, bool read) {
  auto database = mPrivate->database();
  if (!database) return false;
  const auto message = database->loadMessage(msgId);
  if (!message || (!read && !message->isRead())) return false;
  auto& data = *mPrivate;
  const bool sameConversation = message->conversationId() == conversationId();
  // The message's own flag has nothing left to change, so one is taken off the stored count
  // instead: with 3 stored and 5 unread, the call leaves 2 and 4. With none stored it returns
  // false.
  if (read && message->isRead()) {
    const int stored = data.storedUnreadCount();
    if (!sameConversation || stored <= 0) return false;
    if (!database->updateUnreadCount(conversationId(), stored - 1)) return false;
    std::lock_guard guard(data.lock());
    data.setStoredUnreadCount(stored - 1);
    data.setUnreadCount(decrementedToZero(data.unreadCount()));
    return true;
  }
  if (!database->markMessageAsRead(msgId, read)) return false;
  message->setIsRead(read);
  if (sameConversation) {
    std::lock_guard guard(data.lock());
    data.setUnreadCount(read ? decrementedToZero(data.unreadCount()) : data.unreadCount() + 1);
  }
  return true;
}

bool VQConversation::markAllMessagesAsRead(bool read) {
  auto database = mPrivate->database();
  if (!database || !database->markAllMessagesAsRead(conversationId(), read)) return false;
  auto& data = *mPrivate;
  std::lock_guard guard(data.lock());
  // Cleared along with the flags; otherwise marking a read message again would go on lowering the
  // unread count from it.
  if (data.storedUnreadCount() > 0) {
    data.setStoredUnreadCount(0);
    database->updateUnreadCount(conversationId(), 0);
  }
  data.setUnreadCount(read ? 0 : data.messagesCount());
  return true;
}

bool VQConversation::removeAllMessages() {
  auto database = mPrivate->database();
  if (!database || !database->removeConversationMessages(conversationId())) return false;
  auto& data = *mPrivate;
  std::lock_guard guard(data.lock());
  data.setLatestMessage(nullptr);
  data.setMessagesCount(0);
  data.setUnreadCount(0);
  return true;
}

bool VQConversation::setExt(const std::string& ext) {
  auto database = mPrivate->database();
  if (!database || !database->updateConversationExt(conversationId(), ext)) return false;
  mPrivate->setExt(ext);
  return true;
}

std::shared_ptr<VQMessage> VQConversation::loadMessage(const std::string& msgId) const {
  auto database = mPrivate->database();
  return database ? database->loadMessage(msgId) : nullptr;
}

std::shared_ptr<VQMessage> VQConversation::latestMessageFromOthers() const {
  auto database = mPrivate->database();
  return database ? database->latestMessageFromOthers(conversationId()) : nullptr;
}

std::vector<std::shared_ptr<VQMessage>> VQConversation::loadMoreMessages(const std::string& msgId,
                                                                         int count,
                                                                         int direction) const {
  auto database = mPrivate->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(conversationId(), msgId, count, direction);
}

namespace {

// Any negative time means now; 0 is kept as a real time.
int64_t referenceOrNow(int64_t referenceTime) {
  return referenceTime < 0 ? VQUtils::currentTimeMillis() : referenceTime;
}

}  // namespace

// The int body type selects the database overload here, as the string keyword does in
// loadMoreMessagesContain.
std::vector<std::shared_ptr<VQMessage>> VQConversation::loadMoreMessagesWithType(
    int bodyType, int64_t referenceTime, int count, const std::string& sender,
    int direction) const {
  auto database = mPrivate->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(conversationId(), referenceOrNow(referenceTime),
                                                bodyType, count, sender, direction);
}

std::vector<std::shared_ptr<VQMessage>> VQConversation::loadMoreMessagesContain(
    const std::string& keyword, int64_t referenceTime, int count, const std::string& sender,
    int direction) const {
  auto database = mPrivate->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(conversationId(), referenceOrNow(referenceTime),
                                                keyword, count, sender, direction);
}

// Both bounds are passed on as given: a negative one is not replaced by the current time.
std::vector<std::shared_ptr<VQMessage>> VQConversation::loadMoreMessagesFromTo(
    int64_t startTime, int64_t endTime, int count) const {
  auto database = mPrivate->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(conversationId(), startTime, endTime, count);
}

}  // namespace velquo
