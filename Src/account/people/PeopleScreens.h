#pragma once
// The people screens by their interface files' names, and the user card by
// its own, registered so that lower layers and other screens can make them
// without knowing their classes.
//
// Thread safety: main thread only.

namespace travel::people {

inline constexpr const char* kBlackListVC = "BlackListVC";
inline constexpr const char* kSearchVC = "SearchVC";
inline constexpr const char* kHasLiveCountryVC = "HasLiveCountryVC";

// Registers FocusAndFansVC, RichGuysDetailVC, BlackListVC, SearchVC and
// HasLiveCountryVC as destinations and PersonCenterView as the app's card.
void registerScreens();

}  // namespace travel::people
