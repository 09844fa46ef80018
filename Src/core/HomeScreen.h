#pragma once
// HomeScreen: what the app core knows of the root screen of the app, built
// from the storyboard "Main" under the identifier "Home". The home container
// (HomeViewController, the app's top layer) derives from it; the app
// core reaches it and its live-list tab through the contracts below.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>

#include "Src/ui/MultiColumnScrollView.h"
#include "Src/ui/BaseViewController.h"

// On the base screen, like the app's other screens.
class HomeScreen : public BaseViewController {
 public:
  // Selects a tab as a tap on the container's tab bar would (logout selects
  // the first). The home container overrides it; without tabs it does nothing.
  virtual void autoClickedTheTabWithIndex(std::int32_t) {}
};

// The home container's first tab (element 0 of the application delegate's
// homeTabBarControllersArray): the app-wide helper shows and hides its red
// dot for unread system messages.
class HomeLiveListTab {
 public:
  virtual ~HomeLiveListTab() = default;
  std::weak_ptr<uikit::UIView> haveMsgRedView;
  // The strip of live-list columns (followed, hot, newest); null before the
  // tab has drawn it.
  virtual std::shared_ptr<MultiColumnScrollView> liveListColumns() const = 0;
};
