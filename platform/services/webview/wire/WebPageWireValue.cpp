// The wire's JSON values, apart from the frames (WebPageWire.cpp): the
// frames need nothing but the standard library, so the WebKit page host,
// built without the sanitizers, builds them into itself.
#include "platform/foundation/JSONSerialization.h"
#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

std::string wireJSON(const foundation::Value& value) {
  if (value.isNull()) return {};
  return foundation::JSONSerialization::dataWithJSONObject(value).text;
}

foundation::Value wireValue(const std::string& json) {
  if (json.empty()) return {};
  return foundation::JSONSerialization::JSONObjectWithData(json).value;
}

}  // namespace services
