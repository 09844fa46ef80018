#pragma once
// The frame arithmetic behind the view and layer geometry helpers, written
// once over anything with frame() and setFrame(CGRect). Every setter reads the
// frame once, changes only the component(s) it names and writes the whole
// frame back once.
//
// Thread safety: none of its own; the object's own rules apply (views and
// layers: main thread only).

#include "platform/uikit/Geometry.h"

template <class T>
struct FrameComponents {
  using CGFloat = uikit::CGFloat;
  using CGPoint = uikit::CGPoint;
  using CGRect = uikit::CGRect;
  using CGSize = uikit::CGSize;

  template <class Edit>
  static void edit(T& object, Edit change) {
    CGRect frame = object.frame();
    change(frame);
    object.setFrame(frame);
  }

  static CGFloat left(const T& o) { return o.frame().origin.x; }
  static void setLeft(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.origin.x = v; }); }
  static void leftAdd(T& o, CGFloat d) { edit(o, [&](CGRect& f) { f.origin.x += d; }); }
  static CGFloat top(const T& o) { return o.frame().origin.y; }
  static void setTop(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.origin.y = v; }); }
  static void topAdd(T& o, CGFloat d) { edit(o, [&](CGRect& f) { f.origin.y += d; }); }
  // x + width; the setter moves x to value - width.
  static CGFloat right(const T& o) { return o.frame().maxX(); }
  static void setRight(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.origin.x = v - f.size.width; }); }
  // y + height; the setter moves y to value - height.
  static CGFloat bottom(const T& o) { return o.frame().maxY(); }
  static void setBottom(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.origin.y = v - f.size.height; }); }
  static CGFloat width(const T& o) { return o.frame().size.width; }
  static void setWidth(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.size.width = v; }); }
  static void widthAdd(T& o, CGFloat d) { edit(o, [&](CGRect& f) { f.size.width += d; }); }
  static CGFloat height(const T& o) { return o.frame().size.height; }
  static void setHeight(T& o, CGFloat v) { edit(o, [&](CGRect& f) { f.size.height = v; }); }
  static void heightAdd(T& o, CGFloat d) { edit(o, [&](CGRect& f) { f.size.height += d; }); }
  static CGPoint origin(const T& o) { return o.frame().origin; }
  static void setOrigin(T& o, CGPoint p) { edit(o, [&](CGRect& f) { f.origin = p; }); }
  static CGSize size(const T& o) { return o.frame().size; }
  static void setSize(T& o, CGSize s) { edit(o, [&](CGRect& f) { f.size = s; }); }
  // (x + width/2, y + height/2); the setter moves the origin, size unchanged.
  static CGPoint center(const T& o) {
    const CGRect f = o.frame();
    return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
  }
  static void setCenter(T& o, CGPoint c) {
    edit(o, [&](CGRect& f) { f.origin = {c.x - f.size.width / 2, c.y - f.size.height / 2}; });
  }
};
