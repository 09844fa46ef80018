#pragma once
// Reads JSON text that came from outside the engine (server replies, the
// server list, the configuration file, message attributes) into a RapidJSON
// document. Parsing runs without recursion, so deep nesting cannot exhaust
// the stack, and a number too large for a double (1e400, 10e308) is a parse
// error, as it is for every JSON reader of the project: no infinity reaches
// a reader or a JSON writer. A number too small for a double reads as zero.
//
// Thread safety: stateless; callable from any thread.

#include <rapidjson/document.h>

#include <string_view>

namespace velquo {

enum class VQJsonLiterals {
  kStandard,   // JSON as the standard has it
  kNanAndInf,  // also NaN, Infinity and -Infinity, as the store writes them
};

// Fills `doc`; false (and `doc` null) when the text is not JSON. Read members
// through a const reference to the document: the library's const member
// iterators compare unambiguously under C++20, its non-const ones do not.
bool parseJson(rapidjson::Document& doc, std::string_view text,
               VQJsonLiterals literals = VQJsonLiterals::kStandard);

}  // namespace velquo
