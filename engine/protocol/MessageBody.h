#pragma once
// Chat message bodies. A chat message travels as a CHAT queue item (Message)
// whose payload is a serialised MessageBody: chat type, sender, receiver,
// content items (MessageBodyContent) and extension attributes. Read and
// delivery acknowledgements use the same body with an acknowledged id.
//
// Every list item exists twice: the node in the node's list and its wire copy
// in the wire message, copied when the item is added. Later changes to an
// added node never reach the wire, so fill an item before adding it.
//
// Thread safety: nodes are not shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/KeyValue.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class MessageBody;
class MessageBody_Content;
class MessageBody_Content_Size;
enum MessageBody_Content_Type : int;
enum MessageBody_Type : int;
class Meta;
}  // namespace velquo::pb

namespace velquo::protocol {

class MessageBodyContent : public BaseNode {
 public:
  ~MessageBodyContent() override;

  struct Size {
    double width = 0;
    double height = 0;
  };

  // Precondition: a member of pb::MessageBody_Content_Type (0 to 6).
  explicit MessageBodyContent(int type);
  explicit MessageBodyContent(const pb::MessageBody_Content& wire);

  // The content type, or -1 when absent.
  int type() const;
  const std::string& text() const;
  double latitude() const;
  double longitude() const;
  const std::string& address() const;
  const std::string& displayName() const;
  const std::string& remotePath() const;
  const std::string& secretKey() const;
  int32_t fileLength() const;
  const std::string& action() const;
  int32_t duration() const;
  Size size() const;
  const std::string& thumbnailRemotePath() const;
  const std::string& thumbnailSecretKey() const;
  const std::string& thumbnailDisplayName() const;
  int32_t thumbnailFileLength() const;
  Size thumbnailSize() const;
  const std::vector<std::unique_ptr<KeyValue>>& params() const { return params_; }

  // Plain setters: the field is present afterwards, also for "" or 0.
  void setText(const std::string& text);
  void setLatitude(double latitude);
  void setLongitude(double longitude);
  void setAddress(const std::string& address);
  void setDisplayName(const std::string& name);
  void setRemotePath(const std::string& path);
  void setSecretKey(const std::string& key);
  void setFileLength(int32_t length);
  void setAction(const std::string& action);
  void setDuration(int32_t duration);
  // Clearing setters: the field is removed, then set only for a non-empty text.
  void setThumbnailRemotePath(const std::string& path);
  void setThumbnailSecretKey(const std::string& key);
  void setThumbnailDisplayName(const std::string& name);
  // The size is removed, then set only when width > 0 and height > 0.
  void setSize(Size size);
  void setThumbnailSize(Size size);
  // Appends the parameter (a null one is ignored); the content owns it.
  void addParam(std::unique_ptr<KeyValue> param);

  const pb::MessageBody_Content& pb() const;
  std::string toString() const override;

 private:
  void sizeText(const char* name, const pb::MessageBody_Content_Size& size) const;

  WireHolder<pb::MessageBody_Content> pb_;
  std::vector<std::unique_ptr<KeyValue>> params_;
};

class MessageBody : public BaseNode {
 public:
  ~MessageBody() override;

  // An empty body, to be filled by parse().
  MessageBody();
  // A chat message body: `chatType` must be a member of pb::MessageBody_Type;
  // from and to are always written, an empty JID as an empty submessage.
  MessageBody(int chatType, const JID& from, const JID& to,
              std::unique_ptr<MessageBodyContent> content = nullptr);
  // An acknowledgement body; ack_message_id is set only when not 0.
  MessageBody(int chatType, const JID& from, const JID& to, uint64_t ackMessageId);

  // Replaces the content with the parsed bytes. On failure returns false and
  // builds no node; the wire message keeps what was read.
  bool parse(const std::string& bytes);
  std::string serialize() const;

  // The chat type, or -1 when absent.
  int type() const;
  JID from() const;
  JID to() const;
  const std::vector<std::unique_ptr<MessageBodyContent>>& contents() const { return contents_; }
  const std::vector<std::unique_ptr<KeyValue>>& exts() const { return exts_; }
  // Null nodes are ignored; the body owns what it is given.
  void addContent(std::unique_ptr<MessageBodyContent> content);
  void addExt(std::unique_ptr<KeyValue> ext);
  uint64_t ackMessageId() const;

  const pb::MessageBody& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::MessageBody> pb_;
  std::vector<std::unique_ptr<MessageBodyContent>> contents_;
  std::vector<std::unique_ptr<KeyValue>> exts_;
};

// Counts the bytes of a chat body as it is filled, without keeping what it
// is given: a MessageBody made with the same arguments and given the same
// contents and extensions serialises to exactly bytes(). So a body can be
// measured item by item before it is built.
class MessageBodyMeter {
 public:
  // The arguments of the chat message body MessageBody would be made with.
  MessageBodyMeter(int chatType, const JID& from, const JID& to);

  // Null nodes are ignored, as MessageBody ignores them.
  void addContent(std::unique_ptr<MessageBodyContent> content);
  void addExt(std::unique_ptr<KeyValue> ext);
  size_t bytes() const { return bytes_; }

 private:
  size_t bytes_;
};

// A CHAT queue item with at most one body; its payload is the body's bytes as
// they were when the body was set.
class Message : public Meta {
 public:
  // A received item; a CHAT item gets the body parsed from its payload, or
  // none when the payload is not a body.
  explicit Message(const pb::Meta& wire);
  // An item for sending to `to` with the id `id`, or one drawn from the
  // generator when that is 0.
  Message(const JID& to, std::unique_ptr<MessageBody> body, uint64_t id);

  // Holds the new body (null drops body and payload) and stores its bytes.
  void setBody(std::unique_ptr<MessageBody> body);
  // Stores the held body's bytes again, after the body was changed.
  void refreshPayload();
  MessageBody* body() const { return body_.get(); }

  std::string payloadText() const override;

  // The serialised bytes of the item Message(to, body, id) would be, for a
  // body of `bodyBytes` serialised bytes. An id of 0 (the item draws one) is
  // counted as the longest an id can be, so a drawn id never makes the item
  // larger than counted.
  static size_t itemBytes(const JID& to, uint64_t id, size_t bodyBytes);

 private:
  std::unique_ptr<MessageBody> body_;
};

}  // namespace velquo::protocol
