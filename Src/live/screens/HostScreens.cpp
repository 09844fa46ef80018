/*
 * Connects three destination names with factories that build a new screen on each call.
 */
#include "Src/live/screens/HostScreens.h"

#include "Src/core/DestinationScreens.h"
#include "Src/live/screens/AuthLiveVideoVC.h"
#include "Src/live/screens/LiveVideoVC.h"
#include "Src/live/screens/PreviewLiveVC.h"

namespace travel::hostscreens {

void registerScreens(const LiveVideoSettings& settings) {
  using travel::destination::registerDestination;
  // The factory keeps its own copy of the settings, since the argument may be a temporary that is
  // gone when the screen is made.
  registerDestination(travel::destination::kLiveVideoVC,
                      [settings] { return std::make_shared<LiveVideoVC>(settings); });
  registerDestination(travel::destination::kPreviewLiveVC, [] { return std::make_shared<PreviewLiveVC>(); });
  registerDestination(travel::destination::kAuthLiveVideoVC, [] { return std::make_shared<AuthLiveVideoVC>(); });
}

}  // namespace travel::hostscreens
