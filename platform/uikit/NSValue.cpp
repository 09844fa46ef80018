/*
 * Writes geometry as dictionaries of numbers under fixed keys and reads it back by the same keys,
 * so a key's spelling must change on both sides together.
 */
#include "platform/uikit/NSValue.h"

namespace uikit {

foundation::Value NSValue::valueWithCGPoint(const CGPoint& point) {
  return foundation::Value::Dictionary{{"x", point.x}, {"y", point.y}};
}

foundation::Value NSValue::valueWithCGSize(const CGSize& size) {
  return foundation::Value::Dictionary{{"width", size.width}, {"height", size.height}};
}

foundation::Value NSValue::valueWithCGRect(const CGRect& rect) {
  // Laid out flat, not as a nested point and size: CGRectValue runs the point and size readers on
  // this same dictionary.
  return foundation::Value::Dictionary{{"x", rect.origin.x},
                                       {"y", rect.origin.y},
                                       {"width", rect.size.width},
                                       {"height", rect.size.height}};
}

CGPoint NSValue::CGPointValue(const foundation::Value& value) {
  return {value["x"].doubleValue(), value["y"].doubleValue()};
}

CGSize NSValue::CGSizeValue(const foundation::Value& value) {
  return {value["width"].doubleValue(), value["height"].doubleValue()};
}

CGRect NSValue::CGRectValue(const foundation::Value& value) { return {CGPointValue(value), CGSizeValue(value)}; }

}  // namespace uikit
