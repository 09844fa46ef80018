#pragma once
// Any archivable object to bytes and back, through keyed archives: plain
// values (arrays, dictionaries, texts, numbers, data) and app objects that
// implement foundation::Coding.
//
// Thread safety: stateless; callable from any thread.

#include <memory>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

namespace ConvertToNSData {

// Class name under which plain values are archived.
inline constexpr const char* kValueArchiveClassName = "NSObject";

foundation::Data convertObjToNSData(const foundation::Value& object);

template <class T>
foundation::Data convertObjToNSData(const T& object) {
  return foundation::KeyedArchiver::archivedDataWithRootObject(object);
}

// The archived value when the receiver is data holding a value archive;
// null for any other receiver and for bytes that are not such an archive.
foundation::Value convertNSDataToObj(const foundation::Value& receiver);

// The archived object of class T, or nullptr (not data, or not an archive
// of T).
template <class T>
std::shared_ptr<T> convertNSDataToObj(const foundation::Value& receiver) {
  if (!receiver.isData()) return nullptr;
  return foundation::KeyedUnarchiver::unarchiveObjectWithData<T>(receiver.dataValue());
}

}  // namespace ConvertToNSData
