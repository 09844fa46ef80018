/*
 * Registers a factory that holds one copy of the settings and builds a new room screen from it per
 * call.
 */
#include "Src/live/screens/ViewerScreens.h"

#include "Src/core/DestinationScreens.h"
#include "Src/live/screens/PlayLiveVC.h"

namespace travel::viewer {

void registerScreens(PlayLiveSettings settings) {
  travel::destination::registerDestination(travel::destination::kPlayLiveVC, [settings = std::move(settings)] {
    return std::make_shared<PlayLiveVC>(settings);
  });
}

}  // namespace travel::viewer
