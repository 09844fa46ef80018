#pragma once
// One component of a view's frame at a time. Every setter reads the frame
// once and writes the whole frame back once, changing only what it names.
//
// Thread safety: main thread only, like the views.

#include "platform/uikit/UIView.h"

namespace TarenSize {

using uikit::CGFloat;

CGFloat left(const uikit::UIView& view);
void setLeft(uikit::UIView& view, CGFloat left);
void leftAdd(uikit::UIView& view, CGFloat delta);
CGFloat top(const uikit::UIView& view);
void setTop(uikit::UIView& view, CGFloat top);
void topAdd(uikit::UIView& view, CGFloat delta);
// x + width; the setter moves x to value - width.
CGFloat right(const uikit::UIView& view);
void setRight(uikit::UIView& view, CGFloat right);
// y + height; the setter moves y to value - height.
CGFloat bottom(const uikit::UIView& view);
void setBottom(uikit::UIView& view, CGFloat bottom);
CGFloat width(const uikit::UIView& view);
void setWidth(uikit::UIView& view, CGFloat width);
void widthAdd(uikit::UIView& view, CGFloat delta);
CGFloat height(const uikit::UIView& view);
void setHeight(uikit::UIView& view, CGFloat height);
void heightAdd(uikit::UIView& view, CGFloat delta);
uikit::CGPoint origin(const uikit::UIView& view);
void setOrigin(uikit::UIView& view, uikit::CGPoint origin);
uikit::CGSize size(const uikit::UIView& view);
void setSize(uikit::UIView& view, uikit::CGSize size);

}  // namespace TarenSize
