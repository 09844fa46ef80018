#pragma once
// Geometry carried in Foundation values (notification user info, key-value
// change dictionaries): a point, size or rectangle becomes a dictionary of
// its numbers and reads back tolerantly (a wrong kind reads as zeros).
//
// Thread safety: stateless.

#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"

namespace uikit {

class NSValue {
 public:
  static foundation::Value valueWithCGPoint(const CGPoint& point);
  static foundation::Value valueWithCGSize(const CGSize& size);
  static foundation::Value valueWithCGRect(const CGRect& rect);
  static CGPoint CGPointValue(const foundation::Value& value);
  static CGSize CGSizeValue(const foundation::Value& value);
  static CGRect CGRectValue(const foundation::Value& value);
};

}  // namespace uikit
