#pragma once
// The list screens by their interface files' names, registered so that the
// home and the rooms make them without knowing their classes: HotListVC,
// NewListVC, MyFocusVC, SysMsgVC and NowWatchVC.
//
// Thread safety: main thread only.

namespace travel::lists {

void registerScreens();

}  // namespace travel::lists
