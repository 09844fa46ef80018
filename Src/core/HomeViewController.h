#pragma once
// The root screen of the app, built from the storyboard "Main" under the
// identifier "Home". It holds the home container's tab screens; the tabs
// themselves arrive with the screens they show.
//
// Thread safety: main thread only.

#include <cstdint>

#include "platform/uikit/UIViewController.h"

class HomeViewController : public uikit::UIViewController {
 public:
  // Selects a tab as a tap on the container's tab bar would (logout selects
  // the first). The home container overrides it; without tabs it does nothing.
  virtual void autoClickedTheTabWithIndex(std::int32_t) {}
};
