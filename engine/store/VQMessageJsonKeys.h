#pragma once
// Body-type texts of the stored message JSON and the extension marker key,
// beside the shared key texts of engine/runtime/VQMessageKeys.h.

#include <cstdint>
#include <string>

namespace velquo::json {

// Marks an extension element whose value is JSON text.
inline constexpr const char* kKeyIsJsonString = "IsJsonString";

// "type" text of a body kind: 0 "txt" .. 6 "cmd"; any other code "txt".
const char* typeName(int32_t bodyType);

// Body kind of a "type" text; any unknown text gives the text kind.
int32_t typeFromName(const std::string& name);

}  // namespace velquo::json
