/*
 * Reads parts of a view's frame directly and passes each change on to FrameComponents, so the
 * rules for moving and resizing live there and not here. The getters work on a copy of the frame
 * and return plain values, so changing a result does not move the view.
 */
#include "Src/ui/UIViewTarenSize.h"

#include "Src/ui/FrameComponents.h"

namespace TarenSize {

CGFloat left(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.origin.x;
}
void setLeft(uikit::UIView& o, CGFloat v) { FrameComponents::setLeft(o, v); }
void leftAdd(uikit::UIView& o, CGFloat d) { FrameComponents::leftAdd(o, d); }
CGFloat top(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.origin.y;
}
void setTop(uikit::UIView& o, CGFloat v) { FrameComponents::setTop(o, v); }
void topAdd(uikit::UIView& o, CGFloat d) { FrameComponents::topAdd(o, d); }
// The right edge is derived and not stored: a frame with left 10 and width 50 gives 60. It
// therefore shifts when either the left or the width changes.
CGFloat right(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.maxX();
}
void setRight(uikit::UIView& o, CGFloat v) { FrameComponents::setRight(o, v); }
// Likewise top plus height, so top 20 and height 30 give 50.
CGFloat bottom(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.maxY();
}
void setBottom(uikit::UIView& o, CGFloat v) { FrameComponents::setBottom(o, v); }
CGFloat width(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.size.width;
}
void setWidth(uikit::UIView& o, CGFloat v) { FrameComponents::setWidth(o, v); }
void widthAdd(uikit::UIView& o, CGFloat d) { FrameComponents::widthAdd(o, d); }
CGFloat height(const uikit::UIView& o) {
  const uikit::CGRect f = o.frame();
  return f.size.height;
}
void setHeight(uikit::UIView& o, CGFloat v) { FrameComponents::setHeight(o, v); }
void heightAdd(uikit::UIView& o, CGFloat d) { FrameComponents::heightAdd(o, d); }
// Returned by value: to move the view, pass the edited point to setOrigin.
uikit::CGPoint origin(const uikit::UIView& o) { return o.frame().origin; }
void setOrigin(uikit::UIView& o, uikit::CGPoint p) { FrameComponents::setOrigin(o, p); }
uikit::CGSize size(const uikit::UIView& o) { return o.frame().size; }
void setSize(uikit::UIView& o, uikit::CGSize s) { FrameComponents::setSize(o, s); }

}  // namespace TarenSize
