#pragma once
// SingleInstances: the list of the process's single instances, each with the
// reset it already has ("back to a new device", "drop the instance"). A single
// instance joins the list when it is made; an instance never made needs no
// reset. The app itself never resets them: resetAllForTesting() is what a fresh process
// looks like, and the test environment calls it when a test starts and ends,
// so no test resets a single instance by hand.
//
// Reset order, top layer first, so that what a higher layer drops may still
// reach what lies below it while it goes:
//   1. Screens    the application: its delegate and windows, which hold every
//                 screen (a screen going may still call the app's services
//                 and stop its player or publisher while the peers run)
//   2. App        the app's services (a destructor may remove its observers,
//                 cancel its timers and write its defaults)
//   3. Engine     the engine's tunables, its shared client (and with it the
//                 engine it started) and its shared options
//   4. Services   the stand-ins for outside SDKs and devices (store, cameras,
//                 photo library, location, permissions, audio, web pictures)
//   5. Toolkit    alerts, keyboard, screen, device, pasteboard
//   6. Foundation the main run loop (queued work, timers), the default
//                 notification center, the standard user defaults
// Within one layer the instance made last is reset first, as statics are
// destroyed. The clock, home folder, time zone and bundle are not single
// instances: the test environment swaps them itself, after resetAllForTesting() at its
// end, so every reset still runs in the test's own home on its own clock.
// An instance made during resetAllForTesting() (a destructor asking for a service) is
// new already; the next resetAllForTesting() resets it.
//
// Thread safety: join from any thread (an instance may be made on any
// thread); resetAllForTesting on the main thread while no other thread uses a single
// instance.

#include <cstddef>
#include <functional>

namespace foundation {

class SingleInstances {
 public:
  enum class Layer { Screens, App, Engine, Services, Toolkit, Foundation };

  // Adds one instance's reset; called once, where the instance is made.
  // Answers true, so a function-local static can hold that its instance
  // joined: `static const bool joined = SingleInstances::join(...);`.
  static bool join(Layer layer, std::function<void()> reset);
  // Runs every reset, in the order above.
  static void resetAllForTesting();
  // How many instances have joined so far, ever: the test support compares it
  // around each test to find instances made while no test environment was in
  // place.
  static std::size_t joinedCountForTesting();
};

}  // namespace foundation
