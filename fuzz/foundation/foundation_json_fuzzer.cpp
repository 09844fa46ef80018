// JSON text into Value: parsing must never crash, and whatever parses must
// write back and re-parse to an equal value.
#include <cstdlib>

#include "platform/foundation/JSONSerialization.h"

using foundation::JSONSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = JSONSerialization::JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) return 0;
  for (auto style : {JSONSerialization::Writing::Compact, JSONSerialization::Writing::PrettyPrinted}) {
    auto written = JSONSerialization::dataWithJSONObject(parsed.value, style);
    if (!written.ok()) std::abort();
    auto again = JSONSerialization::JSONObjectWithData(written.text);
    if (!again.ok() || !(again.value == parsed.value)) std::abort();
  }
  return 0;
}
