#include "engine/runtime/VQRestReply.h"

#include <rapidjson/document.h>

#include "engine/runtime/VQJsonReader.h"

namespace velquo::VQRestReply {

// Turns each failure, from malformed JSON to a member that is not text, into an empty string.
std::string errorOf(const std::string& reply) {
  rapidjson::Document doc;
  if (!parseJson(doc, reply) || !doc.IsObject()) return {};
  const rapidjson::Value& root = doc;
  auto it = root.FindMember("error");
  if (it == root.MemberEnd() || !it->value.IsString()) return {};
  // Passing the length keeps any null characters inside the text.
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace velquo::VQRestReply
