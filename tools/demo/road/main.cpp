// The whole app's main road, headless: a viewer and a host, each an app
// process of its own, against every local peer (see MainRoad.h).
//
//   road --app PATH/travel_live_app --out FOLDER [--step-seconds N]
//
// Exits 0 when every step passed, 1 when one failed, 2 on a wrong command
// line, 128 + the signal when interrupted (SIGINT, SIGTERM): the apps are
// ended, the step they were in fails, and the peers stop as on any end.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo/road/MainRoad.h"

namespace {

volatile sig_atomic_t interruptedBy = 0;

void interrupt(int signal) {
  interruptedBy = signal;
  road::AppInstance::terminateAllFromSignalHandler();
}

void handleInterrupts() {
  struct sigaction action {};
  action.sa_handler = interrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --app PATH --out FOLDER [--step-seconds N]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  road::RoadOptions options;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return usage(argv[0]);
    if (std::strcmp(argv[i], "--app") == 0) {
      options.appProgram = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      options.folder = argv[i + 1];
    } else if (std::strcmp(argv[i], "--step-seconds") == 0) {
      options.stepSeconds = std::atof(argv[i + 1]);
    } else {
      return usage(argv[0]);
    }
  }
  if (options.appProgram.empty() || options.folder.empty()) return usage(argv[0]);
  handleInterrupts();
  bool passed = false;
  {
    road::MainRoad road(options);
    passed = road.run(road::mainRoadSteps());
    std::printf("screens: %s and %s\n", road.shotsOf(road::MainRoad::Actor::Viewer).c_str(),
                road.shotsOf(road::MainRoad::Actor::Host).c_str());
  }
  if (interruptedBy != 0) return 128 + interruptedBy;
  return passed ? 0 : 1;
}
