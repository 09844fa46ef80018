#pragma once
// The current drawing context and image contexts, as the phone offers them:
// a stack of contexts whose top is the current one (the view renderer pushes
// one while views draw), and image contexts to draw into and read back as an
// image (compose, tint, crop and scale pictures).
//
// Thread safety: main thread only.

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIImage.h"

namespace uikit {

// The context on top of the stack, or nullptr.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

// A new transparent (or, when `opaque`, white) image context of `size`
// points made current; scale 0 takes the main screen's scale.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
void UIGraphicsBeginImageContext(CGSize size);
// What the current image context holds; nullptr without one.
UIImagePtr UIGraphicsGetImageFromCurrentImageContext();
// Ends the image context made last (and drops it from the stack).
void UIGraphicsEndImageContext();

}  // namespace uikit
