#pragma once
// One component of a layer's frame at a time, plus its centre. Every setter
// reads the frame once and writes the whole frame back once.
//
// Thread safety: main thread only, like the layers.

#include "platform/uikit/CALayer.h"

namespace TarenLayerSize {

using uikit::CGFloat;

CGFloat left(const uikit::CALayer& layer);
void setLeft(uikit::CALayer& layer, CGFloat left);
void leftAdd(uikit::CALayer& layer, CGFloat delta);
CGFloat top(const uikit::CALayer& layer);
void setTop(uikit::CALayer& layer, CGFloat top);
void topAdd(uikit::CALayer& layer, CGFloat delta);
CGFloat right(const uikit::CALayer& layer);
void setRight(uikit::CALayer& layer, CGFloat right);
CGFloat bottom(const uikit::CALayer& layer);
void setBottom(uikit::CALayer& layer, CGFloat bottom);
CGFloat width(const uikit::CALayer& layer);
void setWidth(uikit::CALayer& layer, CGFloat width);
void widthAdd(uikit::CALayer& layer, CGFloat delta);
CGFloat height(const uikit::CALayer& layer);
void setHeight(uikit::CALayer& layer, CGFloat height);
void heightAdd(uikit::CALayer& layer, CGFloat delta);
uikit::CGPoint origin(const uikit::CALayer& layer);
void setOrigin(uikit::CALayer& layer, uikit::CGPoint origin);
uikit::CGSize size(const uikit::CALayer& layer);
void setSize(uikit::CALayer& layer, uikit::CGSize size);
// (x + width/2, y + height/2); the setter moves the origin, size unchanged.
uikit::CGPoint center(const uikit::CALayer& layer);
void setCenter(uikit::CALayer& layer, uikit::CGPoint center);

}  // namespace TarenLayerSize
