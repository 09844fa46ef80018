#pragma once
// Draws a view tree as the screen would show it: each visible view at its
// position and transform, with its layer's shadow, background, corner
// radius, clipping and shape mask, its own content (drawRect), its subviews
// back to front, its layer's image and added sublayers, and its border on
// top, all composited with its alpha times its layer's opacity.
// Hidden views and views with alpha 0 draw nothing. A window is drawn with
// the keyboard, while it is up, and the alerts and action sheets on screen
// over it.
//
// Thread safety: main thread only.

#include <string>

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIView.h"

namespace uikit {

// Draws `view` (ignoring its own hidden flag and frame) with its bounds'
// origin at the context's current origin.
void renderView(UIView& view, CGContext& context);
// The view's bounds drawn to an image; scale 0 takes the main screen's.
UIImagePtr renderToImage(UIView& view, double scale = 0);
// The view's bounds drawn to a PNG file; false when it cannot be written.
bool renderToPNG(UIView& view, const std::string& path, double scale = 0);

}  // namespace uikit
