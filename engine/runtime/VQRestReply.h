#pragma once
// Reading the REST service's refusal replies: a JSON object whose text member
// "error" names the reason.
//
// Thread safety: stateless.

#include <string>

namespace velquo::VQRestReply {

// Refusal reasons the engine tells apart.
constexpr const char* kDuplicate = "duplicate_unique_property_exists";
constexpr const char* kIllegalArgument = "illegal_argument";

// The "error" text of a reply; empty when the reply is not a JSON object or
// has no such text member.
std::string errorOf(const std::string& reply);

}  // namespace velquo::VQRestReply
