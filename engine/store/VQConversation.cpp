#include "engine/store/VQConversation.h"

#include "engine/runtime/VQUtils.h"

namespace velquo {

VQConversationPrivate::VQConversationPrivate(const std::string& conversationId, int type,
                                             const std::string& ext)
    : mConversationId(VQUtils::toLower(conversationId)), mType(type), mExt(ext) {}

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
int VQConversationPrivate::storedUnreadCount() const {
  std::lock_guard guard(mLock);
  return mStoredUnreadCount;
}
void VQConversationPrivate::setStoredUnreadCount(int count) {
  std::lock_guard guard(mLock);
  mStoredUnreadCount = count;
}

}  // namespace velquo
