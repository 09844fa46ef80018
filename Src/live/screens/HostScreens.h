#pragma once
// The host's screens by their interface files' names (the live screen, the
// broadcast preview and the host authorisation form), registered so that
// the dispatcher and the login session can make them without knowing their
// classes.
//
// Thread safety: main thread only.

#include "Src/live/screens/LiveVideoSettings.h"

namespace travel::hostscreens {

// Registers LiveVideoVC (built with `settings`), PreviewLiveVC and
// AuthLiveVideoVC as destinations.
void registerScreens(const LiveVideoSettings& settings = {});

}  // namespace travel::hostscreens
