#pragma once
// One component of a layer's frame at a time, plus its centre: the same
// names and arithmetic as the view helpers (FrameComponents), over a layer.
//
// Thread safety: main thread only, like the layers.

#include "Src/ui/FrameComponents.h"
#include "platform/uikit/CALayer.h"

namespace TarenLayerSize {

using uikit::CGFloat;
using namespace frameparts;

}  // namespace TarenLayerSize
