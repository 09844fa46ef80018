// The monkey, headless: a seeded random walk through one app process
// against the local world (see Monkey.h).
//
//   monkey --app PATH/travel_live_app --out FOLDER [--seed N] [--steps N] [--step-seconds N]
//   monkey --app PATH/travel_live_app --out FOLDER --replay COMMAND_FILE
//
// Without --seed the seed is drawn, and printed first like any seed. Prints
// each numbered command with the app's answer and, when the walk fails, why
// and how to replay it. Exits 0 when the walk held, 1 when it failed, 2 on
// a wrong command line, 128 + the signal when interrupted (SIGINT,
// SIGTERM): the app is ended, the step it was in fails, and the world stops
// as on any end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tools/demo/monkey/Monkey.h"
#include "tools/demo/road/Interrupts.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s --app PATH --out FOLDER [--seed N] [--steps N] [--step-seconds N] [--replay COMMAND_FILE]\n",
               program);
  return 2;
}

bool readCount(const char* text, unsigned long long most, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && value <= most;
}

}  // namespace

int main(int argc, char** argv) {
  monkey::MonkeyOptions options;
  options.seed = std::random_device()();
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return usage(argv[0]);
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    unsigned long long number = 0;
    if (flag == "--app") {
      options.appProgram = value;
    } else if (flag == "--out") {
      options.folder = value;
    } else if (flag == "--replay") {
      options.replay = value;
    } else if (flag == "--step-seconds") {
      options.stepSeconds = std::atof(value);
    } else if (flag == "--seed" && readCount(value, UINT32_MAX, number)) {
      options.seed = static_cast<std::uint32_t>(number);
    } else if (flag == "--steps" && readCount(value, SIZE_MAX, number) && number > 0) {
      options.steps = static_cast<std::size_t>(number);
    } else {
      return usage(argv[0]);
    }
  }
  if (options.appProgram.empty() || options.folder.empty() || options.stepSeconds <= 0) return usage(argv[0]);
  road::endAppsOnInterrupt();
  bool held = false;
  {
    monkey::Monkey walk(options);
    held = walk.run();
  }
  if (road::interruptingSignal() != 0) return 128 + road::interruptingSignal();
  return held ? 0 : 1;
}
