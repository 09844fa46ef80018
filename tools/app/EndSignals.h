#pragma once
// EndSignals: SIGTERM and SIGHUP (a service manager stopping the app, its
// terminal closing) end the app as the phone ends it, in order: the first
// one is handed to the main run loop, which ends the app there, between two
// of its tasks, so what is done is kept and the log is drained. A second
// one, while that end is under way, ends the process at once, as the
// signal does by default.
//
// Thread safety: install() once, on the main thread, before the app starts
// its other threads; the handler runs on the main run loop.

#include <functional>

namespace EndSignals {

// The signal's name in the app's log ("SIGTERM").
const char* nameOf(int signal);

// From now on, the first SIGTERM or SIGHUP calls `end` with its number on
// the main run loop.
void install(std::function<void(int signal)> end);

}  // namespace EndSignals
