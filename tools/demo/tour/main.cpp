// The tour of the whole app, headless: one app process against the local
// world, through every screen a person can reach (see Tour.h).
//
//   tour --app PATH/travel_live_app --out FOLDER [--step-seconds N]
//
// Prints each numbered step with what the app shows and names the folder
// with a PNG of every screen and step. Exits 0 when every step passed, 1 at
// the first that failed, 2 on a wrong command line, 128 + the signal when
// interrupted (SIGINT, SIGTERM): the app is ended, the step it was in
// fails, and the world stops as on any end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo/road/Interrupts.h"
#include "tools/demo/tour/Tour.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --app PATH --out FOLDER [--step-seconds N]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tour::TourOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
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
  if (argc % 2 == 0 || options.appProgram.empty() || options.folder.empty()) return usage(argv[0]);
  road::endAppsOnInterrupt();
  bool passed = false;
  {
    tour::Tour tour(options);
    passed = tour.run(tour::tourSteps());
  }
  if (road::interruptingSignal() != 0) return 128 + road::interruptingSignal();
  return passed ? 0 : 1;
}
