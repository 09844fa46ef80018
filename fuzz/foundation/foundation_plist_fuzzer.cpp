// Stored property-list bytes into Value: decoding must never crash, and what
// decodes must encode to bytes that decode and encode to themselves.
#include <cstdlib>

#include "platform/foundation/PropertyList.h"

using foundation::PropertyListSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  foundation::Data bytes(data, data + size);
  auto decoded = PropertyListSerialization::propertyListWithData(bytes);
  if (!decoded.ok()) return 0;
  // Encoding what decoded is stable: it decodes and encodes to itself.
  foundation::Data first = PropertyListSerialization::dataFromPropertyList(decoded.value);
  auto again = PropertyListSerialization::propertyListWithData(first);
  if (!again.ok() || PropertyListSerialization::dataFromPropertyList(again.value) != first) std::abort();
  return 0;
}
