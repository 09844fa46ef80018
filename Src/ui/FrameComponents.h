#pragma once
// The frame edits shared by the view and layer geometry helpers: each reads
// the frame once, changes the named component(s) and writes it back once.
// Works on anything with frame() and setFrame(CGRect).

#include "platform/uikit/Geometry.h"

namespace FrameComponents {

template <class T, class Edit>
void edit(T& object, Edit change) {
  uikit::CGRect frame = object.frame();
  change(frame);
  object.setFrame(frame);
}

template <class T>
void setLeft(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.origin.x = v; }); }
template <class T>
void setTop(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.origin.y = v; }); }
template <class T>
void setRight(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.origin.x = v - f.size.width; }); }
template <class T>
void setBottom(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.origin.y = v - f.size.height; }); }
template <class T>
void setWidth(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.size.width = v; }); }
template <class T>
void setHeight(T& o, uikit::CGFloat v) { edit(o, [&](uikit::CGRect& f) { f.size.height = v; }); }
template <class T>
void leftAdd(T& o, uikit::CGFloat d) { edit(o, [&](uikit::CGRect& f) { f.origin.x += d; }); }
template <class T>
void topAdd(T& o, uikit::CGFloat d) { edit(o, [&](uikit::CGRect& f) { f.origin.y += d; }); }
template <class T>
void widthAdd(T& o, uikit::CGFloat d) { edit(o, [&](uikit::CGRect& f) { f.size.width += d; }); }
template <class T>
void heightAdd(T& o, uikit::CGFloat d) { edit(o, [&](uikit::CGRect& f) { f.size.height += d; }); }
template <class T>
void setOrigin(T& o, uikit::CGPoint p) { edit(o, [&](uikit::CGRect& f) { f.origin = p; }); }
template <class T>
void setSize(T& o, uikit::CGSize s) { edit(o, [&](uikit::CGRect& f) { f.size = s; }); }

}  // namespace FrameComponents
