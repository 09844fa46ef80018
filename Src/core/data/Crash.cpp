/*
 * Edits array and dictionary values in place after checking the object, key or index. Setting and
 * appending go through Value's own methods; inserting, removing and replacing work directly on the
 * elements behind mutableArray, so they check the bounds themselves.
 */
#include "Src/core/data/Crash.h"

namespace Crash {

using foundation::Value;

namespace {

// A null receiver becomes an empty array, as Value::addObject does, so the
// guarded operations behave like the plain ones on a fresh collection.
Value::Array* arrayOf(Value& array) {
  if (array.isNull()) array = Value::makeArray();
  return array.mutableArray();
}

}  // namespace

void setObjectSAFE(Value& dictionary, const Value& object, std::optional<std::string_view> key) {
  if (!key || object.isNull()) return;
  dictionary.setObject(object, *key);
}

void addObjectSAFE(Value& array, const Value& object) {
  if (object.isNull()) return;
  array.addObject(object);
}

void insertObjectSAFE(Value& array, const Value& object, std::size_t index) {
  if (object.isNull()) return;
  Value::Array* elements = arrayOf(array);
  // An index equal to the size appends: with three elements, 3 adds a fourth and 4 is ignored.
  if (!elements || index > elements->size()) return;
  elements->insert(elements->begin() + static_cast<std::ptrdiff_t>(index), object);
}

void removeObjectAtIndexSAFE(Value& array, std::size_t index) {
  // Does not use arrayOf: a null receiver has no element to remove, so no array is created for it.
  Value::Array* elements = array.mutableArray();
  if (!elements || index >= elements->size()) return;
  elements->erase(elements->begin() + static_cast<std::ptrdiff_t>(index));
}

void replaceObjectAtIndexSAFE(Value& array, std::size_t index, const Value& object) {
  if (object.isNull()) return;
  Value::Array* elements = array.mutableArray();
  if (!elements || index >= elements->size()) return;
  (*elements)[index] = object;
}

const Value& objectAtIndexSAFE(const Value& array, std::size_t index) {
  return array.objectAtIndex(index);
}

}  // namespace Crash
