/*
 * Wraps an engine conversation for the app. Calls go to core_, messages are unwrapped on the way
 * in and wrapped on the way out by the helpers below. Without a core_, reads give defaults such as
 * zero, null or an empty list, and the methods that return bool give false.
 */
#include "engine/client/VQConversation.h"

#include "engine/client/VQStringUtil.h"
#include "engine/store/VQConversation.h"
#include "platform/foundation/JSONSerialization.h"

namespace vqsdk {

namespace {

// Makes a new wrapper at each call, so two reads of one message give different pointers around the
// same core; do not compare them by address.
VQMessagePtr wrap(const std::shared_ptr<velquo::VQMessage>& core) {
  return core ? std::make_shared<VQMessage>(core) : nullptr;
}

// Null entries are dropped, so the result can be shorter than the input: a message, a null and a
// message give two.
VQMessageArray wrapAll(const std::vector<std::shared_ptr<velquo::VQMessage>>& cores) {
  VQMessageArray out;
  out.reserve(cores.size());
  for (const auto& core : cores) {
    if (core) out.push_back(std::make_shared<VQMessage>(core));
  }
  return out;
}

bool hasCore(const VQMessagePtr& message) { return message && message->getCoreMessage(); }

}  // namespace

std::string VQConversation::conversationId() const {
  return core_ ? VQStringUtil::stdToNSString(core_->conversationId()) : "";
}

int VQConversation::type() const { return core_ ? core_->type() : VQConversationTypeChat; }

int VQConversation::unreadMessagesCount() const { return core_ ? core_->unreadMessagesCount() : 0; }

VQMessagePtr VQConversation::latestMessage() const { return core_ ? wrap(core_->latestMessage()) : nullptr; }

VQMessagePtr VQConversation::latestMessageFromOthers() const {
  return core_ ? wrap(core_->latestMessageFromOthers()) : nullptr;
}

// Missing and unparseable text both give an empty Value, so a caller cannot tell them apart.
foundation::Value VQConversation::ext() const {
  if (!core_) return foundation::Value();
  const std::string text = core_->ext();
  if (text.empty()) return foundation::Value();
  auto parsed = foundation::JSONSerialization::JSONObjectWithData(text);
  return parsed.ok() ? parsed.value : foundation::Value();
}

void VQConversation::setExt(const foundation::Value& ext) {
  if (!core_) return;
  std::string text;
  // An ext without entries is stored as empty text, which ext() reads back as an empty Value.
  if (ext.count() > 0) {
    const auto json = foundation::JSONSerialization::dataWithJSONObject(ext);
    if (json.ok()) text = json.text;
  }
  core_->setExt(text);
}

bool VQConversation::insertMessage(const VQMessagePtr& message) {
  return core_ && hasCore(message) && core_->insertMessage(message->getCoreMessage());
}

bool VQConversation::updateMessage(const VQMessagePtr& message) {
  return core_ && hasCore(message) && core_->updateMessage(message->getCoreMessage());
}

// An empty id is refused here and does not reach the engine.
bool VQConversation::deleteMessageWithId(const std::string& messageId) {
  return core_ && !messageId.empty() && core_->removeMessage(messageId);
}

bool VQConversation::deleteAllMessages() { return core_ && core_->removeAllMessages(); }

bool VQConversation::markMessageAsReadWithId(const std::string& messageId) {
  return core_ && !messageId.empty() && core_->markMessageAsRead(messageId, true);
}

bool VQConversation::markAllMessagesAsRead() { return core_ && core_->markAllMessagesAsRead(true); }

VQMessagePtr VQConversation::loadMessageWithId(const std::string& messageId) const {
  if (!core_ || messageId.empty()) return nullptr;
  return wrap(core_->loadMessage(messageId));
}

VQMessageArray VQConversation::loadMoreMessagesFromId(const std::string& messageId, int limit, int direction) const {
  if (!core_) return {};
  // A negative limit becomes 1 while zero passes unchanged: -5 gives 1, 0 stays 0, 20 stays 20.
  return wrapAll(core_->loadMoreMessages(messageId, limit < 0 ? 1 : limit, direction));
}

VQMessageArray VQConversation::loadMoreMessagesWithType(int type, int64_t before, int limit, const std::string& from,
                                                        int direction) const {
  if (!core_) return {};
  // Types here are one higher than the engine's, so 1 is sent as 0; the limit goes through
  // unadjusted.
  return wrapAll(core_->loadMoreMessagesWithType(type - 1, before, limit, from, direction));
}

VQMessageArray VQConversation::loadMoreMessagesContain(const std::string& keyword, int64_t before, int limit,
                                                       const std::string& from, int direction) const {
  if (!core_) return {};
  return wrapAll(core_->loadMoreMessagesContain(keyword, before, limit, from, direction));
}

VQMessageArray VQConversation::loadMoreMessagesFrom(int64_t start, int64_t end, int maxCount) const {
  if (!core_) return {};
  return wrapAll(core_->loadMoreMessagesFromTo(start, end, maxCount));
}

std::shared_ptr<velquo::VQConversation> VQConversation::getCoreConversation() const { return core_; }

}  // namespace vqsdk
