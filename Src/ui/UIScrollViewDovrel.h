#pragma once
// One component of a scroll view's content size or content offset at a
// time; each setter writes the whole pair back (the offset without
// animation).
//
// Thread safety: main thread only.

#include "platform/uikit/UIScrollView.h"

namespace dovrel {

using uikit::CGFloat;

CGFloat contentHeight(const uikit::UIScrollView& view);
void setContentHeight(uikit::UIScrollView& view, CGFloat height);
void contentHeightAdd(uikit::UIScrollView& view, CGFloat delta);
CGFloat contentWidth(const uikit::UIScrollView& view);
void setContentWidth(uikit::UIScrollView& view, CGFloat width);
void contentWidthAdd(uikit::UIScrollView& view, CGFloat delta);
CGFloat contentOffsetLeft(const uikit::UIScrollView& view);
void setContentOffsetLeft(uikit::UIScrollView& view, CGFloat x);
void contentOffsetLeftAdd(uikit::UIScrollView& view, CGFloat delta);
CGFloat contentOffsetTop(const uikit::UIScrollView& view);
void setContentOffsetTop(uikit::UIScrollView& view, CGFloat y);
void contentOffsetTopAdd(uikit::UIScrollView& view, CGFloat delta);

}  // namespace dovrel
