/*
 * Passes SIGINT and SIGTERM on to the running app processes as SIGTERM and keeps the signal's
 * number for the program to read later.
 */
#include "tools/demo/road/Interrupts.h"

#include <signal.h>

#include "tools/demo/road/AppInstance.h"

namespace road {
namespace {

volatile sig_atomic_t interruptedBy = 0;

void interrupt(int signal) {
  interruptedBy = signal;
  AppInstance::terminateAllFromSignalHandler();
}

}  // namespace

void endAppsOnInterrupt() {
  // The flags stay zero, without SA_RESTART, so a blocking call may return early with EINTR.
  struct sigaction action {};
  action.sa_handler = interrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int interruptingSignal() { return interruptedBy; }

}  // namespace road
