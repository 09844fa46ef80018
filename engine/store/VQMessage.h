#pragma once
// VQMessage: the engine's one representation of a chat message: sender,
// receiver, conversation, chat type, id, delivery and read state, local and
// server time, bodies, extension attributes and the completion callback of the
// operation running on it. The store keeps it as a row whose "msgbody" column
// holds toJson(true).
//
// Thread safety: every accessor takes the message's own recursive mutex;
// bodies() and ext() hand out copies of the lists whose elements are shared
// with the message, forEachAttribute() visits the attributes under the lock.
// No other lock is taken while the message's lock is held.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/VQAttributeValue.h"
#include "engine/runtime/VQBaseObject.h"
#include "engine/store/VQCallback.h"
#include "engine/store/VQMessageBody.h"
#include "engine/store/VQMessageBodyPrivate.h"

namespace velquo {

// The message codes are grouped in structs so that equal names of different
// codes (PENDING of a message and of a download) stay apart while each code
// still reads as a plain int.
struct VQMessageStatus {
  enum : int32_t { PENDING = 0, DELIVERING = 1, SUCCEEDED = 2, FAILED = 3 };
};

struct VQChatType {
  enum : int32_t { SINGLE = 0, GROUP = 1, CHATROOM = 2 };
};

struct VQMessageDirection {
  enum : int32_t { SEND = 0, RECEIVE = 1 };
};

class VQMessage;

// Writes "from" and "to" of its message into the message JSON.
class VQMessagePrivate {
 public:
  explicit VQMessagePrivate(const VQMessage& message) : mMessage(message) {}
  virtual ~VQMessagePrivate() = default;
  virtual void encode(VQJsonWriter& writer) const;

 private:
  const VQMessage& mMessage;
};

class VQMessage : public VQBaseObject {
 public:
  using BodyList = std::vector<std::shared_ptr<VQMessageBody>>;
  using AttributeMap = std::map<std::string, std::shared_ptr<VQAttributeValue>>;

  // A message with a new generated id.
  explicit VQMessage(int32_t chatType);
  // A message with the given id (may be empty).
  VQMessage(const std::string& msgId, int32_t chatType);
  ~VQMessage() override;
  VQMessage(const VQMessage&) = delete;
  VQMessage& operator=(const VQMessage&) = delete;

  // A message made on this device: read, PENDING, conversation = to.
  static std::shared_ptr<VQMessage> createSendMessage(const std::string& from,
                                                      const std::string& to,
                                                      const std::shared_ptr<VQMessageBody>& body,
                                                      int32_t chatType);
  // A received message: unread, SUCCEEDED, conversation = from. An empty id
  // gets a generated one.
  static std::shared_ptr<VQMessage> createReceiveMessage(const std::string& from,
                                                         const std::string& to,
                                                         const std::shared_ptr<VQMessageBody>& body,
                                                         int32_t chatType,
                                                         const std::string& msgId);

  // Decimal text of ms * 10000 + (counter mod 1000) * 10 + a random digit.
  static std::string generateMessageId();

  std::string msgId() const;
  void setMsgId(const std::string& msgId);
  std::string from() const;
  void setFrom(const std::string& from);
  std::string to() const;
  void setTo(const std::string& to);
  std::string conversationId() const;
  void setConversationId(const std::string& conversationId);
  int32_t status() const;
  void setStatus(int32_t status);
  int32_t chatType() const;
  void setChatType(int32_t chatType);
  int32_t msgDirection() const;
  void setMsgDirection(int32_t direction);
  bool isRead() const;
  void setIsRead(bool isRead);
  bool isListened() const;
  void setIsListened(bool isListened);
  bool isReadAcked() const;
  void setIsReadAcked(bool isReadAcked);
  bool isDeliverAcked() const;
  void setIsDeliverAcked(bool isDeliverAcked);
  int64_t timestamp() const;
  void setTimestamp(int64_t timestamp);
  int64_t serverTime() const;
  void setServerTime(int64_t serverTime);
  std::shared_ptr<VQCallback> callback() const;
  void setCallback(const std::shared_ptr<VQCallback>& callback);

  BodyList bodies() const;
  void clearBodies();
  // Appends the body; a null body is ignored.
  void addBody(const std::shared_ptr<VQMessageBody>& body);

  // Adds the attribute, or changes the existing attribute object of that
  // name in place to the new type and value.
  void setAttribute(const std::string& name, bool value);
  void setAttribute(const std::string& name, int value);
  void setAttribute(const std::string& name, unsigned int value);
  void setAttribute(const std::string& name, int64_t value);
  void setAttribute(const std::string& name, float value);
  void setAttribute(const std::string& name, double value);
  void setAttribute(const std::string& name, const std::string& value);
  // A string literal is a string attribute, never a bool.
  void setAttribute(const std::string& name, const char* value);
  void setAttribute(const std::string& name, const VQJsonString& value);
  void clearAttributes();
  AttributeMap ext() const;
  // Calls `visit` with each attribute, in name order, under the message's
  // lock and without copying the list (which for a million attributes costs
  // more than reading them). `visit` must take no lock and not change the
  // message.
  void forEachAttribute(const std::function<void(const std::string&, const VQAttributeValue&)>& visit) const;

  // The message JSON; withLocalFields adds the attachments' local records.
  std::string toJson(bool withLocalFields) const;
  // A message restored from its JSON (sender, receiver, bodies, attributes),
  // or null when the text holds no message.
  static std::shared_ptr<VQMessage> fromJson(const std::string& json);

 private:
  template <typename T>
  void setAttributeValue(const std::string& name, const T& value);

  mutable std::recursive_mutex mLock;
  std::string mMsgId;
  std::string mFrom;
  std::string mTo;
  std::string mConversationId;
  int32_t mStatus = VQMessageStatus::PENDING;
  int32_t mChatType;
  int32_t mDirection = VQMessageDirection::SEND;
  bool mIsRead = false;
  bool mIsListened = false;
  bool mIsReadAcked = false;
  bool mIsDeliverAcked = false;
  int64_t mTimestamp;
  int64_t mServerTime;
  BodyList mBodies;
  AttributeMap mExt;
  std::shared_ptr<VQCallback> mCallback;
  std::unique_ptr<VQMessagePrivate> mPrivate;
};

}  // namespace velquo
