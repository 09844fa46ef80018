#pragma once
// The app's main road, run headless: starts every local peer, launches two
// app processes (a viewer and a host, each with its own home folder) and
// drives them through their consoles as people would — by the titles they
// see, tapping and typing — printing each step with what the app shows and
// collecting a PNG of every screen they pass through. The first step that
// fails ends the road.
//
// Thread safety: one owner thread.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/demo/road/AppInstance.h"
#include "tools/demo/road/RoadPeers.h"

namespace road {

struct RoadOptions {
  // Wall-clock seconds a step's tap or wait looks for what it needs.
  static constexpr double kDefaultStepSeconds = 20.0;
  // Wall-clock seconds beyond the step time an answer may take.
  static constexpr double kReplyMarginSeconds = 10.0;

  std::string appProgram;  // tools/app/travel_live_app
  std::string folder;      // homes and screens go below it
  double stepSeconds = kDefaultStepSeconds;
  std::FILE* out = stdout;
};

class MainRoad {
 public:
  // Who takes a step: one of the apps, or the road itself checking a peer.
  enum class Actor { Viewer, Host, Road };
  struct Step {
    Actor actor;
    std::string doing;  // what the person does, as printed
    // The console command, or for Actor::Road the check's answer
    // ("ok ..." / "fail ...").
    std::function<std::string(MainRoad&)> command;
  };

  explicit MainRoad(RoadOptions options);
  ~MainRoad();

  // Starts the peers and both apps and runs the steps (mainRoadSteps() for
  // the demo); true when every step passed. Prints as it goes.
  bool run(const std::vector<Step>& steps);
  // The steps that passed, as printed.
  const std::vector<std::string>& passed() const { return passed_; }
  // The folder the PNGs of each app are in.
  std::string shotsOf(Actor actor) const;

  // Quits the app of `actor`; answers "ok ..." when it ended by itself
  // with exit status 0 (its single instances torn down cleanly), else
  // "fail ...".
  std::string quit(Actor actor);

  // The names of the threads of the app of `actor` other than its first.
  std::vector<std::string> threadNamesOf(Actor actor);

  RoadPeers& peers() { return *peers_; }
  std::chrono::milliseconds stepMilliseconds() const {
    return std::chrono::milliseconds(static_cast<std::int64_t>(options_.stepSeconds * 1000));
  }
  // The world's travellers who take the road: a viewer, and a host who may
  // broadcast (travellers.json).
  static constexpr const char* kViewerId = "2001";
  static constexpr const char* kHostId = "1001";

 private:
  bool startAll();
  bool runStep(std::size_t index, const Step& step);
  AppInstance* instance(Actor actor);
  void say(const std::string& line);

  RoadOptions options_;
  std::unique_ptr<RoadPeers> peers_;
  std::unique_ptr<AppInstance> viewer_;
  std::unique_ptr<AppInstance> host_;
  std::vector<std::string> passed_;
};

// The road's steps, in order.
std::vector<MainRoad::Step> mainRoadSteps();

}  // namespace road
