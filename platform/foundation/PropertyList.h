#pragma once
// A compact binary form of Value that keeps every kind exactly (number kinds,
// data, nesting). It is what UserDefaults files and keyed archives hold; only
// this app reads it back.
//
// Decoding checks every length and tag against the input: truncated or forged
// bytes give an error result, never a crash.
//
// Thread safety: stateless; callable from any thread.

#include <string>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

struct PropertyListResult {
  Value value;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

class PropertyListSerialization {
 public:
  static Data dataFromPropertyList(const Value& value);
  static PropertyListResult propertyListWithData(const Data& bytes);
};

}  // namespace foundation
