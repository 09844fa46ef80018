#include "Src/live/screens/HostScreens.h"

#include "Src/core/DestinationScreens.h"
#include "Src/live/screens/AuthLiveVideoVC.h"
#include "Src/live/screens/LiveVideoVC.h"
#include "Src/live/screens/PreviewLiveVC.h"

namespace hostscreens {

void registerScreens(const LiveVideoSettings& settings) {
  using destination::registerDestination;
  registerDestination(destination::kLiveVideoVC, [settings] { return std::make_shared<LiveVideoVC>(settings); });
  registerDestination(destination::kPreviewLiveVC, [] { return std::make_shared<PreviewLiveVC>(); });
  registerDestination(destination::kAuthLiveVideoVC, [] { return std::make_shared<AuthLiveVideoVC>(); });
}

}  // namespace hostscreens
