#pragma once
// Guarded collection operations on Foundation values. Requests, room-message
// extensions and model arrays are built from server replies whose values may
// be missing or null; these operations skip such values and out-of-range
// indexes instead of storing them or failing. They report nothing: a skipped
// operation leaves the collection as it was.
//
// The tolerant reads themselves (a value of the wrong kind answering null, 0
// or false) belong to foundation::Value.
//
// Thread safety: none of their own; callers keep a collection on one thread.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace Crash {

// Stores `object` under `key` only when the key is given and the object is
// neither missing nor null; an entry already stored under the key otherwise
// stays as it was. A receiver that is not a dictionary (or null) is left alone.
void setObjectSAFE(foundation::Value& dictionary, const foundation::Value& object,
                   std::optional<std::string_view> key);

// Appends unless the object is null.
void addObjectSAFE(foundation::Value& array, const foundation::Value& object);

// Inserts unless the object is null, when index <= count (count appends).
void insertObjectSAFE(foundation::Value& array, const foundation::Value& object, std::size_t index);

// Removes only when index < count.
void removeObjectAtIndexSAFE(foundation::Value& array, std::size_t index);

// Replaces only when index < count and the object is not null.
void replaceObjectAtIndexSAFE(foundation::Value& array, std::size_t index, const foundation::Value& object);

// The element at `index`, or null when the index is out of range or the
// receiver is not an array. A signed caller's -1 arrives as a huge index.
const foundation::Value& objectAtIndexSAFE(const foundation::Value& array, std::size_t index);

}  // namespace Crash
