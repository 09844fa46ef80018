#pragma once
// One component of a view's frame at a time: left, top, right, bottom, width,
// height, origin and size, with setters and "Add" nudges as in
// FrameComponents, which does the arithmetic for views and layers alike.
//
// Thread safety: main thread only, like the views.

#include "Src/ui/FrameComponents.h"
#include "platform/uikit/UIView.h"

namespace TarenSize {

using uikit::CGFloat;
using Frame = FrameComponents<uikit::UIView>;

inline constexpr auto& left = Frame::left;
inline constexpr auto& setLeft = Frame::setLeft;
inline constexpr auto& leftAdd = Frame::leftAdd;
inline constexpr auto& top = Frame::top;
inline constexpr auto& setTop = Frame::setTop;
inline constexpr auto& topAdd = Frame::topAdd;
inline constexpr auto& right = Frame::right;
inline constexpr auto& setRight = Frame::setRight;
inline constexpr auto& bottom = Frame::bottom;
inline constexpr auto& setBottom = Frame::setBottom;
inline constexpr auto& width = Frame::width;
inline constexpr auto& setWidth = Frame::setWidth;
inline constexpr auto& widthAdd = Frame::widthAdd;
inline constexpr auto& height = Frame::height;
inline constexpr auto& setHeight = Frame::setHeight;
inline constexpr auto& heightAdd = Frame::heightAdd;
inline constexpr auto& origin = Frame::origin;
inline constexpr auto& setOrigin = Frame::setOrigin;
inline constexpr auto& size = Frame::size;
inline constexpr auto& setSize = Frame::setSize;

}  // namespace TarenSize
