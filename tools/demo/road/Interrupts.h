#pragma once
// A driver program's interrupts (SIGINT, SIGTERM): the app processes it
// runs are ended at once, so the step they were in fails and the program
// goes on to stop everything it started; it then exits 128 + the signal.
//
// Thread safety: install from the main thread before any app starts.

namespace road {

void endAppsOnInterrupt();
// The signal that interrupted the program, or 0.
int interruptingSignal();

}  // namespace road
