// The whole app's main road, headless: a viewer and a host, each an app
// process of its own, against every local peer (see MainRoad.h).
//
//   road --app PATH/travel_live_app --out FOLDER [--step-seconds N]
//   road --app PATH/travel_live_app --out FOLDER --look [--commands FILE]
//
// With --look it starts the peers and one app (logged out, home in FOLDER)
// for a person to look around: each line of FILE, or of the standard input,
// is a console command for the app (tap TITLE, type TEXT, wait TEXT, screen
// NAME, shot NAME, show) or "sms MOBILE", which prints the last code the
// application server sent to that number; the accounts (every traveller of
// the local world) are printed first. Every screen and every step leaves a
// PNG in FOLDER/look/screens.
//
// Exits 0 when every step passed, 1 when one failed, 2 on a wrong command
// line, 128 + the signal when interrupted (SIGINT, SIGTERM): the apps are
// ended, the step they were in fails, and the peers stop as on any end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/demo/road/Interrupts.h"
#include "tools/demo/road/MainRoad.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --app PATH --out FOLDER [--step-seconds N] [--look [--commands FILE]]\n", program);
  return 2;
}

constexpr const char* kSmsCommand = "sms ";

int lookAround(const road::RoadOptions& options, const std::string& commands) {
  const std::string folder = options.folder + "/look";
  road::RoadPeers peers(folder);
  std::string error;
  if (!peers.start(error)) {
    std::fprintf(stderr, "cannot start the peers: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : peers.describe()) std::printf("%s\n", line.c_str());
  for (const auto& traveller : peers.world().travellers()) {
    std::printf("account %s: mobile %s, id %s%s\n", traveller.name.c_str(), traveller.mobile.c_str(),
                traveller.id.c_str(), traveller.host ? ", may broadcast" : "");
  }
  // A driver reads the accounts before it writes its commands.
  std::fflush(stdout);
  road::AppInstance app("look", options.appProgram, folder + "/home", folder + "/screens", options.stepSeconds,
                        options.stepSeconds + road::RoadOptions::kReplyMarginSeconds);
  if (!app.start(peers.environment())) {
    std::fprintf(stderr, "cannot start %s\n", options.appProgram.c_str());
    return 1;
  }
  std::ifstream file;
  if (!commands.empty()) file.open(commands);
  std::istream& in = commands.empty() ? std::cin : file;
  std::string line;
  while (std::getline(in, line) && line != "quit") {
    if (line.empty() || line.front() == '#') continue;
    if (line.rfind(kSmsCommand, 0) == 0) {
      const std::string code = peers.world().codeSentTo(line.substr(std::strlen(kSmsCommand)));
      std::printf("%s\n", code.empty() ? "fail no code was sent to that number" : ("ok " + code).c_str());
    } else {
      std::printf("> %s\n%s\n", line.c_str(), app.send(line).c_str());
    }
    std::fflush(stdout);
  }
  app.stop();
  std::printf("screens: %s/screens\n", folder.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  road::RoadOptions options;
  bool look = false;
  std::string commands;
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--look") == 0) {
      look = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return usage(argv[0]);
    if (std::strcmp(argv[i], "--commands") == 0) {
      commands = argv[i + 1];
    } else if (std::strcmp(argv[i], "--app") == 0) {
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
  road::endAppsOnInterrupt();
  if (look) return road::interruptingSignal() != 0 ? 128 + road::interruptingSignal() : lookAround(options, commands);
  bool passed = false;
  {
    road::MainRoad road(options);
    passed = road.run(road::mainRoadSteps());
    std::printf("screens: %s and %s\n", road.shotsOf(road::MainRoad::Actor::Viewer).c_str(),
                road.shotsOf(road::MainRoad::Actor::Host).c_str());
  }
  if (road::interruptingSignal() != 0) return 128 + road::interruptingSignal();
  return passed ? 0 : 1;
}
