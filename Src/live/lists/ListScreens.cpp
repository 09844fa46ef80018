/*
 * Binds each list screen's destination name to a function that makes the screen.
 */
#include "Src/live/lists/ListScreens.h"

#include "Src/core/DestinationScreens.h"
#include "Src/live/lists/HotListVC.h"
#include "Src/live/lists/MyFocusVC.h"
#include "Src/live/lists/NewListVC.h"
#include "Src/live/lists/NowWatchVC.h"
#include "Src/live/lists/SysMsgVC.h"

namespace travel::lists {

void registerScreens() {
  using travel::destination::registerDestination;
  // Registration constructs no screen; each call of a lambda makes a new one, so no state is
  // shared between instances.
  registerDestination(travel::destination::kHotListVC, [] { return std::make_shared<HotListVC>(); });
  registerDestination(travel::destination::kNewListVC, [] { return std::make_shared<NewListVC>(); });
  registerDestination(travel::destination::kMyFocusVC, [] { return std::make_shared<MyFocusVC>(); });
  registerDestination(travel::destination::kSysMsgVC, [] { return std::make_shared<SysMsgVC>(); });
  // This name comes from the class itself, unlike the shared destination constants above.
  registerDestination(NowWatchVC::kInterfaceFile, [] { return std::make_shared<NowWatchVC>(); });
}

}  // namespace travel::lists
