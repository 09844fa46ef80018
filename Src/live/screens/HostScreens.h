#pragma once
// The host's screens by their interface files' names (the live screen, the
// broadcast preview and the host authorisation form), registered so that
// the dispatcher and the login session can make them without knowing their
// classes.
//
// Thread safety: main thread only.

namespace hostscreens {

// Registers LiveVideoVC, PreviewLiveVC and AuthLiveVideoVC as destinations.
void registerScreens();

}  // namespace hostscreens
