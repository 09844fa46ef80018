#pragma once
// The root screen of the app, built from the storyboard "Main" under the
// identifier "Home". It holds the home container's tab screens; the tabs
// themselves arrive with the screens they show.
//
// Thread safety: main thread only.

#include "platform/uikit/UIViewController.h"

class HomeViewController : public uikit::UIViewController {};
