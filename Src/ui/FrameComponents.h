#pragma once
// The frame arithmetic behind the view and layer geometry helpers
// (TarenSize, TarenLayerSize), written once over anything with frame() and
// setFrame(CGRect). Every setter reads the frame once, changes only the
// component(s) it names and writes the whole frame back once.
//
// Thread safety: none of its own; the object's own rules apply (views and
// layers: main thread only).

#include "platform/uikit/Geometry.h"

namespace frameparts {

using uikit::CGFloat;
using uikit::CGPoint;
using uikit::CGRect;
using uikit::CGSize;

template <class T, class Edit>
void edit(T& object, Edit change) {
  CGRect frame = object.frame();
  change(frame);
  object.setFrame(frame);
}

template <class T>
CGFloat left(const T& o) {
  return o.frame().origin.x;
}
template <class T>
void setLeft(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.origin.x = v; });
}
template <class T>
void leftAdd(T& o, CGFloat d) {
  edit(o, [&](CGRect& f) { f.origin.x += d; });
}
template <class T>
CGFloat top(const T& o) {
  return o.frame().origin.y;
}
template <class T>
void setTop(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.origin.y = v; });
}
template <class T>
void topAdd(T& o, CGFloat d) {
  edit(o, [&](CGRect& f) { f.origin.y += d; });
}
// x + width; the setter moves x to value - width.
template <class T>
CGFloat right(const T& o) {
  return o.frame().maxX();
}
template <class T>
void setRight(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.origin.x = v - f.size.width; });
}
// y + height; the setter moves y to value - height.
template <class T>
CGFloat bottom(const T& o) {
  return o.frame().maxY();
}
template <class T>
void setBottom(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.origin.y = v - f.size.height; });
}
template <class T>
CGFloat width(const T& o) {
  return o.frame().size.width;
}
template <class T>
void setWidth(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.size.width = v; });
}
template <class T>
void widthAdd(T& o, CGFloat d) {
  edit(o, [&](CGRect& f) { f.size.width += d; });
}
template <class T>
CGFloat height(const T& o) {
  return o.frame().size.height;
}
template <class T>
void setHeight(T& o, CGFloat v) {
  edit(o, [&](CGRect& f) { f.size.height = v; });
}
template <class T>
void heightAdd(T& o, CGFloat d) {
  edit(o, [&](CGRect& f) { f.size.height += d; });
}
template <class T>
CGPoint origin(const T& o) {
  return o.frame().origin;
}
template <class T>
void setOrigin(T& o, CGPoint p) {
  edit(o, [&](CGRect& f) { f.origin = p; });
}
template <class T>
CGSize size(const T& o) {
  return o.frame().size;
}
template <class T>
void setSize(T& o, CGSize s) {
  edit(o, [&](CGRect& f) { f.size = s; });
}
// (x + width/2, y + height/2); the setter moves the origin, size unchanged.
template <class T>
CGPoint center(const T& o) {
  const CGRect f = o.frame();
  return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
}
template <class T>
void setCenter(T& o, CGPoint c) {
  edit(o, [&](CGRect& f) { f.origin = {c.x - f.size.width / 2, c.y - f.size.height / 2}; });
}

}  // namespace frameparts
