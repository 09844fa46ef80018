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
using namespace frameparts;

}  // namespace TarenSize
