#pragma once
// The look the standard controls share when they draw: the system tint,
// the grey of tracks and borders, and the thumb of switches and sliders.
//
// Thread safety: constants and pure drawing; main thread, as all drawing.

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIColor.h"

namespace uikit::look {

// The system tint (0, 122, 255).
UIColorPtr tint();
// Empty tracks and the off switch's border.
UIColorPtr trackGrey();
// Switch "on" without a colour of its own (76, 217, 100).
UIColorPtr switchGreen();

// A white round thumb of `diameter` centred on `centre`, with a soft grey
// shadow below it.
void drawThumb(CGContext& context, CGPoint centre, double diameter);

}  // namespace uikit::look
