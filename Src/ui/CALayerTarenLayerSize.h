#pragma once
// One component of a layer's frame at a time, plus its centre: the same
// names and arithmetic as the view helpers (FrameComponents), over a layer.
//
// Thread safety: main thread only, like the layers.

#include "Src/ui/FrameComponents.h"
#include "platform/uikit/CALayer.h"

namespace TarenLayerSize {

using uikit::CGFloat;
using Frame = FrameComponents<uikit::CALayer>;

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
inline constexpr auto& center = Frame::center;
inline constexpr auto& setCenter = Frame::setCenter;

}  // namespace TarenLayerSize
