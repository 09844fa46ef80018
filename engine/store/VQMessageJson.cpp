// The message JSON form: VQMessage::toJson and VQMessage::fromJson.
#include <rapidjson/document.h>

#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQMessageKeys.h"
#include "engine/store/VQMessage.h"
#include "engine/store/VQMessageJsonKeys.h"

namespace velquo {

namespace json {

namespace {

// Indexed by body type code.
constexpr const char* kTypeNames[] = {
    VQMessageKeys::kTxt,   VQMessageKeys::kImg,  VQMessageKeys::kVideo, VQMessageKeys::kLoc,
    VQMessageKeys::kAudio, VQMessageKeys::kFile, VQMessageKeys::kCmd};
// Seven entries give 7, so codes 0 to 6 are valid; a name appended to the table widens typeName
// and typeFromName with no other edit here.
constexpr int32_t kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

}  // namespace

// The code is signed and indexes the table, so both ends are checked: 6 gives kCmd, while -1 and 7
// give kTxt.
const char* typeName(int32_t bodyType) {
  return bodyType >= 0 && bodyType < kTypeCount ? kTypeNames[bodyType] : VQMessageKeys::kTxt;
}

// The position of the match is the code, for example kLoc at index 3 gives 3. The table must
// therefore keep the order of the VQMessageBodyType values, which emptyBody switches on.
int32_t typeFromName(const std::string& name) {
  for (int32_t type = 0; type < kTypeCount; ++type) {
    if (name == kTypeNames[type]) return type;
  }
  return VQMessageBodyType::TEXT;
}

}  // namespace json

namespace {

// Goes through VQJsonWriter rather than rapidjson's default writer, which refuses NaN and
// infinity, so a value that parsed with them can be written out again.
std::string compactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  VQJsonWriter writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The default branch matches the fallback of typeFromName: an unknown kind becomes a text body
// with empty text, never null, so readBodies can use the result unchecked.
std::shared_ptr<VQMessageBody> emptyBody(int32_t type) {
  switch (type) {
    case VQMessageBodyType::IMAGE:
      return std::make_shared<VQImageMessageBody>();
    case VQMessageBodyType::VIDEO:
      return std::make_shared<VQVideoMessageBody>();
    case VQMessageBodyType::LOCATION:
      return std::make_shared<VQLocationMessageBody>();
    case VQMessageBodyType::VOICE:
      return std::make_shared<VQVoiceMessageBody>();
    case VQMessageBodyType::FILE:
      return std::make_shared<VQFileMessageBody>(VQMessageBodyType::FILE);
    case VQMessageBodyType::COMMAND:
      return std::make_shared<VQCmdMessageBody>();
    default:
      return std::make_shared<VQTextMessageBody>("");
  }
}

// Keeps the array's order and drops an element that is no object or has no string type, without
// failing the whole message.
void readBodies(const rapidjson::Value& bodies, VQMessage& message) {
  if (!bodies.IsArray()) return;
  for (const auto& element : bodies.GetArray()) {
    if (!element.IsObject()) continue;
    auto type = element.FindMember(VQMessageKeys::kType);
    // The end test must come first, since the end iterator may not be dereferenced.
    if (type == element.MemberEnd() || !type->value.IsString()) continue;
    auto body = emptyBody(json::typeFromName(type->value.GetString()));
    // A codec takes text, not a parsed value, so the element is serialized again. Decoding
    // precedes addBody, so the message receives a body already filled.
    body->codec().decode(compactJson(element));
    message.addBody(body);
  }
}

// One extension member as an attribute; `jsonString` marks a string that the
// array form flagged with "IsJsonString". Integers beyond the signed 64-bit
// range that still fit unsigned 64 bits have no attribute kind and are left.
void readAttribute(VQMessage& message, const std::string& name, const rapidjson::Value& value,
                   bool jsonString) {
  // Kinds without a plain attribute form are kept as JSON text; a null becomes the text "null".
  if (value.IsNull() || value.IsObject() || value.IsArray()) {
    message.setAttribute(name, VQJsonString(compactJson(value)));
  } else if (value.IsString()) {
    if (jsonString) {
      message.setAttribute(name, VQJsonString(value.GetString()));
    } else {
      message.setAttribute(name, std::string(value.GetString()));
    }
  } else if (value.IsBool()) {
    // The number tests run from narrow to wide and the first fit decides the kind: 5 is an int,
    // 3000000000 fails IsInt but passes IsUint, and 5000000000 reaches IsInt64. Reordering them
    // would change the stored kind. IsDouble holds only for a number parsed as a double, such as
    // 1.5 or 1.0, not for 5.
    message.setAttribute(name, value.GetBool());
  } else if (value.IsInt()) {
    message.setAttribute(name, value.GetInt());
  } else if (value.IsUint()) {
    message.setAttribute(name, value.GetUint());
  } else if (value.IsInt64()) {
    message.setAttribute(name, static_cast<int64_t>(value.GetInt64()));
  } else if (value.IsDouble()) {
    message.setAttribute(name, value.GetDouble());
  }
}

// Accepts two shapes: the array of small objects that toJson writes, and one plain object holding
// all attributes. The plain object has no marker, so its strings stay ordinary strings.
void readExt(const rapidjson::Value& ext, VQMessage& message) {
  if (ext.IsArray()) {
    for (const auto& element : ext.GetArray()) {
      if (!element.IsObject()) continue;
      // Looked up before the members are walked, because toJson writes the marker after the value
      // it describes. Its presence alone counts; its value is not read.
      const bool jsonString = element.HasMember(json::kKeyIsJsonString);
      for (const auto& member : element.GetObject()) {
        const std::string name = member.name.GetString();
        if (name == json::kKeyIsJsonString) continue;
        readAttribute(message, name, member.value, jsonString);
      }
    }
  } else if (ext.IsObject()) {
    for (const auto& member : ext.GetObject()) {
      readAttribute(message, member.name.GetString(), member.value, false);
    }
  }
}

}  // namespace

// Writes one root object: the message's own keys, the array of bodies, then the attributes.
// withLocalFields reaches only the body codecs.
std::string VQMessage::toJson(bool withLocalFields) const {
  const BodyList bodyList = bodies();
  rapidjson::StringBuffer buffer;
  VQJsonWriter writer(buffer);
  writer.StartObject();
  mPrivate->encode(writer);
  writer.Key(VQMessageKeys::kBodies);
  writer.StartArray();
  for (const auto& body : bodyList) {
    writer.StartObject();
    body->codec().encode(writer, withLocalFields);
    writer.EndObject();
  }
  writer.EndArray();
  const AttributeMap attributes = ext();
  // No extension key is written for an empty map, and fromJson takes a missing key as no
  // attributes.
  if (!attributes.empty()) {
    writer.Key(VQMessageKeys::kExt);
    writer.StartArray();
    for (const auto& [name, value] : attributes) {
      // Each attribute gets an object of its own, so the marker applies to that one value and not
      // to its neighbours.
      writer.StartObject();
      writer.Key(name.c_str());
      value->writeJson(&writer);
      if (value->isJsonString()) {
        writer.Key(json::kKeyIsJsonString);
        writer.Bool(true);
      }
      writer.EndObject();
    }
    writer.EndArray();
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Returns null when the text does not parse, is no object or lacks the bodies key. A bodies value
// that is no array still gives a message, just without bodies. Sender and receiver stay empty
// unless they are strings, and the chat type is SINGLE whatever the text says.
std::shared_ptr<VQMessage> VQMessage::fromJson(const std::string& text) {
  rapidjson::Document doc;
  if (!parseJson(doc, text, VQJsonLiterals::kNanAndInf) || !doc.IsObject()) return nullptr;
  const rapidjson::Value& root = doc;
  auto bodies = root.FindMember(VQMessageKeys::kBodies);
  if (bodies == root.MemberEnd()) return nullptr;
  auto message = std::make_shared<VQMessage>("", VQChatType::SINGLE);
  auto from = root.FindMember(VQMessageKeys::kFrom);
  if (from != root.MemberEnd() && from->value.IsString()) message->setFrom(from->value.GetString());
  auto to = root.FindMember(VQMessageKeys::kTo);
  if (to != root.MemberEnd() && to->value.IsString()) message->setTo(to->value.GetString());
  readBodies(bodies->value, *message);
  auto ext = root.FindMember(VQMessageKeys::kExt);
  if (ext != root.MemberEnd()) readExt(ext->value, *message);
  return message;
}

}  // namespace velquo
