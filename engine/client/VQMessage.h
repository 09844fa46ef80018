#pragma once
// vqsdk::VQMessage: the message object the app builds to send and receives
// from the managers. It keeps no state of its own beyond its body object:
// every property reads and writes the shared engine message, so all wrappers
// of one engine message see the same state.
//
// The extension is a dictionary (foundation::Value). Each entry becomes a
// typed engine attribute: text; dictionaries, arrays and null as JSON text;
// numbers by their storage kind (64-bit kinds as 64-bit, a Bool or an 8-bit
// 0/1 as a boolean, other signed kinds as int, other unsigned kinds as
// unsigned int, float, double). Reading builds a new dictionary each time.
//
// Thread safety: every property access is one locked engine call; setExt is
// not atomic as a whole, so finish building a message before sending it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/client/VQMessageBody.h"
#include "platform/foundation/Value.h"

namespace velquo {
class VQMessage;
}  // namespace velquo

namespace vqsdk {

enum VQChatType : int { VQChatTypeChat = 0, VQChatTypeGroupChat = 1, VQChatTypeChatRoom = 2 };
enum VQMessageDirection : int { VQMessageDirectionSend = 0, VQMessageDirectionReceive = 1 };
enum VQMessageStatus : int {
  VQMessageStatusPending = 0,
  VQMessageStatusDelivering = 1,
  VQMessageStatusSuccessed = 2,
  VQMessageStatusFailed = 3,
};

class VQMessage {
 public:
  // A new outgoing message of chat type 0; an empty conversation id means
  // the receiver.
  VQMessage(const std::string& conversationId, const std::string& from, const std::string& to,
            std::shared_ptr<VQMessageBody> body, const foundation::Value& ext);
  // Wraps an engine message; its first body becomes the body object.
  explicit VQMessage(std::shared_ptr<velquo::VQMessage> core);

  std::shared_ptr<velquo::VQMessage> getCoreMessage() const;

  std::string messageId() const;
  void setMessageId(const std::string& id);
  std::string conversationId() const;
  void setConversationId(const std::string& id);
  int direction() const;
  void setDirection(int direction);
  std::string from() const;
  void setFrom(const std::string& from);
  std::string to() const;
  void setTo(const std::string& to);
  int64_t timestamp() const;
  void setTimestamp(int64_t ms);
  int64_t serverTime() const;
  void setServerTime(int64_t ms);
  int chatType() const;
  void setChatType(int type);
  int status() const;
  void setStatus(int status);
  bool isReadAcked() const;
  void setIsReadAcked(bool value);
  bool isDeliverAcked() const;
  void setIsDeliverAcked(bool value);
  bool isRead() const;
  void setIsRead(bool value);

  std::shared_ptr<VQMessageBody> body() const { return body_; }
  // Replaces the engine message's bodies with this one (none for null).
  void setBody(std::shared_ptr<VQMessageBody> body);

  // A dictionary, or null when the message has no attributes.
  foundation::Value ext() const;
  // Replaces every attribute; entries of other kinds are skipped.
  void setExt(const foundation::Value& ext);

 private:
  std::shared_ptr<VQMessageBody> body_;
  std::shared_ptr<velquo::VQMessage> core_;
};

using VQMessagePtr = std::shared_ptr<VQMessage>;
using VQMessageArray = std::vector<VQMessagePtr>;

}  // namespace vqsdk
