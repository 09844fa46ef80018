/*
 * Builds rotations and chains affine transforms for the geometry values.
 */
#include "platform/uikit/Geometry.h"

#include <cmath>

namespace uikit {

CGAffineTransform CGAffineTransform::makeRotation(CGFloat radians) {
  const CGFloat cs = std::cos(radians);
  const CGFloat sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

CGAffineTransform CGAffineTransform::concat(const CGAffineTransform& n) const {
  // This transform's translation passes through n's matrix too: moving by (1, 0), then scaling by
  // 2, gives tx 2.
  return {a * n.a + b * n.c,         a * n.b + b * n.d,
          c * n.a + d * n.c,         c * n.b + d * n.d,
          tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

}  // namespace uikit
