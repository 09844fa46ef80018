#pragma once
// The tour's steps of the own account, money and the world outside the app:
// profile and nickname editing with a new head picture, the balance and
// recharges by the store and by WeChat order (one refused), the mileage
// exchange, the share panel to each platform and the web activity page with
// its script bridge. They start on the profile tab, logged in as the
// touring traveller, and end there.

#include <vector>

#include "tools/demo/tour/Tour.h"

namespace tour {

// The activity page's link to a replay (pages/activity.html): the page shows
// it once it is drawn, so steps wait for it before the page's picture.
inline constexpr const char* kReplayLink = "京都红叶精彩回放";

// The name the touring traveller gives herself on the nickname editor.
inline constexpr const char* kNewName = "Mia在里昂";

void addAccountSteps(std::vector<Tour::Step>& steps);

}  // namespace tour
