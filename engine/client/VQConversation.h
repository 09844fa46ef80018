#pragma once
// vqsdk::VQConversation: the app's view of one engine conversation: id, type,
// unread count, latest messages, extension dictionary, and the store
// operations on its messages. Every read goes to the engine conversation at
// the moment it is asked; every change is written through and stored.
// Failures are NO, null or 0 results.
//
// Thread safety: as the engine conversation, which locks itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/client/VQMessage.h"
#include "platform/foundation/Value.h"

namespace velquo {
class VQConversation;
}  // namespace velquo

namespace vqsdk {

enum VQConversationType : int { VQConversationTypeChat = 0, VQConversationTypeGroupChat = 1, VQConversationTypeChatRoom = 2 };

class VQConversation {
 public:
  explicit VQConversation(std::shared_ptr<velquo::VQConversation> core) : core_(std::move(core)) {}
  std::shared_ptr<velquo::VQConversation> getCoreConversation() const;

  std::string conversationId() const;
  int type() const;
  int unreadMessagesCount() const;
  VQMessagePtr latestMessage() const;
  VQMessagePtr latestMessageFromOthers() const;
  // A new dictionary parsed from the stored JSON text; null when none.
  foundation::Value ext() const;
  // Stores the dictionary as JSON text ("" for a null or empty one).
  void setExt(const foundation::Value& ext);
  bool updateConversationExtToDB() const { return true; }

  bool insertMessage(const VQMessagePtr& message);
  bool updateMessage(const VQMessagePtr& message);
  bool deleteMessageWithId(const std::string& messageId);
  bool deleteAllMessages();
  bool markMessageAsReadWithId(const std::string& messageId);
  bool markAllMessagesAsRead();
  VQMessagePtr loadMessageWithId(const std::string& messageId) const;
  // A negative limit asks for one message.
  VQMessageArray loadMoreMessagesFromId(const std::string& messageId, int limit, int direction) const;
  // The body type in interface numbering (1 text .. 7 command).
  VQMessageArray loadMoreMessagesWithType(int type, int64_t before, int limit, const std::string& from,
                                          int direction) const;
  VQMessageArray loadMoreMessagesContain(const std::string& keyword, int64_t before, int limit,
                                         const std::string& from, int direction) const;
  VQMessageArray loadMoreMessagesFrom(int64_t start, int64_t end, int maxCount) const;

 private:
  std::shared_ptr<velquo::VQConversation> core_;
};

using VQConversationPtr = std::shared_ptr<VQConversation>;
using VQConversationArray = std::vector<VQConversationPtr>;

}  // namespace vqsdk
