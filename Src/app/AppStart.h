#pragma once
// AppStart: the app put together. It registers the screens of the top
// layer under their storyboard names (the home container as "Home" of
// "Main", the live-list tab as "IndexVC", the login screen, the list
// screens of the live lists: its columns, the system messages and the
// viewers, the people screens with the user card: fans and follows,
// ranking, black list, search, the viewer's room, the host's screens, and
// the account screens: own profile, profile editing, balance, mileage
// exchange, settings, feedback, web page), installs the sensitive-word
// keeper as the login session's receiver and the social platforms'
// registry as its platform log-in and callback-URL handler, and makes the messaging glue
// (VelqMyObj) the launch step that creates it — which starts the engine —
// and runs its launch hook; the store's purchase observer starts after it,
// so purchases an earlier run left uncredited are credited. It adds the
// launch advert as a deferred service (the advert kept from the last run,
// and the fetch of the next), and last the notice of what the phone's
// storage or fonts keep the app from doing (EnvironmentNotice). The application delegate it
// answers starts the services in their fixed order.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/core/AppDelegate.h"

class AppStart {
 public:
  // The delegate the app's main hands to the application loop.
  static std::shared_ptr<uikit::UIApplicationDelegate> createDelegate();
  // The same, typed (tests read its service steps).
  static std::shared_ptr<AppDelegate> createAppDelegate();
  // Registers the top layer's screens; later calls register them again.
  static void registerScreens();
};
