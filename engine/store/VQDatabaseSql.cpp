/*
 * Builds statement texts and search patterns by plain substitution. Search text passes through
 * likeEscaped before containsPattern adds its wildcards, and jsonMember escapes key and value
 * separately before quoting them.
 */
#include "engine/store/VQDatabaseSql.h"

#include "engine/store/VQMessageBodyPrivate.h"

namespace velquo::db {

std::string format(std::string_view templateText, std::initializer_list<std::string_view> names) {
  std::string out;
  out.reserve(templateText.size() + 16 * names.size());
  auto name = names.begin();
  for (size_t i = 0; i < templateText.size(); ++i) {
    // Once the names run out, a further "%s" is copied unchanged, and surplus names are ignored.
    if (templateText[i] == '%' && i + 1 < templateText.size() && templateText[i + 1] == 's' &&
        name != names.end()) {
      out.append(*name++);
      ++i;
    } else {
      out.push_back(templateText[i]);
    }
  }
  return out;
}

std::string likeEscaped(const std::string& fragment) {
  std::string escaped;
  escaped.reserve(fragment.size());
  for (char c : fragment) {
    // For example, 50%_a becomes 50\%\_a.
    if (c == '%' || c == '_' || c == kLikeEscape) escaped.push_back(kLikeEscape);
    escaped.push_back(c);
  }
  return escaped;
}

std::string containsPattern(const std::string& fragment) {
  return "%" + likeEscaped(fragment) + "%";
}

std::string jsonEscaped(const std::string& text) {
  rapidjson::StringBuffer buffer;
  VQJsonWriter writer(buffer);
  writer.String(text.c_str());
  std::string quoted(buffer.GetString(), buffer.GetSize());
  // Drops the writer's surrounding quotes, which jsonMember adds back itself.
  return quoted.substr(1, quoted.size() - 2);
}

std::string jsonMember(const char* key, const std::string& value) {
  return "\"" + jsonEscaped(key) + "\":\"" + jsonEscaped(value) + "\"";
}

}  // namespace velquo::db
