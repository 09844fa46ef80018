/*
 * Translates between the app's message object and the shared engine message behind it. One
 * constructor creates a new engine message from a body and an extension; the other wraps an
 * existing one and builds the body object from its first engine body. setExt() sends each
 * dictionary entry to a typed engine attribute, with setNumberAttribute() choosing the type for
 * numbers, and ext() goes the other way through valueOfAttribute(). The two directions are not
 * exact inverses, because several number kinds share one stored kind. The remaining properties
 * forward straight to core_, which must therefore be non-null.
 */
#include "engine/client/VQMessage.h"

#include "engine/client/VQStringUtil.h"
#include "engine/store/VQMessage.h"
#include "platform/foundation/JSONSerialization.h"

namespace vqsdk {

namespace {

using foundation::NumberKind;
using foundation::Value;

// The value must be a number, since numberKind() is dereferenced without a check; setExt() calls
// this only for Type::Number. The casts select the setAttribute() overload, and so the kind the
// attribute is stored as.
void setNumberAttribute(velquo::VQMessage& core, const std::string& key, const Value& value) {
  switch (*value.numberKind()) {
    case NumberKind::Int64:
      core.setAttribute(key, static_cast<int64_t>(value.longLongValue()));
      return;
    case NumberKind::UInt64:
      // Values above 2^63 - 1 wrap to negative, as the stored kind is signed.
      core.setAttribute(key, static_cast<int64_t>(value.unsignedLongLongValue()));
      return;
    case NumberKind::Bool:
      core.setAttribute(key, value.boolValue());
      return;
    case NumberKind::Int8:
      // An 8-bit 0 or 1 is taken for a boolean, so an Int8 of 1 is stored as true while an Int8 of
      // 5 is stored as the int 5. A wider kind holding 1 stays a number.
      if (value.intValue() == 0 || value.intValue() == 1) {
        core.setAttribute(key, value.boolValue());
        return;
      }
      core.setAttribute(key, static_cast<int>(value.intValue()));
      return;
    case NumberKind::Int16:
    case NumberKind::Int32:
      core.setAttribute(key, static_cast<int>(value.intValue()));
      return;
    // Small unsigned kinds have no boolean rule: a UInt8 of 1 is stored as the unsigned int 1.
    case NumberKind::UInt8:
    case NumberKind::UInt16:
    case NumberKind::UInt32:
      core.setAttribute(key, static_cast<unsigned int>(value.unsignedIntValue()));
      return;
    case NumberKind::Float:
      core.setAttribute(key, value.floatValue());
      return;
    case NumberKind::Double:
      core.setAttribute(key, value.doubleValue());
      return;
  }
}

// The interface value of an attribute; nothing for kinds the interface does
// not read or JSON text that does not parse.
std::optional<Value> valueOfAttribute(const velquo::VQAttributeValue& attribute) {
  switch (attribute.type()) {
    case velquo::VQAttributeValue::kString:
      return Value(VQStringUtil::stdToNSString(attribute.stringValue()));
    case velquo::VQAttributeValue::kInt64:
      return Value(attribute.int64Value());
    case velquo::VQAttributeValue::kInt:
      return Value(static_cast<int32_t>(attribute.intValue()));
    case velquo::VQAttributeValue::kUInt:
      return Value(static_cast<uint32_t>(attribute.uintValue()));
    case velquo::VQAttributeValue::kFloat:
      return Value(attribute.floatValue());
    case velquo::VQAttributeValue::kDouble:
      return Value(attribute.doubleValue());
    case velquo::VQAttributeValue::kBool:
      return Value(attribute.boolValue());
    // Reverses the JSON branch of setExt(), so a nested array or dictionary comes back as a
    // structure and not as its text.
    case velquo::VQAttributeValue::kJsonString: {
      const std::string text = attribute.stringValue();
      if (text.empty()) return std::nullopt;
      auto parsed = foundation::JSONSerialization::JSONObjectWithData(text);
      if (!parsed.ok()) return std::nullopt;
      return parsed.value;
    }
    // A kind without a case here yields nothing, and ext() then leaves the entry out. A new
    // attribute kind needs a case here to become visible to the app.
    default:
      return std::nullopt;
  }
}

}  // namespace

// body_ is declared before core_ in the class and so is initialised first. The core_ initialiser
// must read body_, because the parameter has been moved from by then.
VQMessage::VQMessage(const std::string& conversationId, const std::string& from, const std::string& to,
                     std::shared_ptr<VQMessageBody> body, const foundation::Value& ext)
    : body_(std::move(body)),
      core_(velquo::VQMessage::createSendMessage(from, to, body_ ? body_->getCoreBody() : nullptr,
                                                 velquo::VQChatType::SINGLE)) {
  if (ext.count() > 0) setExt(ext);
  // An empty id is not written, which leaves the conversation id as createSendMessage() set it.
  if (!conversationId.empty()) core_->setConversationId(conversationId);
}

// A null engine message gives a wrapper on which only body() and getCoreMessage() may be used, as
// the other members dereference core_.
VQMessage::VQMessage(std::shared_ptr<velquo::VQMessage> core) : core_(std::move(core)) {
  if (!core_) return;
  const auto bodies = core_->bodies();
  if (!bodies.empty()) body_ = VQMessageBody::bodyWithCoreBody(bodies.front());
}

std::string VQMessage::messageId() const { return VQStringUtil::stdToNSString(core_->msgId()); }

std::string VQMessage::conversationId() const { return VQStringUtil::stdToNSString(core_->conversationId()); }

std::string VQMessage::from() const { return VQStringUtil::stdToNSString(core_->from()); }

std::string VQMessage::to() const { return VQStringUtil::stdToNSString(core_->to()); }

void VQMessage::setBody(std::shared_ptr<VQMessageBody> body) {
  // This compares pointers, not contents: passing the current body object again leaves the
  // engine's body list as it is.
  if (body == body_) return;
  body_ = std::move(body);
  core_->clearBodies();
  if (body_) core_->addBody(body_->getCoreBody());
}

// The old attributes go first, so an empty dictionary removes them all, and an entry skipped below
// does not keep its previous value.
void VQMessage::setExt(const foundation::Value& ext) {
  core_->clearAttributes();
  for (const auto& [key, value] : ext.dictionaryValue()) {
    switch (value.type()) {
      case Value::Type::String:
        core_->setAttribute(key, value.stringValue());
        break;
      case Value::Type::Dictionary:
      case Value::Type::Array:
      case Value::Type::Null: {
        const auto json = foundation::JSONSerialization::dataWithJSONObject(value);
        // The VQJsonString wrapper marks the text as JSON, apart from a plain string. If
        // serialising fails, the key is simply absent afterwards.
        if (json.ok() && !json.text.empty()) core_->setAttribute(key, velquo::VQJsonString(json.text));
        break;
      }
      case Value::Type::Number:
        setNumberAttribute(*core_, key, value);
        break;
      case Value::Type::Bytes:
        break;
    }
  }
}

// Null means the engine holds no attributes at all. If it holds some but none can be read, the
// result is an empty dictionary.
foundation::Value VQMessage::ext() const {
  const auto attributes = core_->ext();
  if (attributes.empty()) return Value();
  Value out = Value::makeDictionary();
  for (const auto& [name, attribute] : attributes) {
    if (!attribute) continue;
    if (auto value = valueOfAttribute(*attribute)) out.mutableDictionary()->insert_or_assign(
        VQStringUtil::stdToNSString(name), std::move(*value));
  }
  return out;
}

std::shared_ptr<velquo::VQMessage> VQMessage::getCoreMessage() const { return core_; }
void VQMessage::setMessageId(const std::string& id) { core_->setMsgId(id); }
void VQMessage::setConversationId(const std::string& id) { core_->setConversationId(id); }
int VQMessage::direction() const { return core_->msgDirection(); }
void VQMessage::setDirection(int direction) { core_->setMsgDirection(direction); }
void VQMessage::setFrom(const std::string& from) { core_->setFrom(from); }
void VQMessage::setTo(const std::string& to) { core_->setTo(to); }
int64_t VQMessage::timestamp() const { return core_->timestamp(); }
void VQMessage::setTimestamp(int64_t ms) { core_->setTimestamp(ms); }
int64_t VQMessage::serverTime() const { return core_->serverTime(); }
void VQMessage::setServerTime(int64_t ms) { core_->setServerTime(ms); }
int VQMessage::chatType() const { return core_->chatType(); }
// Integer properties such as this one are passed on unchecked, so callers keep to the values of
// the interface enums.
void VQMessage::setChatType(int type) { core_->setChatType(type); }
int VQMessage::status() const { return core_->status(); }
void VQMessage::setStatus(int status) { core_->setStatus(status); }
bool VQMessage::isReadAcked() const { return core_->isReadAcked(); }
void VQMessage::setIsReadAcked(bool value) { core_->setIsReadAcked(value); }
bool VQMessage::isDeliverAcked() const { return core_->isDeliverAcked(); }
void VQMessage::setIsDeliverAcked(bool value) { core_->setIsDeliverAcked(value); }
bool VQMessage::isRead() const { return core_->isRead(); }
void VQMessage::setIsRead(bool value) { core_->setIsRead(value); }

}  // namespace vqsdk
