/*
 * Reads and writes single parts of a layer's frame. The getters work on the frame as it stands at
 * the call, while the setters and adders hand the change to FrameComponents, so both sides speak
 * of the same rectangle, in the coordinates of the layer's parent. Nothing is kept between calls.
 */
#include "Src/ui/CALayerTarenLayerSize.h"

#include "Src/ui/FrameComponents.h"

namespace TarenLayerSize {

CGFloat left(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.origin.x;
}
void setLeft(uikit::CALayer& o, CGFloat v) { FrameComponents::setLeft(o, v); }
void leftAdd(uikit::CALayer& o, CGFloat d) { FrameComponents::leftAdd(o, d); }
CGFloat top(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.origin.y;
}
void setTop(uikit::CALayer& o, CGFloat v) { FrameComponents::setTop(o, v); }
void topAdd(uikit::CALayer& o, CGFloat d) { FrameComponents::topAdd(o, d); }
// The far edge, not a width: a frame at x 10 that is 100 wide gives 110.
CGFloat right(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.maxX();
}
void setRight(uikit::CALayer& o, CGFloat v) { FrameComponents::setRight(o, v); }
CGFloat bottom(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.maxY();
}
void setBottom(uikit::CALayer& o, CGFloat v) { FrameComponents::setBottom(o, v); }
CGFloat width(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.size.width;
}
void setWidth(uikit::CALayer& o, CGFloat v) { FrameComponents::setWidth(o, v); }
void widthAdd(uikit::CALayer& o, CGFloat d) { FrameComponents::widthAdd(o, d); }
CGFloat height(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return f.size.height;
}
void setHeight(uikit::CALayer& o, CGFloat v) { FrameComponents::setHeight(o, v); }
void heightAdd(uikit::CALayer& o, CGFloat d) { FrameComponents::heightAdd(o, d); }
uikit::CGPoint origin(const uikit::CALayer& o) { return o.frame().origin; }
void setOrigin(uikit::CALayer& o, uikit::CGPoint p) { FrameComponents::setOrigin(o, p); }
uikit::CGSize size(const uikit::CALayer& o) { return o.frame().size; }
void setSize(uikit::CALayer& o, uikit::CGSize s) { FrameComponents::setSize(o, s); }
// Worked out from the frame and not from the layer's position, which depends on the anchor point.
uikit::CGPoint center(const uikit::CALayer& o) {
  const uikit::CGRect f = o.frame();
  return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
}
// Moves the layer without resizing it, by placing the origin half a size before the centre. For a
// 100 by 40 layer, centre (200, 100) gives origin (150, 80), and center() then reads (200, 100)
// again.
void setCenter(uikit::CALayer& o, uikit::CGPoint c) {
  FrameComponents::edit(o, [&](uikit::CGRect& f) {
    f.origin = {c.x - f.size.width / 2, c.y - f.size.height / 2};
  });
}

}  // namespace TarenLayerSize
