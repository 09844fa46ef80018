#pragma once
// The room's toasts: at the top (location 2) over the root navigation
// controller's view.
//
// Thread safety: main thread only.

#include <string>

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"

namespace travel::roomtoast {

inline constexpr int kTopLocation = 2;

inline void showOverRootNavigation(const std::string& text) {
  PopManager::sharedInstance().showMessage(text, kTopLocation, AppDelegate::currentRootNavView());
}

}  // namespace travel::roomtoast
