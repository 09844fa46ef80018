#pragma once
// The viewer's room by its interface file's name, registered so that the
// navigation dispatcher can open it without knowing its class.
//
// Thread safety: main thread only.

#include "Src/live/screens/PlayLiveSettings.h"

namespace travel::viewer {

// Registers PlayLiveVC; every room the dispatcher opens is made with
// `settings`. A later call replaces the earlier registration.
void registerScreens(PlayLiveSettings settings = PlayLiveSettings::fromEnvironment());

}  // namespace travel::viewer
