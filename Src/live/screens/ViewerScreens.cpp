#include "Src/live/screens/ViewerScreens.h"

#include "Src/core/DestinationScreens.h"
#include "Src/live/screens/PlayLiveVC.h"

namespace viewer {

void registerScreens(PlayLiveSettings settings) {
  destination::registerDestination(destination::kPlayLiveVC,
                                   [settings = std::move(settings)] { return std::make_shared<PlayLiveVC>(settings); });
}

}  // namespace viewer
