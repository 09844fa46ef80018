#pragma once
// SingleInstances: the list of the process's single instances, each with the
// reset it already has ("back to a new device", "drop the instance"). A single
// instance joins the list when it is made; an instance never made needs no
// reset. The app itself never resets them: resetAllForTesting() is what a fresh process
// looks like, and the test environment calls it when a test starts and ends,
// so no test resets a single instance by hand.
//
// Every accessor of a single instance reports each use (use()), so the list
// knows which instances have been put to use since the last reset: the test
// support finds a test that reaches one from its main thread while no test
// environment is in place, whichever tests ran before it in the process.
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
// Thread safety: join and use from any thread (an instance may be made and
// used on any thread); resetAllForTesting on the main thread while no other thread uses a single
// instance.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

class SingleInstances {
 public:
  enum class Layer { Screens, App, Engine, Services, Toolkit, Foundation };

  // One instance's place in the list.
  class Member {
   public:
    Member(Layer layer, std::function<void()> reset, const char* name)
        : layer_(layer), reset_(std::move(reset)), name_(name) {}
    // Notes the instance in use; the first use since the last reset counts
    // as putting it to use fresh.
    void use() {
      if (fresh_.load(std::memory_order_relaxed)) countFreshUse();
    }

   private:
    friend class SingleInstances;
    void countFreshUse();

    const Layer layer_;
    const std::function<void()> reset_;
    const char* const name_;  // where the accessor is, for the test support's reports
    std::atomic<bool> fresh_{false};  // a member joins in use
  };

  // Adds one instance's reset and counts it as put to use fresh (on the
  // main thread; made on another, its first main-thread use counts); called
  // once, where the instance is made. The member lives for the process.
  // `name` says where the instance is made (a literal: it is kept).
  static Member& join(Layer layer, std::function<void()> reset, const char* name = "");
  // What an accessor calls each time it is asked for its instance: the first
  // call joins `reset` (each lambda is a type of its own, so each accessor
  // has one member), every call notes the instance in use.
  template <class Reset>
  static void use(Layer layer, Reset reset) {
    // The compiler's name of this function names the reset's lambda, and so
    // the file and line of the accessor.
    static Member& member = join(layer, std::move(reset), __PRETTY_FUNCTION__);
    member.use();
  }
  // Runs every reset, in the order above; afterwards every instance is fresh
  // again, as in a new process.
  static void resetAllForTesting();
  // How many times, ever, the main thread has put an instance to use fresh:
  // when it joined, and the first use after each resetAllForTesting(). The test
  // support compares it around each test to find instances reached while no
  // test environment was in place.
  static std::size_t freshUsesForTesting();
  // The names of the instances put to use fresh from count `from` on.
  static std::vector<std::string> freshUseNamesForTesting(std::size_t from);
};

}  // namespace foundation
